#include "MarkerInflater.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <vector>

#include "DeflateTables.h"
#include "LittleEndian.h"

namespace rawinflate {
namespace {

// Bits read least significant first, as Deflate packs them. Reading past the
// end gives zero bits and marks the reader overrun.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint64_t position() const { return pos_; }
  void Seek(uint64_t bit) { pos_ = bit; }
  bool overrun() const { return pos_ > uint64_t{size_} * 8; }

  // Up to 56 bits from the current position, not consumed.
  uint64_t Peek() const {
    const size_t byte = static_cast<size_t>(pos_ >> 3);
    uint64_t word = 0;
    if (byte + 8 <= size_) {
      std::memcpy(&word, data_ + byte, 8);
    } else {
      for (size_t i = 0; i < 8 && byte + i < size_; ++i)
        word |= uint64_t{data_[byte + i]} << (8 * i);
    }
    return word >> (pos_ & 7);
  }
  void Skip(unsigned count) { pos_ += count; }
  uint32_t Take(unsigned count) {
    const uint32_t value = static_cast<uint32_t>(Peek() & ((uint64_t{1} << count) - 1));
    pos_ += count;
    return value;
  }
  void AlignToByte() { pos_ = (pos_ + 7) & ~uint64_t{7}; }
  const uint8_t* BytesAt(size_t count) const {
    const size_t byte = static_cast<size_t>(pos_ >> 3);
    return byte + count <= size_ ? data_ + byte : nullptr;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  uint64_t pos_ = 0;
};

// A canonical Huffman code in one table indexed by the next `bits` input bits;
// an entry is symbol << 4 | code length, 0 where no code fits.
struct Huffman {
  std::vector<uint16_t> table;
  unsigned bits = 0;
};

// The same sets zlib takes: none over-subscribed; an incomplete one only for
// literal/length and distance codes made of a single one-bit code.
bool BuildHuffman(const uint8_t* lengths, unsigned count, bool codeLengths, Huffman& code) {
  unsigned perLength[16] = {};
  for (unsigned i = 0; i < count; ++i) ++perLength[lengths[i]];
  unsigned longest = 15;
  while (longest > 0 && perLength[longest] == 0) --longest;
  code.bits = longest == 0 ? 1 : longest;
  code.table.assign(size_t{1} << code.bits, 0);
  if (longest == 0) return !codeLengths;  // no codes: any use of it is an error
  int left = 1;
  for (unsigned len = 1; len <= 15; ++len) {
    left = left * 2 - static_cast<int>(perLength[len]);
    if (left < 0) return false;
  }
  if (left > 0 && (codeLengths || longest != 1)) return false;
  // The first code of each length.
  unsigned next[16] = {};
  unsigned value = 0;
  perLength[0] = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    value = (value + perLength[len - 1]) << 1;
    next[len] = value;
  }
  for (unsigned symbol = 0; symbol < count; ++symbol) {
    const unsigned len = lengths[symbol];
    if (len == 0) continue;
    const unsigned canonical = next[len]++;
    unsigned reversed = 0;
    for (unsigned i = 0; i < len; ++i) reversed |= ((canonical >> i) & 1u) << (len - 1 - i);
    const uint16_t entry = static_cast<uint16_t>(symbol << 4 | len);
    for (size_t at = reversed; at < code.table.size(); at += size_t{1} << len)
      code.table[at] = entry;
  }
  return true;
}

using deflate_tables::kCodeLengthOrder;
using deflate_tables::kDeflateDistanceCodes;
using deflate_tables::kDistanceBase;
using deflate_tables::kDistanceExtra;
using deflate_tables::kLengthBase;
using deflate_tables::kLengthExtra;

struct FixedCodes {
  Huffman literals, distances;
  FixedCodes() {
    uint8_t lengths[288];
    for (unsigned i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    BuildHuffman(lengths, 288, false, literals);
    // 30 and 31 are codes of the fixed set that stand for no distance.
    uint8_t distanceLengths[32];
    std::memset(distanceLengths, 5, sizeof distanceLengths);
    BuildHuffman(distanceLengths, 32, false, distances);
  }
};

const FixedCodes& Fixed() {
  static const FixedCodes codes;
  return codes;
}

// Decodes one symbol; -1 for a bit pattern no code has.
inline int Decode(BitReader& bits, const Huffman& code) {
  const uint16_t entry = code.table[bits.Peek() & ((uint64_t{1} << code.bits) - 1)];
  if (entry == 0) return -1;
  bits.Skip(entry & 15);
  return entry >> 4;
}

class PieceDecoder {
 public:
  PieceDecoder(const uint8_t* in, size_t size, uint16_t* out, size_t capacity)
      : bits_(in, size), out_(out), capacity_(capacity) {}

  BitReader& bits() { return bits_; }
  size_t size() const { return size_; }
  // The last block went wrong only for want of room.
  bool full() const { return full_; }
  void Restart(uint64_t bit) {
    bits_.Seek(bit);
    size_ = 0;
    full_ = false;
  }
  // Forgets a block begun, keeping those before it.
  void Truncate(uint64_t bit, size_t size) {
    bits_.Seek(bit);
    size_ = size;
  }

  enum Result { kBlock, kLast, kBad };
  // Decodes the block at the current position, header included.
  Result Block() {
    const uint32_t head = bits_.Take(3);
    const bool last = head & 1;
    bool ok = false;
    switch (head >> 1) {
      case 0:
        ok = Stored();
        break;
      case 1:
        ok = Codes(Fixed().literals, Fixed().distances);
        break;
      case 2:
        ok = ReadDynamicCodes() && Codes(literals_, distances_);
        break;
      default:
        break;
    }
    if (!ok || bits_.overrun()) return kBad;
    return last ? kLast : kBlock;
  }

  // After the three header bits of a dynamic block: its code tables.
  bool ReadDynamicCodes() {
    const unsigned literalCount = bits_.Take(5) + 257;
    const unsigned distanceCount = bits_.Take(5) + 1;
    const unsigned lengthCodeCount = bits_.Take(4) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < lengthCodeCount; ++i)
      codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits_.Take(3));
    if (!BuildHuffman(codeLengths, 19, true, lengthCode_)) return false;
    uint8_t lengths[286 + 30];
    const unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
      const int symbol = Decode(bits_, lengthCode_);
      if (symbol < 0) return false;
      if (symbol < 16) {
        lengths[i++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t value = 0;
      unsigned repeat = 0;
      if (symbol == 16) {
        if (i == 0) return false;
        value = lengths[i - 1];
        repeat = 3 + bits_.Take(2);
      } else if (symbol == 17) {
        repeat = 3 + bits_.Take(3);
      } else {
        repeat = 11 + bits_.Take(7);
      }
      if (i + repeat > total) return false;
      while (repeat-- > 0) lengths[i++] = value;
    }
    if (bits_.overrun() || lengths[256] == 0) return false;
    return BuildHuffman(lengths, literalCount, false, literals_) &&
           BuildHuffman(lengths + literalCount, distanceCount, false, distances_);
  }

 private:
  bool Full() {
    full_ = true;
    return false;
  }

  bool Stored() {
    bits_.AlignToByte();
    const uint8_t* head = bits_.BytesAt(4);
    if (head == nullptr) return false;
    const unsigned length = GetLe16(head);
    if ((length ^ GetLe16(head + 2)) != 0xffff) return false;
    bits_.Skip(32);
    const uint8_t* data = bits_.BytesAt(length);
    if (data == nullptr) return false;
    if (size_ + length > capacity_) return Full();
    for (unsigned i = 0; i < length; ++i) out_[size_ + i] = data[i];
    size_ += length;
    bits_.Skip(length * 8);
    return true;
  }

  bool Codes(const Huffman& literals, const Huffman& distances) {
    uint16_t* out = out_;
    size_t at = size_;
    while (true) {
      if (bits_.overrun()) return false;
      const int symbol = Decode(bits_, literals);
      if (symbol < 0) return false;
      if (symbol < 256) {
        if (at >= capacity_) return Full();
        out[at++] = static_cast<uint16_t>(symbol);
        continue;
      }
      if (symbol == 256) break;
      const unsigned lengthIndex = static_cast<unsigned>(symbol) - 257;
      if (lengthIndex >= 29) return false;
      const unsigned length = kLengthBase[lengthIndex] + bits_.Take(kLengthExtra[lengthIndex]);
      const int distanceSymbol = Decode(bits_, distances);
      if (distanceSymbol < 0 || distanceSymbol >= static_cast<int>(kDeflateDistanceCodes)) return false;
      const size_t distance =
          kDistanceBase[distanceSymbol] + bits_.Take(kDistanceExtra[distanceSymbol]);
      // The window before the piece holds 32 KiB; its bytes become markers.
      if (distance > at + kWindowSize) return false;
      if (at + length > capacity_) return Full();
      if (distance <= at) {
        const uint16_t* from = out + at - distance;
        for (unsigned i = 0; i < length; ++i) out[at + i] = from[i];
      } else {
        for (unsigned i = 0; i < length; ++i) {
          const size_t to = at + i;
          out[to] = to >= distance ? out[to - distance]
                                   : static_cast<uint16_t>(kMarker + kWindowSize + to - distance);
        }
      }
      at += length;
    }
    size_ = at;
    return !bits_.overrun();
  }

  BitReader bits_;
  uint16_t* out_;
  size_t capacity_;
  size_t size_ = 0;
  bool full_ = false;
  Huffman lengthCode_, literals_, distances_;
};

// A first check of a start: a dynamic block's header or a stored block's
// length with its complement, both with the last-block bit clear.
enum class Candidate { kNone, kDynamic, kStored };

Candidate Classify(BitReader& bits, uint64_t bit, uint64_t* latestStart) {
  bits.Seek(bit);
  const uint64_t head = bits.Peek();
  if ((head & 7) == 4) {
    if (((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29) return Candidate::kNone;
    return Candidate::kDynamic;
  }
  if ((head & 7) != 0) return Candidate::kNone;
  // The padding up to the byte boundary is zero, as every encoder writes it.
  const uint64_t boundary = (bit + 3 + 7) & ~uint64_t{7};
  const unsigned pad = static_cast<unsigned>(boundary - bit);
  if (pad < 64 && ((head & ((uint64_t{1} << pad) - 1)) != 0)) return Candidate::kNone;
  bits.Seek(boundary);
  const uint8_t* len = bits.BytesAt(4);
  if (len == nullptr || (GetLe16(len) ^ GetLe16(len + 2)) != 0xffff)
    return Candidate::kNone;
  *latestStart = boundary - 3;
  return Candidate::kStored;
}

}  // namespace

void Unmap::operator()(uint16_t* symbols) const { munmap(symbols, bytes); }

bool DecodeMarkedPiece(const uint8_t* in, size_t size, uint64_t searchFrom, uint64_t searchTo,
                       uint64_t stopBit, size_t maxSymbols, const std::atomic<bool>& cancel,
                       MarkedPiece& piece) {
  const size_t bytes = maxSymbols * sizeof(uint16_t);
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  piece.out = std::unique_ptr<uint16_t[], Unmap>(static_cast<uint16_t*>(mapped), Unmap{bytes});
  PieceDecoder decoder(in, size, piece.out.get(), maxSymbols);
  BitReader probe(in, size);
  for (uint64_t bit = searchFrom; bit < searchTo; ++bit) {
    if ((bit & 0xffff) == 0 && cancel.load(std::memory_order_relaxed)) return false;
    uint64_t latest = bit;
    const Candidate kind = Classify(probe, bit, &latest);
    if (kind == Candidate::kNone) continue;
    if (kind == Candidate::kDynamic) {
      // Most false starts fail here, before a symbol is decoded.
      decoder.Restart(bit + 3);
      if (!decoder.ReadDynamicCodes()) continue;
    }
    // A start is believed once two whole blocks decode from it.
    decoder.Restart(bit);
    unsigned blocks = 0;
    PieceDecoder::Result result = PieceDecoder::kBlock;
    while (result == PieceDecoder::kBlock) {
      if (cancel.load(std::memory_order_relaxed)) return false;
      const uint64_t blockStart = decoder.bits().position();
      const size_t sizeBefore = decoder.size();
      result = decoder.Block();
      // Out of room: the piece ends with the blocks before, and the caller
      // decodes the rest of it serially.
      if (result == PieceDecoder::kBad && decoder.full()) {
        if (blocks == 0) return false;
        decoder.Truncate(blockStart, sizeBefore);
        result = PieceDecoder::kBlock;
        break;
      }
      if (result == PieceDecoder::kBad) break;
      ++blocks;
      if (result == PieceDecoder::kLast || decoder.bits().position() >= stopBit) break;
    }
    if (result == PieceDecoder::kBad) {
      if (blocks < 2) continue;
      return false;
    }
    piece.startBit = bit;
    piece.latestStartBit = latest;
    piece.endBit = decoder.bits().position();
    piece.final = result == PieceDecoder::kLast;
    piece.size = decoder.size();
    return true;
  }
  return false;
}

}  // namespace rawinflate
