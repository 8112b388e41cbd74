/*
 * Builds canonical Huffman decoders from per-symbol code lengths and reads RAR's packed length
 * tables. Build sorts the symbols by length and records, for each length, the left-aligned 16-bit
 * limit of its codes and the index of its first symbol, plus a quick table for short codes. Decode
 * peeks 16 bits, then uses the quick table or searches the limits.
 */
#include "RarHuffman.h"

void RarHuffman::Build(const uint8_t* lengths, size_t count) {
  uint32_t perLength[16] = {};
  for (size_t i = 0; i < count; ++i)
    if (lengths[i] > 0 && lengths[i] < 16) ++perLength[lengths[i]];
  limit_[0] = 0;
  first_[0] = 0;
  uint32_t upper = 0;
  for (unsigned l = 1; l < 16; ++l) {
    upper += perLength[l];
    // With lengths {1,2,2}, limit_[1] is 0x8000, limit_[2] is 0x10000 and first_[2] is 1, so a
    // field of 0xC000 has length 2 and index 1 + (0x4000 >> 14) = 2.
    limit_[l] = upper << (16 - l);
    upper *= 2;
    first_[l] = first_[l - 1] + perLength[l - 1];
  }
  limit_[16] = 0x10000;
  first_[16] = first_[15] + perLength[15];
  // Lengths past the 16-bit space (a damaged table) must not decode past the end.
  for (unsigned l = 1; l < 16; ++l)
    if (limit_[l] > 0x10000) limit_[l] = 0x10000;
  symbols_.assign(count > 0 ? count : 1, 0);
  uint32_t next[16];
  for (unsigned l = 0; l < 16; ++l) next[l] = first_[l];
  for (size_t i = 0; i < count; ++i)
    if (lengths[i] > 0 && lengths[i] < 16) symbols_[next[lengths[i]]++] = static_cast<uint16_t>(i);

  for (uint32_t code = 0; code < (1u << kQuickBits); ++code) {
    const uint32_t field = code << (16 - kQuickBits);
    unsigned l = 1;
    while (l <= kQuickBits && field >= limit_[l]) ++l;
    if (l > kQuickBits) {
      quickLength_[code] = 0;
      continue;
    }
    const uint32_t index = first_[l] + ((field - limit_[l - 1]) >> (16 - l));
    quickLength_[code] = static_cast<uint8_t>(l);
    quickSymbol_[code] = index < symbols_.size() ? symbols_[index] : 0;
  }
}

uint32_t RarHuffman::Decode(RarBitInput& in) const {
  const uint32_t field = in.Peek16();
  const uint32_t quick = field >> (16 - kQuickBits);
  if (quickLength_[quick] != 0) {
    in.Skip(quickLength_[quick]);
    return quickSymbol_[quick];
  }
  unsigned l = kQuickBits + 1;
  while (l < 15 && field >= limit_[l]) ++l;
  in.Skip(l);
  const uint32_t index = first_[l] + ((field - limit_[l - 1]) >> (16 - l));
  return index < symbols_.size() ? symbols_[index] : 0;
}

bool ReadRarCodeLengths(RarBitInput& in, uint8_t* table, unsigned size, const uint8_t* previous) {
  uint8_t bitLengths[20];
  // Twenty 4-bit lengths make the code-length code: 15 then 0 is a literal 15, and 15 then n is n
  // + 2 zeros, so 15 then 3 gives 5.
  for (unsigned i = 0; i < 20;) {
    const uint32_t length = in.Bits(4);
    if (length == 15) {
      uint32_t zeros = in.Bits(4);
      if (zeros == 0) {
        bitLengths[i++] = 15;
      } else {
        for (zeros += 2; zeros > 0 && i < 20; --zeros) bitLengths[i++] = 0;
      }
    } else {
      bitLengths[i++] = static_cast<uint8_t>(length);
    }
  }
  RarHuffman bitCode;
  bitCode.Build(bitLengths, 20);
  for (unsigned i = 0; i < size;) {
    if (in.overrun()) return false;
    const uint32_t number = bitCode.Decode(in);
    // 0 to 15 set a length, added mod 16 to the previous table's; 16 and 17 repeat the last length
    // 3 to 10 or 11 to 138 times; 18 and 19 write that many zeros.
    if (number < 16) {
      table[i] = static_cast<uint8_t>((number + (previous != nullptr ? previous[i] : 0)) & 0x0F);
      ++i;
    } else if (number < 18) {
      const uint32_t count = number == 16 ? 3 + in.Bits(3) : 11 + in.Bits(7);
      if (i == 0) return false;
      for (uint32_t k = 0; k < count && i < size; ++k, ++i) table[i] = table[i - 1];
    } else {
      const uint32_t count = number == 18 ? 3 + in.Bits(3) : 11 + in.Bits(7);
      for (uint32_t k = 0; k < count && i < size; ++k) table[i++] = 0;
    }
  }
  return !in.overrun();
}
