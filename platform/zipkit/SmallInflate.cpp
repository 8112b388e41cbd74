#include "SmallInflate.h"

#include <endian.h>

#include <array>
#include <cstring>

#include "DeflateCodeLengths.h"
#include "DeflateTables.h"
#include "LittleEndian.h"

namespace {

// Longest codes the tables take; a block with longer ones is given up on.
constexpr unsigned kMostLiteralBits = 11;
constexpr unsigned kMostDistanceBits = 10;
constexpr unsigned kLiteralSymbols = 288;
constexpr unsigned kDistanceSymbols = 32;

using deflate_tables::kDeflateDistanceCodes;
using deflate_tables::kDistanceBase;
using deflate_tables::kDistanceExtra;
using deflate_tables::kLengthBase;
using deflate_tables::kLengthExtra;

constexpr std::array<uint8_t, 256> kReversedBytes = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit) r |= ((i >> bit) & 1) << (7 - bit);
    table[i] = static_cast<uint8_t>(r);
  }
  return table;
}();

// A table entry: the code's length in bits 0-3, the count of extra bits that
// follow it in bits 4-7, and from bit 8 its value (a literal byte, or the base
// of a length or distance); flags above.
constexpr uint32_t kLiteral = 1u << 31;
constexpr uint32_t kEndOfBlock = 1u << 30;
constexpr uint32_t kInvalid = 1u << 29;  // a symbol no stream may use

constexpr uint32_t Meaning(uint32_t value, uint32_t extra) { return value << 8 | extra << 4; }

// What each symbol of the three codes means, before its length is added.
constexpr std::array<uint32_t, kLiteralSymbols> kLiteralMeanings = [] {
  std::array<uint32_t, kLiteralSymbols> meanings{};
  for (unsigned s = 0; s < kLiteralSymbols; ++s)
    meanings[s] = s < 256 ? kLiteral | Meaning(s, 0)
                  : s == 256 ? kEndOfBlock
                  : s < 286 ? Meaning(kLengthBase[s - 257], kLengthExtra[s - 257])
                            : kInvalid;
  return meanings;
}();
constexpr std::array<uint32_t, kDistanceSymbols> kDistanceMeanings = [] {
  std::array<uint32_t, kDistanceSymbols> meanings{};
  for (unsigned s = 0; s < kDistanceSymbols; ++s)
    meanings[s] = s < kDeflateDistanceCodes ? Meaning(kDistanceBase[s], kDistanceExtra[s]) : kInvalid;
  return meanings;
}();
constexpr std::array<uint32_t, 19> kCodeLengthMeanings = [] {
  std::array<uint32_t, 19> meanings{};
  for (unsigned s = 0; s < 19; ++s) meanings[s] = Meaning(s, 0);
  return meanings;
}();

unsigned Reversed(unsigned code, unsigned length) {
  const unsigned both = (unsigned{kReversedBytes[code & 0xFF]} << 8) | kReversedBytes[(code >> 8) & 0xFF];
  return both >> (16 - length);
}

// Bits are taken from the low end. Past the input's end zero bytes are fed, and
// counted, so a stream that ends too soon is told apart at its block's end.
class BitReader {
 public:
  BitReader(const uint8_t* in, size_t size) : next_(in), end_(in + size), begin_(in) {}

  // At least 56 bits in the buffer.
  void Refill() {
    if (count_ >= 56) return;
    if (end_ - next_ >= 8) {
      uint64_t word;
      std::memcpy(&word, next_, sizeof word);
      buffer_ |= le64toh(word) << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ < 56) {
      uint64_t byte = 0;
      if (next_ < end_) byte = *next_++;
      else ++fed_;
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }
  unsigned count() const { return count_; }
  uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1)); }
  void Drop(unsigned n) {
    buffer_ >>= n;
    count_ -= n;
  }
  uint32_t Take(unsigned n) {
    const uint32_t value = Peek(n);
    Drop(n);
    return value;
  }
  // Whether more bits were taken than the input holds.
  bool Overran() const { return fed_ * 8 > count_; }

  // For a stored block: drops the rest of the byte, then gives the position of
  // the next unread byte (false when that lies past the input).
  bool AlignedPosition(size_t* position) {
    Drop(count_ & 7);
    if (fed_ != 0) return false;
    *position = static_cast<size_t>(next_ - begin_) - count_ / 8;
    return true;
  }
  void RestartAt(size_t position) {
    next_ = begin_ + position;
    buffer_ = 0;
    count_ = 0;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  const uint8_t* begin_;
  uint64_t buffer_ = 0;
  unsigned count_ = 0;
  size_t fed_ = 0;
};

// A code's table, indexed by the next `bits` input bits. Every entry is
// filled: only complete codes are taken.
struct Table {
  unsigned bits = 0;
  const uint32_t* entries = nullptr;
};

// `used`: the symbols whose length is not 0, in order; `counts[l]`: how many
// symbols have length l. False for a code that is not
// complete or has a code longer than `mostBits`. The codes of each length are
// placed in a table as long as that length, which is then doubled for the next:
// a store per symbol and block copies, not a store per table entry.
bool BuildTable(const uint8_t* lengths, const uint16_t* used, unsigned usedCount, const uint16_t* counts,
           const uint32_t* meanings, unsigned mostBits, uint32_t* storage, Table* table) {
  unsigned longest = 0;
  uint32_t room = 1;  // codes of the current length still free
  uint16_t offsets[17];
  offsets[1] = 0;
  for (unsigned length = 1; length < 16; ++length) {
    room <<= 1;
    if (counts[length] > room) return false;
    room -= counts[length];
    offsets[length + 1] = static_cast<uint16_t>(offsets[length] + counts[length]);
    if (counts[length] != 0) longest = length;
  }
  if (room != 0 || longest == 0 || longest > mostBits) return false;
  // The symbols by length, in order within each length: the order of their codes.
  uint16_t sorted[kLiteralSymbols];
  for (unsigned i = 0; i < usedCount; ++i) sorted[offsets[lengths[used[i]]]++] = used[i];
  unsigned code = 0;
  unsigned at = 0;
  for (unsigned length = 1;; ++length) {
    for (unsigned n = counts[length]; n > 0; --n, ++code)
      storage[Reversed(code, length)] = meanings[sorted[at++]] | length;
    if (length == longest) break;
    std::memcpy(storage + (1u << length), storage, sizeof(uint32_t) << length);
    code <<= 1;
  }
  table->bits = longest;
  table->entries = storage;
  return true;
}

// The entry of the next code, its bits dropped.
uint32_t DecodeTableSymbol(BitReader& bits, const Table& table) {
  const uint32_t entry = table.entries[bits.Peek(table.bits)];
  bits.Drop(entry & 15);
  return entry;
}

// The value of an entry with its extra bits added.
uint32_t ValueOf(BitReader& bits, uint32_t entry) {
  return ((entry >> 8) & 0xFFFF) + bits.Take((entry >> 4) & 15);
}

struct FixedTables {
  uint32_t literal[1 << 9];
  uint32_t distance[1 << 5];
  Table literalTable;
  Table distanceTable;
  FixedTables() {
    uint8_t lengths[kLiteralSymbols];
    uint16_t symbols[kLiteralSymbols];
    uint16_t counts[16] = {};
    for (unsigned s = 0; s < kLiteralSymbols; ++s) {
      lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      symbols[s] = static_cast<uint16_t>(s);
      ++counts[lengths[s]];
    }
    BuildTable(lengths, symbols, kLiteralSymbols, counts, kLiteralMeanings.data(), 9, literal, &literalTable);
    uint8_t distanceLengths[kDistanceSymbols];
    uint16_t distanceCounts[16] = {};
    for (unsigned s = 0; s < kDistanceSymbols; ++s) distanceLengths[s] = 5;
    distanceCounts[5] = kDistanceSymbols;
    BuildTable(distanceLengths, symbols, kDistanceSymbols, distanceCounts, kDistanceMeanings.data(), 5,
          distance, &distanceTable);
  }
};

struct DynamicTables {
  uint32_t literal[1 << kMostLiteralBits];
  uint32_t distance[1 << kMostDistanceBits];
};

// The code length code's table.
struct LengthCode {
  uint32_t storage[1 << 7];
  Table table;
  bool Build(const uint8_t* lengths) {
    uint16_t counts[16] = {};
    uint16_t symbols[19];
    unsigned used = 0;
    for (uint16_t s = 0; s < 19; ++s) {
      ++counts[lengths[s]];
      if (lengths[s] != 0) symbols[used++] = s;
    }
    return ::BuildTable(lengths, symbols, used, counts, kCodeLengthMeanings.data(), 7, storage, &table);
  }
  unsigned Decode(BitReader& bits) { return ::DecodeTableSymbol(bits, table) >> 8; }
};

// Reads a dynamic block's header into its two tables.
bool ReadDynamicHeader(BitReader& bits, DynamicTables* storage, Table* literal, Table* distance) {
  LengthCode code;
  deflate_tables::DynamicLengths read;
  if (!deflate_tables::ReadDynamicLengths(bits, code, read) || bits.Overran()) return false;
  // The tables are built from the symbols of nonzero length alone, counted by length.
  uint16_t counts[2][16] = {};
  uint16_t used[286 + 30];
  unsigned literalsUsed = 0;
  unsigned usedCount = 0;
  for (unsigned i = 0; i < read.literals + read.distances; ++i) {
    const unsigned length = read.lengths[i];
    if (length == 0) continue;
    const bool isLiteral = i < read.literals;
    ++counts[isLiteral ? 0 : 1][length];
    used[usedCount++] = static_cast<uint16_t>(isLiteral ? i : i - read.literals);
    literalsUsed += isLiteral;
  }
  return BuildTable(read.lengths, used, literalsUsed, counts[0], kLiteralMeanings.data(), kMostLiteralBits,
               storage->literal, literal) &&
         BuildTable(read.lengths + read.literals, used + literalsUsed, usedCount - literalsUsed, counts[1],
               kDistanceMeanings.data(), kMostDistanceBits, storage->distance, distance);
}

bool DecodeBlock(BitReader& reader, const Table& literalTable, const Table& distanceTable, uint8_t* out,
                 size_t outSize, size_t* at) {
  // Copies in locals: stores to `out` could otherwise change them, for all the compiler knows.
  BitReader bits = reader;
  const Table literal = literalTable;
  const Table distance = distanceTable;
  size_t o = *at;
  for (;;) {
    // The longest step: a literal/length code, its extra bits, a distance code and its extra bits.
    if (bits.count() < kMostLiteralBits + 5 + kMostDistanceBits + 13) bits.Refill();
    const uint32_t entry = DecodeTableSymbol(bits, literal);
    if (entry & kLiteral) {
      if (o == outSize) return false;
      out[o++] = static_cast<uint8_t>(entry >> 8);
      continue;
    }
    if (entry & (kEndOfBlock | kInvalid)) {
      if (entry & kInvalid) return false;
      break;
    }
    const size_t length = ValueOf(bits, entry);
    const uint32_t code = DecodeTableSymbol(bits, distance);
    if (code & kInvalid) return false;
    const size_t offset = ValueOf(bits, code);
    if (offset > o || length > outSize - o) return false;
    const uint8_t* from = out + o - offset;
    uint8_t* to = out + o;
    o += length;
    if (offset >= 8 && outSize - o >= 8) {
      // Whole words, the last one running past the match into room still unwritten.
      for (size_t k = 0; k < length; k += 8) std::memcpy(to + k, from + k, 8);
    } else {
      for (size_t k = 0; k < length; ++k) to[k] = from[k];
    }
  }
  *at = o;
  reader = bits;
  return !bits.Overran();
}

}  // namespace

bool InflateSmall(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  static const FixedTables fixed;
  BitReader bits(in, inSize);
  size_t produced = 0;
  DynamicTables dynamic;
  for (;;) {
    bits.Refill();
    const bool last = bits.Take(1) != 0;
    const unsigned type = bits.Take(2);
    if (type == 0) {
      size_t position = 0;
      if (!bits.AlignedPosition(&position) || inSize - position < 4) return false;
      const unsigned length = GetLe16(in + position);
      const unsigned check = GetLe16(in + position + 2);
      position += 4;
      if (length != (~check & 0xFFFF) || length > inSize - position || length > outSize - produced)
        return false;
      std::memcpy(out + produced, in + position, length);
      produced += length;
      bits.RestartAt(position + length);
    } else if (type == 1) {
      if (!DecodeBlock(bits, fixed.literalTable, fixed.distanceTable, out, outSize, &produced)) return false;
    } else if (type == 2) {
      Table literal;
      Table distance;
      if (!ReadDynamicHeader(bits, &dynamic, &literal, &distance) ||
          !DecodeBlock(bits, literal, distance, out, outSize, &produced))
        return false;
    } else {
      return false;
    }
    if (last) break;
  }
  return produced == outSize;
}
