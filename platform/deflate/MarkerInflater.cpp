#include "MarkerInflater.h"

#include <sys/mman.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "DeflateCodeLengths.h"
#include "DeflateTables.h"
#include "LittleEndian.h"
#include "RawInflater.h"

namespace rawinflate {
namespace {

// Bits read least significant first, as Deflate packs them, through a 64-bit
// buffer that holds at least 56 after each refill. Past the input's end it reads
// zero bits and counts them, so the caller can tell an overrun.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), end_(data + size) {}

  void Seek(uint64_t bit) {
    const uint64_t byte = bit >> 3;
    const size_t size = static_cast<size_t>(end_ - data_);
    pad_ = byte > size ? byte - size : 0;
    next_ = data_ + std::min<uint64_t>(byte, size);
    buffer_ = 0;
    count_ = 0;
    Refill();
    Drop(static_cast<unsigned>(bit & 7));
  }
  uint64_t position() const {
    return (static_cast<uint64_t>(next_ - data_) + pad_) * 8 - count_;
  }
  bool overrun() const { return pad_ > 0 && position() > static_cast<uint64_t>(end_ - data_) * 8; }

  inline void Refill() {
    if (end_ - next_ >= 8) {
      uint64_t word;
      std::memcpy(&word, next_, 8);
      buffer_ |= word << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      uint64_t byte = 0;
      if (next_ < end_)
        byte = *next_++;
      else
        ++pad_;
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }
  uint64_t bits() const { return buffer_; }
  void Drop(unsigned count) {
    buffer_ >>= count;
    count_ -= count;
  }
  uint32_t Take(unsigned count) {
    const uint32_t value = static_cast<uint32_t>(buffer_ & ((uint64_t{1} << count) - 1));
    Drop(count);
    return value;
  }
  // For stored blocks: whole bytes from a byte boundary.
  void AlignToByte() { Drop(count_ & 7); }
  const uint8_t* BytesAt(size_t count) const {
    const uint64_t byte = position() >> 3;
    const size_t size = static_cast<size_t>(end_ - data_);
    return byte <= size && size - byte >= count ? data_ + byte : nullptr;
  }
  void SkipBytes(size_t count) { Seek(position() + uint64_t{count} * 8); }

 private:
  const uint8_t* data_;
  const uint8_t* end_;
  const uint8_t* next_ = nullptr;
  uint64_t pad_ = 0;
  uint64_t buffer_ = 0;
  unsigned count_ = 0;
};

// A table entry: value << 16 | kind << 8 | extra bits << 4 | code bits. A
// subtable's entry in the main table gives its offset as the value and its
// index bits as the extra bits.
enum Kind : uint32_t { kInvalid = 0, kLiteral, kLength, kEndOfBlock, kDistance, kSubtable };

constexpr uint32_t MakeEntry(uint32_t value, Kind kind, unsigned extra, unsigned bits) {
  return value << 16 | kind << 8 | extra << 4 | bits;
}
inline Kind KindOf(uint32_t entry) { return static_cast<Kind>((entry >> 8) & 15); }
inline unsigned ValueOf(uint32_t entry) { return entry >> 16; }
inline unsigned ExtraOf(uint32_t entry) { return (entry >> 4) & 15; }
inline unsigned BitsOf(uint32_t entry) { return entry & 15; }

constexpr unsigned kLiteralBits = 11;
constexpr unsigned kDistanceBits = 8;
constexpr unsigned kCodeLengthBits = 7;
// Main table, then at most one subtable per long code, each of at most
// 2^(15 - main bits) entries.
constexpr size_t kLiteralTableSize = (1u << kLiteralBits) + 288 * (1u << (15 - kLiteralBits));
constexpr size_t kDistanceTableSize = (1u << kDistanceBits) + 32 * (1u << (15 - kDistanceBits));

using deflate_tables::kDeflateDistanceCodes;
using deflate_tables::kDistanceBase;
using deflate_tables::kDistanceExtra;
using deflate_tables::kLengthBase;
using deflate_tables::kLengthExtra;

// Literal/length symbols 286 and 287 and distances 30 and 31 stand for nothing.
uint32_t LiteralEntry(unsigned symbol, unsigned bits) {
  if (symbol < 256) return MakeEntry(symbol, kLiteral, 0, bits);
  if (symbol == 256) return MakeEntry(0, kEndOfBlock, 0, bits);
  if (symbol < 286)
    return MakeEntry(kLengthBase[symbol - 257], kLength, kLengthExtra[symbol - 257], bits);
  return MakeEntry(0, kInvalid, 0, bits);
}
uint32_t DistanceEntry(unsigned symbol, unsigned bits) {
  if (symbol < kDeflateDistanceCodes) return MakeEntry(kDistanceBase[symbol], kDistance, kDistanceExtra[symbol], bits);
  return MakeEntry(0, kInvalid, 0, bits);
}
uint32_t CodeLengthEntry(unsigned symbol, unsigned bits) {
  return MakeEntry(symbol, kLiteral, 0, bits);
}

// A canonical Huffman code as a table indexed by the next `mainBits` input bits,
// with subtables for longer codes; unfilled entries are kInvalid. The same sets
// zlib takes: none over-subscribed; an incomplete one only for literal/length
// and distance codes made of a single one-bit code.
bool BuildTable(const uint8_t* lengths, unsigned count, unsigned mainBits, bool codeLengths,
                uint32_t (*entryOf)(unsigned, unsigned), uint32_t* table) {
  unsigned perLength[16] = {};
  for (unsigned i = 0; i < count; ++i) ++perLength[lengths[i]];
  unsigned longest = 15;
  while (longest > 0 && perLength[longest] == 0) --longest;
  const size_t mainSize = size_t{1} << mainBits;
  std::fill(table, table + mainSize, 0u);
  if (longest == 0) return !codeLengths;  // no codes: any use of it is an error
  int left = 1;
  for (unsigned len = 1; len <= 15; ++len) {
    left = left * 2 - static_cast<int>(perLength[len]);
    if (left < 0) return false;
  }
  if (left > 0 && (codeLengths || longest != 1)) return false;
  unsigned next[16] = {};
  unsigned value = 0;
  perLength[0] = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    value = (value + perLength[len - 1]) << 1;
    next[len] = value;
  }
  uint16_t reversed[320];
  uint8_t subBits[1u << kLiteralBits] = {};
  for (unsigned symbol = 0; symbol < count; ++symbol) {
    const unsigned len = lengths[symbol];
    if (len == 0) continue;
    const unsigned canonical = next[len]++;
    unsigned r = 0;
    for (unsigned i = 0; i < len; ++i) r |= ((canonical >> i) & 1u) << (len - 1 - i);
    reversed[symbol] = static_cast<uint16_t>(r);
    if (len > mainBits) {
      uint8_t& bits = subBits[r & (mainSize - 1)];
      bits = static_cast<uint8_t>(std::max<unsigned>(bits, len - mainBits));
    }
  }
  if (longest > mainBits) {
    size_t used = mainSize;
    for (size_t prefix = 0; prefix < mainSize; ++prefix) {
      if (subBits[prefix] == 0) continue;
      table[prefix] = MakeEntry(static_cast<uint32_t>(used), kSubtable, subBits[prefix], mainBits);
      std::fill(table + used, table + used + (size_t{1} << subBits[prefix]), 0u);
      used += size_t{1} << subBits[prefix];
    }
  }
  for (unsigned symbol = 0; symbol < count; ++symbol) {
    const unsigned len = lengths[symbol];
    if (len == 0) continue;
    const unsigned r = reversed[symbol];
    if (len <= mainBits) {
      const uint32_t entry = entryOf(symbol, len);
      for (size_t at = r; at < mainSize; at += size_t{1} << len) table[at] = entry;
      continue;
    }
    const uint32_t sub = table[r & (mainSize - 1)];
    uint32_t* subtable = table + ValueOf(sub);
    const uint32_t entry = entryOf(symbol, len - mainBits);
    for (size_t at = r >> mainBits; at < (size_t{1} << ExtraOf(sub)); at += size_t{1} << (len - mainBits))
      subtable[at] = entry;
  }
  return true;
}

inline uint32_t Lookup(BitReader& bits, const uint32_t* table, unsigned mainBits) {
  uint32_t entry = table[bits.bits() & ((1u << mainBits) - 1)];
  if (KindOf(entry) == kSubtable) {
    bits.Drop(mainBits);
    entry = table[ValueOf(entry) + (bits.bits() & ((1u << ExtraOf(entry)) - 1))];
  }
  bits.Drop(BitsOf(entry));
  return entry;
}

struct FixedTables {
  uint32_t literals[kLiteralTableSize];
  uint32_t distances[kDistanceTableSize];
  FixedTables() {
    uint8_t lengths[288];
    for (unsigned i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    BuildTable(lengths, 288, kLiteralBits, false, LiteralEntry, literals);
    uint8_t distanceLengths[32];
    std::memset(distanceLengths, 5, sizeof distanceLengths);
    BuildTable(distanceLengths, 32, kDistanceBits, false, DistanceEntry, distances);
  }
};

const FixedTables& Fixed() {
  static const FixedTables tables;
  return tables;
}

// Elements past a buffer's room that a copy may write over in whole words.
constexpr size_t kSlack = 32;

// Keeps a buffer already large enough: a fresh page costs more than its bytes.
template <typename T>
T* MapBuffer(size_t elements, std::unique_ptr<T[], Unmap>& owner) {
  const size_t bytes = (elements + kSlack) * sizeof(T);
  if (owner != nullptr && owner.get_deleter().bytes >= bytes) return owner.get();
  owner.reset();
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // Small pages, not huge ones: those come from large free blocks, which a
  // virtual machine's host may have taken back, and faulting them in cost up
  // to 0.7 s of system time a run against a steady 0.1 s for small pages.
  owner = std::unique_ptr<T[], Unmap>(static_cast<T*>(mapped), Unmap{bytes});
  return owner.get();
}

// Copies `length` elements from `distance` back; the regions may overlap.
template <typename T>
inline void CopyMatch(T* to, size_t distance, unsigned length) {
  const T* from = to - distance;
  constexpr size_t kWide = 16 / sizeof(T);
  constexpr size_t kWord = 8 / sizeof(T);
  // Whole words, each read only from what is already written; the last may
  // pass the end into the slack.
  if (distance >= 2 * kWide) {
    for (unsigned i = 0; i < length; i += 2 * kWide) std::memcpy(to + i, from + i, 32);
  } else if (distance >= kWide) {
    for (unsigned i = 0; i < length; i += kWide) std::memcpy(to + i, from + i, 16);
  } else if (distance >= kWord) {
    for (unsigned i = 0; i < length; i += kWord) std::memcpy(to + i, from + i, 8);
  } else if (distance == 1 && sizeof(T) == 1) {
    std::memset(to, static_cast<int>(from[0]), length);
  } else {
    for (unsigned i = 0; i < length; ++i) to[i] = from[i];
  }
}

// Symbols past a ring's end that its copies may write over.
constexpr size_t kRingSlack = 64;

// Copies `length` symbols from `distance` back in a ring. Most copies in data
// that grows many times reach far back and are under 64 symbols long: one
// straight run of 64 serves them, with no loop whose count the branch
// predictor keeps missing.
inline void CopyRingMatch(uint16_t* to, size_t distance, unsigned length) {
  const uint16_t* from = to - distance;
  if (distance >= 64) {
    std::memcpy(to, from, 128);
    for (unsigned i = 64; i < length; i += 64) std::memcpy(to + i, from + i, 128);
  } else if (distance >= 32) {
    for (unsigned i = 0; i < length; i += 32) std::memcpy(to + i, from + i, 64);
  } else if (distance >= 8) {
    for (unsigned i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 16);
  } else if (distance == 1) {
    std::fill_n(to, length, from[0]);
  } else {
    for (unsigned i = 0; i < length; ++i) to[i] = from[i];
  }
}

// Just past the last marker among symbols [from, to), or `otherwise`. A marker
// is the only symbol with its top bit set: eight (or four) are looked at at once.
inline size_t LastMarkerEnd(const uint16_t* symbols, size_t from, size_t to, size_t otherwise) {
  size_t i = to;
#ifdef __SSE2__
  const __m128i top = _mm_set1_epi16(static_cast<short>(kMarker));
  for (; i >= from + 8; i -= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + i - 8));
    // Bit 2k+1 stands for symbol k's top bit.
    const int mask = _mm_movemask_epi8(_mm_and_si128(v, top));
    if (mask != 0) return i - 8 + static_cast<size_t>(31 - __builtin_clz(static_cast<unsigned>(mask))) / 2 + 1;
  }
#endif
  for (; i >= from + 4; i -= 4) {
    uint64_t word;
    std::memcpy(&word, symbols + i - 4, 8);
    word &= 0x8000800080008000ull;
    if (word != 0) return i - 4 + static_cast<size_t>(63 - __builtin_clzll(word)) / 16 + 1;
  }
  for (; i > from; --i)
    if (symbols[i - 1] >= kMarker) return i;
  return otherwise;
}

class PieceDecoder {
 public:
  PieceDecoder(const uint8_t* in, size_t size) : bits_(in, size) {}

  // Marked symbols in `head` first, then plain bytes just past them; both
  // start with kWindowSize places for the window and have kSlack after their
  // room. The tail gets what room the head left.
  void UseMarkers(uint16_t* head, size_t room) {
    head_ = head;
    headEnd_ = kWindowSize + room / 2;
    tail_ = nullptr;
    canClean_ = true;
    room_ = room;
    for (size_t i = 0; i < kWindowSize; ++i) head_[i] = static_cast<uint16_t>(kMarker + i);
    floor_ = 0;
    marked_ = true;
  }
  // Marked symbols in a ring of `size` places (a window and a stored block at
  // least), of which only the last window's are kept: enough to learn where
  // the piece ends and the window it leaves, in cache. At most `limit`
  // symbols are made.
  void UseRing(uint16_t* ring, size_t size, uint64_t limit) {
    head_ = ring;
    headEnd_ = size;
    tail_ = nullptr;
    canClean_ = false;
    room_ = 0;
    floor_ = 0;
    marked_ = true;
    ring_ = true;
    ringLimit_ = limit;
    shifted_ = 0;
    for (size_t i = 0; i < kWindowSize; ++i) head_[i] = static_cast<uint16_t>(kMarker + i);
  }
  // Symbols made since the start, and the last kWindowSize of them.
  uint64_t made() const { return shifted_ + headAt_ - kWindowSize; }
  const uint16_t* lastWindow() const { return head_ + headAt_ - kWindowSize; }
  BitReader& bits() { return bits_; }
  bool full() const { return full_; }
  uint8_t* tail() const { return tail_; }
  size_t headSize() const { return headAt_ - kWindowSize; }
  size_t tailSize() const { return marked_ ? 0 : tailAt_ - kWindowSize; }

  void Restart(uint64_t bit) {
    bits_.Seek(bit);
    headAt_ = kWindowSize;
    tailAt_ = kWindowSize;
    dirtyEnd_ = kWindowSize;
    looked_ = kWindowSize;
    full_ = false;
    if (head_ != nullptr) marked_ = true;
    if (shifted_ > 0)
      for (size_t i = 0; i < kWindowSize; ++i) head_[i] = static_cast<uint16_t>(kMarker + i);
    shifted_ = 0;
  }

  // Where a block begins, to go back to when it does not fit.
  struct Mark {
    uint64_t bit;
    size_t headAt, tailAt, dirtyEnd, looked;
    bool marked;
    uint64_t shifted;
  };
  Mark Here() const {
    return {bits_.position(), headAt_, tailAt_, dirtyEnd_, looked_, marked_, shifted_};
  }
  // False when a ring has let go of the symbols since.
  bool Back(const Mark& mark) {
    if (mark.shifted != shifted_) return false;
    bits_.Seek(mark.bit);
    headAt_ = mark.headAt;
    tailAt_ = mark.tailAt;
    dirtyEnd_ = mark.dirtyEnd;
    looked_ = mark.looked;
    marked_ = mark.marked;
    return true;
  }

  enum Result { kBlock, kLast, kBad };
  // Decodes the block at the current position, header included.
  Result Block() {
    bits_.Refill();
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
    struct LengthCode {
      uint32_t* table;
      bool Build(const uint8_t* lengths) {
        return BuildTable(lengths, 19, kCodeLengthBits, true, CodeLengthEntry, table);
      }
      unsigned Decode(BitReader& bits) {
        const uint32_t entry = Lookup(bits, table, kCodeLengthBits);
        return KindOf(entry) == kLiteral ? ValueOf(entry) : 19;
      }
    } code{lengthCode_};
    deflate_tables::DynamicLengths read;
    if (!deflate_tables::ReadDynamicLengths(bits_, code, read) || bits_.overrun()) return false;
    return BuildTable(read.lengths, read.literals, kLiteralBits, false, LiteralEntry, literals_) &&
           BuildTable(read.lengths + read.literals, read.distances, kDistanceBits, false,
                      DistanceEntry, distances_);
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
    const uint8_t* data = bits_.BytesAt(4 + length);
    if (data == nullptr) return false;
    data += 4;
    size_t done = 0;
    if (marked_) {
      // Symbols only until 32 KiB follow the last marker; plain bytes after.
      if (canClean_) LookForMarkers();
      const size_t clean = headAt_ - dirtyEnd_;
      done = !canClean_ ? length : clean >= kWindowSize ? 0 : std::min<size_t>(length, kWindowSize - clean);
      if (headAt_ + done > headEnd_) {
        if (!ring_ || !RingHasRoom(headAt_)) return Full();
        headAt_ = Shift(headAt_);
      }
      for (size_t i = 0; i < done; ++i) head_[headAt_ + i] = data[i];
      headAt_ += done;
      if (canClean_ && headAt_ - dirtyEnd_ >= kWindowSize) ToBytes();
    }
    if (done < length) {
      if (tailAt_ + (length - done) > tailEnd_) return Full();
      std::memcpy(tail_ + tailAt_, data + done, length - done);
      tailAt_ += length - done;
    }
    bits_.SkipBytes(4 + length);
    return true;
  }

  // Whether a ring filled up to `at` may go round once more within its limit:
  // what the piece makes never passes it.
  bool RingHasRoom(size_t at) const {
    return shifted_ + at - kWindowSize + (headEnd_ - kWindowSize) <= ringLimit_;
  }
  // A full ring keeps its last window's symbols at its start; where they end.
  size_t Shift(size_t at) {
    std::memmove(head_, head_ + at - kWindowSize, kWindowSize * sizeof(uint16_t));
    shifted_ += at - kWindowSize;
    dirtyEnd_ = looked_ = kWindowSize;
    return kWindowSize;
  }

  void LookForMarkers() {
    dirtyEnd_ = LastMarkerEnd(head_, looked_, headAt_, dirtyEnd_);
    looked_ = headAt_;
  }

  // The window's last 32 KiB hold no marker: the rest is plain bytes.
  bool ToBytes() {
    if (!canClean_) return false;
    tail_ = reinterpret_cast<uint8_t*>(head_ + headAt_);
    tailEnd_ = kWindowSize + room_ - 2 * headSize();
    const uint16_t* from = head_ + headAt_ - kWindowSize;
    for (size_t i = 0; i < kWindowSize; ++i) tail_[i] = static_cast<uint8_t>(from[i]);
    tailAt_ = kWindowSize;
    floor_ = 0;
    marked_ = false;
    return true;
  }

  bool Codes(const uint32_t* literals, const uint32_t* distances) {
    if (ring_) return RingSymbols(literals, distances);
    if (marked_) {
      const Step step = Symbols<true>(head_, headAt_, headEnd_, literals, distances);
      if (step != kClean) return step == kEnd;
      if (!ToBytes()) return Full();
    }
    return Symbols<false>(tail_, tailAt_, tailEnd_, literals, distances) == kEnd;
  }

  enum Step { kEnd, kWrong, kClean };

  // Symbols' loop for a ring, which never runs out of room but at its limit:
  // the room is made once per step, so literals and copies need no checks.
  bool RingSymbols(const uint32_t* literals, const uint32_t* distances) {
    BitReader bits = bits_;
    uint16_t* const out = head_;
    size_t at = headAt_;
    const size_t end = headEnd_;
    bool done = false;
    while (true) {
      // A step makes at most three literals or one copy of 258.
      if (end - at < 261) {
        if (!RingHasRoom(at)) {
          full_ = true;
          break;
        }
        at = Shift(at);
      }
      bits.Refill();
      if (bits.overrun()) break;
      uint32_t entry = Lookup(bits, literals, kLiteralBits);
      if (KindOf(entry) == kLiteral) {
        out[at++] = static_cast<uint16_t>(ValueOf(entry));
        entry = Lookup(bits, literals, kLiteralBits);
        if (KindOf(entry) == kLiteral) {
          out[at++] = static_cast<uint16_t>(ValueOf(entry));
          entry = Lookup(bits, literals, kLiteralBits);
          if (KindOf(entry) == kLiteral) {
            out[at++] = static_cast<uint16_t>(ValueOf(entry));
            continue;
          }
        }
        bits.Refill();
      }
      const Kind kind = KindOf(entry);
      if (kind != kLength) {
        done = kind == kEndOfBlock;
        break;
      }
      const unsigned length = ValueOf(entry) + bits.Take(ExtraOf(entry));
      entry = Lookup(bits, distances, kDistanceBits);
      if (KindOf(entry) != kDistance) break;
      const size_t distance = ValueOf(entry) + bits.Take(ExtraOf(entry));
      if (distance > at - floor_) break;
      CopyRingMatch(out + at, distance, length);
      at += length;
    }
    bits_ = bits;
    headAt_ = at;
    return done;
  }

  // The reader and the bounds are copied to locals: stores of output bytes may
  // alias anything, and would make the compiler reload members after each.
  template <bool kMarked, typename T>
  Step Symbols(T* out, size_t& atRef, const size_t end, const uint32_t* literals,
               const uint32_t* distances) {
    BitReader bits = bits_;
    size_t at = atRef;
    size_t dirtyEnd = dirtyEnd_;
    size_t looked = looked_;
    const size_t floor = floor_;
    const bool canClean = canClean_;
    Step step = kWrong;
    bool full = false;
    while (true) {
      // Copies may have carried markers on since the last look: only once the
      // last marker seen is 32 KiB back is it worth looking at them.
      if constexpr (kMarked) {
        if (at - dirtyEnd >= kWindowSize && canClean) {
          dirtyEnd = LastMarkerEnd(out, looked, at, dirtyEnd);
          looked = at;
          if (at - dirtyEnd >= kWindowSize) {
            step = kClean;
            break;
          }
        }
      }
      // Room is checked per symbol only near the end: an iteration makes at
      // most three literals or one copy of 258.
      const bool tight = end - at < 261;
      bits.Refill();
      if (bits.overrun()) break;
      // Up to three literals from one refill (45 of its 56 bits), the common case.
      uint32_t entry = Lookup(bits, literals, kLiteralBits);
      if (KindOf(entry) == kLiteral) {
        if (tight && at >= end) {
          full = true;
          break;
        }
        out[at++] = static_cast<T>(ValueOf(entry));
        entry = Lookup(bits, literals, kLiteralBits);
        if (KindOf(entry) == kLiteral) {
          if (tight && at >= end) {
            full = true;
            break;
          }
          out[at++] = static_cast<T>(ValueOf(entry));
          entry = Lookup(bits, literals, kLiteralBits);
          if (KindOf(entry) == kLiteral) {
            if (tight && at >= end) {
              full = true;
              break;
            }
            out[at++] = static_cast<T>(ValueOf(entry));
            continue;
          }
        }
        bits.Refill();
      }
      const Kind kind = KindOf(entry);
      if (kind != kLength) {
        if (kind == kEndOfBlock) step = kEnd;
        break;
      }
      const unsigned length = ValueOf(entry) + bits.Take(ExtraOf(entry));
      entry = Lookup(bits, distances, kDistanceBits);
      if (KindOf(entry) != kDistance) break;
      const size_t distance = ValueOf(entry) + bits.Take(ExtraOf(entry));
      if (distance > at - floor) break;
      if (tight && at + length > end) {
        full = true;
        break;
      }
      CopyMatch(out + at, distance, length);
      at += length;
    }
    bits_ = bits;
    atRef = at;
    dirtyEnd_ = dirtyEnd;
    looked_ = looked;
    if (full) full_ = true;
    return step;
  }

  BitReader bits_;
  uint16_t* head_ = nullptr;
  uint8_t* tail_ = nullptr;
  bool canClean_ = false;
  size_t headAt_ = kWindowSize, headEnd_ = 0;
  size_t tailAt_ = kWindowSize, tailEnd_ = 0;
  size_t room_ = 0;
  // Just past the last marker among the symbols before `looked_`; those after
  // it are made by copies and not looked at yet.
  size_t dirtyEnd_ = kWindowSize;
  size_t looked_ = kWindowSize;
  size_t floor_ = 0;               // the first place of the window a reference may reach
  bool marked_ = false;
  bool ring_ = false;
  uint64_t ringLimit_ = 0;
  uint64_t shifted_ = 0;  // symbols a ring let go of
  bool full_ = false;
  uint32_t lengthCode_[1u << kCodeLengthBits];
  uint32_t literals_[kLiteralTableSize];
  uint32_t distances_[kDistanceTableSize];
};

// A quick first check of a start: a dynamic block's header whose code length
// code is complete, or a stored block's length with its complement, both with
// the last-block bit clear. Most false starts fail here.
enum class Candidate { kNone, kDynamic, kStored };

inline uint64_t WordAt(const uint8_t* in, size_t size, uint64_t bit) {
  const size_t byte = static_cast<size_t>(bit >> 3);
  uint64_t word = 0;
  if (byte + 8 <= size) {
    std::memcpy(&word, in + byte, 8);
  } else {
    for (size_t i = 0; byte + i < size && i < 8; ++i) word |= uint64_t{in[byte + i]} << (8 * i);
  }
  return word >> (bit & 7);
}

// Kraft's sums, in 1/128ths, of four 3-bit code lengths at once: the search
// looks at every bit of a piece until a start is found.
struct KraftSums {
  uint8_t sums[4096];
  KraftSums() {
    for (unsigned v = 0; v < 4096; ++v) {
      unsigned sum = 0;
      for (unsigned i = 0; i < 4; ++i) {
        const unsigned len = (v >> (3 * i)) & 7;
        if (len != 0) sum += 128u >> len;
      }
      sums[v] = static_cast<uint8_t>(sum);
    }
  }
};

const KraftSums& KraftOfFour() {
  static const KraftSums sums;
  return sums;
}

Candidate Classify(const uint8_t* in, size_t size, uint64_t bit, uint64_t* latestStart) {
  const uint64_t head = WordAt(in, size, bit);
  if ((head & 7) == 4) {
    if (((head >> 3) & 31) > 29 || ((head >> 8) & 31) > 29) return Candidate::kNone;
    const unsigned count = static_cast<unsigned>((head >> 13) & 15) + 4;
    const uint64_t lengths = WordAt(in, size, bit + 17) & ((uint64_t{1} << (3 * count)) - 1);
    // Kraft's sum of the code length code, in 1/128ths: it must be exactly whole.
    const uint8_t* kraft = KraftOfFour().sums;
    const unsigned sum = kraft[lengths & 4095] + kraft[(lengths >> 12) & 4095] +
                         kraft[(lengths >> 24) & 4095] + kraft[(lengths >> 36) & 4095] +
                         kraft[(lengths >> 48) & 4095];
    return sum == 128 ? Candidate::kDynamic : Candidate::kNone;
  }
  if ((head & 7) != 0) return Candidate::kNone;
  // The padding up to the byte boundary is zero, as every encoder writes it.
  const uint64_t boundary = (bit + 3 + 7) & ~uint64_t{7};
  const unsigned pad = static_cast<unsigned>(boundary - bit);
  if ((head & ((uint64_t{1} << pad) - 1)) != 0) return Candidate::kNone;
  const size_t at = static_cast<size_t>(boundary >> 3);
  if (at + 4 > size) return Candidate::kNone;
  const uint8_t* len = in + at;
  if ((GetLe16(len) ^ GetLe16(len + 2)) != 0xffff) return Candidate::kNone;
  *latestStart = boundary - 3;
  return Candidate::kStored;
}

// The places among the 32 bits from `bit` that Classify's first look lets
// through (the last-block bit clear, then a dynamic block's counts in range or
// a stored block's type), found for all 32 at once: most bits of a piece are
// passed over before its first start.
inline uint32_t MaybeStarts(const uint8_t* in, size_t size, uint64_t bit) {
  const uint64_t w = WordAt(in, size, bit);
  const uint64_t typeLow = ~w & ~(w >> 1);
  const uint64_t countsFit = ~((w >> 4) & (w >> 5) & (w >> 6) & (w >> 7)) &
                             ~((w >> 9) & (w >> 10) & (w >> 11) & (w >> 12));
  const uint64_t dynamic = typeLow & (w >> 2) & countsFit;
  const uint64_t stored = typeLow & ~(w >> 2);
  return static_cast<uint32_t>(dynamic | stored);
}

}  // namespace

void Unmap::operator()(void* memory) const { munmap(memory, bytes); }

uint8_t* MapBytes(size_t bytes, std::unique_ptr<uint8_t[], Unmap>& owner) {
  return MapBuffer(bytes, owner);
}

namespace {

// Where a search found a piece's start (MarkedPiece's bounds), and whether its
// last block was the stream's.
struct Found {
  uint64_t bit = 0;
  uint64_t latest = 0;
  bool final = false;
};

// Looks for a start in [searchFrom, searchTo) and decodes from it with
// `decoder` up to a block's end at or after `stopBit` (DecodeMarkedPiece).
bool FindStart(PieceDecoder& decoder, const uint8_t* in, size_t size, uint64_t searchFrom,
               uint64_t searchTo, uint64_t stopBit, const std::atomic<bool>& cancel,
               Found* found) {
  for (uint64_t from = searchFrom; from < searchTo; from += 32) {
    if (((from - searchFrom) & 0xffff) == 0 && cancel.load(std::memory_order_relaxed)) return false;
    uint32_t maybe = MaybeStarts(in, size, from);
    if (searchTo - from < 32) maybe &= (uint32_t{1} << (searchTo - from)) - 1;
    for (; maybe != 0; maybe &= maybe - 1) {
      const uint64_t bit = from + static_cast<unsigned>(__builtin_ctz(maybe));
      uint64_t latest = bit;
      const Candidate kind = Classify(in, size, bit, &latest);
      if (kind == Candidate::kNone) continue;
      if (kind == Candidate::kDynamic) {
        // Most false starts left fail here, before a symbol is decoded.
        decoder.Restart(bit + 3);
        if (!decoder.ReadDynamicCodes()) continue;
      }
      // A start is believed once two whole blocks decode from it.
      decoder.Restart(bit);
      uint64_t stop = stopBit;
      bool again = false;
      unsigned blocks = 0;
      PieceDecoder::Result result = PieceDecoder::kBlock;
      while (result == PieceDecoder::kBlock) {
        if (cancel.load(std::memory_order_relaxed)) return false;
        const PieceDecoder::Mark before = decoder.Here();
        result = decoder.Block();
        // Out of room or input, or wrong after a believed start: the piece ends
        // with the blocks before, and the caller decodes on from there itself
        // (and finds any damage itself).
        if (result == PieceDecoder::kBad &&
            (blocks >= 2 || (blocks == 1 && (decoder.full() || decoder.bits().overrun())))) {
          result = PieceDecoder::kBlock;
          if (decoder.Back(before)) break;
          // A ring let go of the window there: decoded again, to that block's start.
          if (again) return false;
          again = true;
          stop = before.bit;
          blocks = 0;
          decoder.Restart(bit);
          continue;
        }
        if (result == PieceDecoder::kBad) break;
        ++blocks;
        if (result == PieceDecoder::kLast || decoder.bits().position() >= stop) break;
      }
      if (result == PieceDecoder::kBad) {
        if (decoder.full()) return false;  // a first block larger than the room
        continue;
      }
      found->bit = bit;
      found->latest = latest;
      found->final = result == PieceDecoder::kLast;
      return true;
    }
  }
  return false;
}

// Larger than a window and a stored block; well within a core's cache.
constexpr size_t kRingSize = 256 * 1024;

}  // namespace

bool DecodeMarkedPiece(const uint8_t* in, size_t size, uint64_t searchFrom, uint64_t searchTo,
                       uint64_t stopBit, PieceRoom room, const std::atomic<bool>& cancel,
                       MarkedPiece& piece) {
  piece.Clear();
  // The head's window, then the room, then the tail's window.
  uint8_t* memory = MapBuffer(3 * kWindowSize + room.bytes + kSlack, piece.memory);
  if (memory == nullptr) return false;
  uint16_t* head = reinterpret_cast<uint16_t*>(memory);
  // On the heap: its tables are larger than a worker's stack should carry.
  std::unique_ptr<PieceDecoder> decoder(new PieceDecoder(in, size));
  decoder->UseMarkers(head, room.bytes);
  Found found;
  if (!FindStart(*decoder, in, size, searchFrom, searchTo, stopBit, cancel, &found)) return false;
  piece.startBit = found.bit;
  piece.latestStartBit = found.latest;
  piece.endBit = decoder->bits().position();
  piece.final = found.final;
  piece.headSize = decoder->headSize();
  piece.tailSize = decoder->tailSize();
  piece.head = head;
  piece.tail = piece.tailSize > 0 ? decoder->tail() : memory;
  piece.tailCrc = RawInflater::Crc32(0, piece.bytes(), piece.tailSize);
  return true;
}

bool DecodeRingPiece(const uint8_t* in, size_t size, uint64_t searchFrom, uint64_t searchTo,
                     uint64_t stopBit, PieceRoom room, const std::atomic<bool>& cancel,
                     MarkedPiece& piece, RingEnding& ending) {
  piece.Clear();
  ending.size = 0;
  ending.marked = false;
  ending.window = nullptr;
  uint16_t* ring = MapBuffer(kRingSize + kRingSlack, ending.ring);
  if (ring == nullptr) return false;
  std::unique_ptr<PieceDecoder> decoder(new PieceDecoder(in, size));
  decoder->UseRing(ring, kRingSize, room.bytes);
  Found found;
  if (!FindStart(*decoder, in, size, searchFrom, searchTo, stopBit, cancel, &found)) return false;
  piece.startBit = found.bit;
  piece.latestStartBit = found.latest;
  piece.endBit = decoder->bits().position();
  piece.final = found.final;
  ending.size = decoder->made();
  ending.window = decoder->lastWindow();
  ending.marked = LastMarkerEnd(ending.window, 0, kWindowSize, 0) != 0;
  return true;
}

namespace {

// One table for both kinds of symbol, so a symbol costs no branch: literals
// first, then the window, a marker's top bit turned into the literals' 256
// places. Four bytes past the end for the wide loads of the AVX2 road.
struct SymbolTable {
  alignas(32) uint8_t bytes[256 + kWindowSize + 4];
  explicit SymbolTable(const uint8_t* window) {
    for (unsigned v = 0; v < 256; ++v) bytes[v] = static_cast<uint8_t>(v);
    std::memcpy(bytes + 256, window, kWindowSize);
    std::memset(bytes + 256 + kWindowSize, 0, 4);
  }
};

inline unsigned Place(uint16_t v) { return (v & 0x7fffu) + ((v >> 15) << 8); }

void ResolveMarkersSse2(const uint16_t* symbols, size_t count, const uint8_t* window,
                        uint8_t* bytes) {
  const SymbolTable table(window);
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen symbols at a time where none is a marker (many, even in a head);
  // both halves are loaded before the sixteen bytes are stored.
  const __m128i top = _mm_set1_epi16(static_cast<short>(kMarker));
  for (; i + 16 <= count; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + i + 8));
    if (_mm_movemask_epi8(_mm_and_si128(_mm_or_si128(low, high), top)) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(low, high));
      continue;
    }
    uint16_t group[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(group), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(group + 8), high);
    for (unsigned k = 0; k < 16; ++k) bytes[i + k] = table.bytes[Place(group[k])];
  }
#endif
  for (; i < count; ++i) bytes[i] = table.bytes[Place(symbols[i])];
}

#if defined(__x86_64__) || defined(__i386__)
// Eight symbols' bytes fetched from the table at once.
__attribute__((target("avx2"))) inline uint64_t GatherEight(const SymbolTable& table,
                                                            __m128i symbols) {
  const __m256i v = _mm256_cvtepu16_epi32(symbols);
  const __m256i place = _mm256_add_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0x7fff)),
                                         _mm256_slli_epi32(_mm256_srli_epi32(v, 15), 8));
  const __m256i words =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(table.bytes), place, 1);
  // The low byte of each word, four from each half.
  const __m256i lows = _mm256_shuffle_epi8(
      words, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4,
                              8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  return static_cast<uint32_t>(_mm256_extract_epi32(lows, 0)) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_extract_epi32(lows, 4))) << 32;
}

// Thirty-two symbols at a time: packed where none is a marker, else gathered
// from the table. All are loaded before their bytes are stored.
__attribute__((target("avx2"))) void ResolveMarkersAvx2(const uint16_t* symbols, size_t count,
                                                        const uint8_t* window, uint8_t* bytes) {
  const SymbolTable table(window);
  const __m256i top = _mm256_set1_epi16(static_cast<short>(kMarker));
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(symbols + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(symbols + i + 16));
    if (_mm256_testz_si256(_mm256_or_si256(a, b), top)) {
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + i), packed);
      continue;
    }
    const uint64_t eight[4] = {GatherEight(table, _mm256_castsi256_si128(a)),
                               GatherEight(table, _mm256_extracti128_si256(a, 1)),
                               GatherEight(table, _mm256_castsi256_si128(b)),
                               GatherEight(table, _mm256_extracti128_si256(b, 1))};
    std::memcpy(bytes + i, eight, 32);
  }
  for (; i < count; ++i) bytes[i] = table.bytes[Place(symbols[i])];
}
#endif

}  // namespace

void ResolveMarkers(const uint16_t* symbols, size_t count, const uint8_t* window, uint8_t* bytes) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return ResolveMarkersAvx2(symbols, count, window, bytes);
#endif
  ResolveMarkersSse2(symbols, count, window, bytes);
}

}  // namespace rawinflate
