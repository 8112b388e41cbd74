/*
 * Decodes one ARJ entry's packed stream into a circular window that also serves as the output
 * buffer. Run sets the input span, then calls RunHuffman (methods 1-3) or RunFixed (method 4),
 * which decode symbols until the window fills, the entry ends, damage appears or the input runs
 * low; output() then exposes what that call wrote. Bits are read most-significant first through a
 * 64-bit accumulator shared by the slow per-symbol path and the fast RunHuffmanStretch loop. A
 * match cut off by a full window stays pending and is finished before the next symbol, so the
 * caller must take output() before calling Run again.
 */
#include "ArjDecoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCharCodes = 510;      // 256 literals and 254 match lengths
constexpr int kPositionCodes = 17;
constexpr int kPreTreeCodes = 19;
constexpr int kCharTableBits = 12;
constexpr int kShortTableBits = 8;
constexpr int kMaxCodeLength = 16;
// Tree nodes are numbered from each table's symbol count upward (19.. for the short table, 510..
// for the char table), so both tables share left and right without their nodes overlapping.
constexpr int kTreeNodes = 2 * kCharCodes - 1;
// The shortest match: char code 256 and method 4's code 1 both give length 3.
constexpr uint32_t kThreshold = 3;
constexpr uint32_t kMaxMatch = 256;  // the longest match a char code gives
constexpr size_t kWindow = ArjDecoder::kWindowSize;
// A damaged stream may read a little past its packed data before it is caught.
constexpr uint64_t kPaddingSlackBits = 16;

}  // namespace

struct ArjDecoder::Tables {
  uint8_t charLength[kCharCodes];
  uint16_t charTable[1 << kCharTableBits];
  // The pre-tree is only needed while char lengths are read, so the position code lengths can then
  // overwrite it.
  uint8_t shortLength[kPreTreeCodes];  // pre-tree, then position codes
  uint16_t shortTable[1 << kShortTableBits];
  uint16_t left[kTreeNodes];
  uint16_t right[kTreeNodes];

  // Canonical Huffman table of `tableBits` direct entries with trees below it for
  // longer codes. False when the lengths do not form a complete prefix code.
  bool Build(int count, const uint8_t* length, int tableBits, uint16_t* table) {
    // Counts codes per length; start[l] becomes the first code of length l, left-aligned to 16
    // bits, and the total must reach exactly 0x10000. For lengths {1,1} that is 2 << 15; all-zero
    // lengths give 0 and fail.
    uint32_t perLength[kMaxCodeLength + 1] = {};
    for (int i = 0; i < count; ++i) {
      if (length[i] > kMaxCodeLength) return false;
      ++perLength[length[i]];
    }
    uint32_t start[kMaxCodeLength + 2];
    start[1] = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) start[l + 1] = start[l] + (perLength[l] << (16 - l));
    if (start[kMaxCodeLength + 1] != 0x10000) return false;

    // Short codes index the table directly and fill weight[l] slots. Long codes keep 16-bit codes,
    // and weight[l] is their step in that space.
    const int shift = 16 - tableBits;
    const uint32_t tableSize = 1u << tableBits;
    uint32_t weight[kMaxCodeLength + 1];
    for (int l = 1; l <= tableBits; ++l) {
      start[l] >>= shift;
      weight[l] = 1u << (tableBits - l);
    }
    for (int l = tableBits + 1; l <= kMaxCodeLength; ++l) weight[l] = 1u << (16 - l);

    // Slots from firstLong onward hold the roots of trees for longer codes; they are zeroed so
    // that 0 means no node yet (node numbers start at count, which is above 0).
    const uint32_t firstLong = start[tableBits + 1] >> shift;
    std::fill(table + firstLong, table + tableSize, 0);

    int nextNode = count;
    // The first code bit below the table index (bit 3 for a 12-bit table); each level shifts the
    // code so this bit selects the next branch.
    const uint32_t mask = 1u << (15 - tableBits);
    for (int symbol = 0; symbol < count; ++symbol) {
      const int l = length[symbol];
      if (l == 0) continue;
      uint32_t code = start[l];
      const uint32_t next = code + weight[l];
      if (l <= tableBits) {
        if (next > tableSize) return false;
        std::fill(table + code, table + next, static_cast<uint16_t>(symbol));
      } else {
        uint16_t* slot = &table[code >> shift];
        for (int depth = l - tableBits; depth > 0; --depth) {
          if (*slot == 0) {
            if (nextNode >= 2 * count - 1) return false;
            left[nextNode] = right[nextNode] = 0;
            *slot = static_cast<uint16_t>(nextNode++);
          } else if (*slot < count) {
            return false;  // a shorter code already took this prefix
          }
          slot = (code & mask) ? &right[*slot] : &left[*slot];
          code <<= 1;
        }
        *slot = static_cast<uint16_t>(symbol);
      }
      // Codes of equal length go to symbols in increasing order.
      start[l] = next;
    }
    return true;
  }
};

ArjDecoder::ArjDecoder(int method, uint64_t originalSize)
    : method_(method),
      originalSize_(originalSize),
      window_(new uint8_t[kWindow]()),
      tables_(std::make_unique<Tables>()) {
  // An unknown method or an empty entry fixes the result at once, so Run returns it without
  // reading input.
  if (!SupportsMethod(method)) final_ = Status::BadData;
  if (originalSize == 0 && final_ != Status::BadData) final_ = Status::Done;
}

ArjDecoder::~ArjDecoder() = default;

// Valid only until the next Run, which may wrap pos_ back to 0.
std::span<const uint8_t> ArjDecoder::output() const {
  return {window_.get() + outStart_, pos_ - outStart_};
}

ArjDecoder::Status ArjDecoder::Run(std::span<const uint8_t> input, bool inputEnds,
                                   size_t* consumed) {
  in_ = input.data();
  inEnd_ = input.data() + input.size();
  inputEnds_ = inputEnds;
  // A full window from the previous call restarts at 0, overwriting bytes the caller has already
  // taken.
  if (pos_ == kWindow) pos_ = 0;
  outStart_ = pos_;

  // Done and BadData are latched in final_ and returned by every later call; Output and NeedInput
  // let decoding resume.
  Status status = final_;
  if (status == Status::NeedInput) {
    status = method_ == 4 ? RunFixed() : RunHuffman();
    if (status == Status::Done || status == Status::BadData) final_ = status;
  }
  *consumed = static_cast<size_t>(in_ - input.data());
  return status;
}

inline void ArjDecoder::Refill() {
  // Above 56 bits fewer than 8 are free, so no whole byte fits.
  if (bits_ > 56) return;
  if (inEnd_ - in_ >= 8) {
    uint64_t word;
    std::memcpy(&word, in_, 8);
    word = __builtin_bswap64(word);
    // Bits past the whole bytes taken are ORed in again, unchanged, by the next refill.
    acc_ |= word >> bits_;
    // Whole bytes that fit below bit 63: with bits_ = 10, take = 6 and bits_ becomes 58.
    const int take = (63 - bits_) >> 3;
    in_ += take;
    bits_ += take * 8;
    return;
  }
  while (bits_ <= 56) {
    uint8_t byte = 0;
    if (in_ < inEnd_) {
      byte = *in_++;
    } else if (inputEnds_) {
      ++paddingBytes_;
    } else {
      return;  // only at a pause; the margin keeps every step inside the input
    }
    acc_ |= static_cast<uint64_t>(byte) << (56 - bits_);
    bits_ += 8;
  }
}

inline uint32_t ArjDecoder::Peek16() {
  Refill();
  return static_cast<uint32_t>(acc_ >> 48);
}

inline void ArjDecoder::Skip(int n) {
  acc_ <<= n;
  bits_ -= n;
}

inline uint32_t ArjDecoder::Get(int n) {
  // A shift by 64 is undefined, so zero-width reads return early.
  if (n == 0) return 0;
  Refill();
  const auto value = static_cast<uint32_t>(acc_ >> (64 - n));
  Skip(n);
  return value;
}

// Before every symbol: finishes the match in progress, then stops for a full
// window, the end of the entry, damage, or too little input for one more step.
inline bool ArjDecoder::ReadyForSymbol(Status* status) {
  // The pending match is finished first, since its bytes are already counted in produced_.
  if (pendingLength_ > 0) CopyPending();
  if (pos_ == kWindow) {
    *status = Status::Output;
    return false;
  }
  if (produced_ == originalSize_) {
    *status = Status::Done;
    return false;
  }
  // Padding bits still unread sit in bits_; those beyond it have been consumed. For 3 padding
  // bytes and bits_ = 4, 20 bits were consumed, which is more than the 16 allowed.
  if (paddingBytes_ != 0 &&
      paddingBytes_ * 8 > static_cast<uint64_t>(bits_) + kPaddingSlackBits) {
    *status = Status::BadData;
    return false;
  }
  if (!inputEnds_ && inEnd_ - in_ < static_cast<ptrdiff_t>(kInputMargin)) {
    *status = Status::NeedInput;
    return false;
  }
  return true;
}

inline void ArjDecoder::PutLiteral(uint8_t byte) {
  window_[pos_++] = byte;
  ++produced_;
}

inline bool ArjDecoder::StartMatch(uint32_t length, uint32_t distance) {
  // The stored distance is one less than the real one: the source is pos_ - distance - 1, wrapping
  // into the window's end. With pos_ = 5 and distance 10 it starts at kWindow - 6. Before the
  // first wrap this reads the zero-filled window.
  if (distance >= kWindow) return false;
  // produced_ is charged up front, so a match can never carry output past originalSize_.
  if (length > originalSize_ - produced_) return false;
  produced_ += length;
  pendingLength_ = length;
  pendingSource_ = pos_ >= distance + 1 ? pos_ - distance - 1 : pos_ + kWindow - distance - 1;
  return true;
}

// Copies the match in progress until it ends or the window fills.
inline void ArjDecoder::CopyPending() {
  uint8_t* window = window_.get();
  size_t src = pendingSource_;
  size_t dst = pos_;
  uint32_t left = pendingLength_;
  // Stops at a full window and leaves the rest pending; only the source wraps here.
  while (left > 0 && dst < kWindow) {
    // The stretch neither end wraps in. An overlapping copy repeats what it just
    // wrote, so it goes byte by byte.
    const size_t run = std::min<size_t>({left, kWindow - dst, kWindow - src});
    if (src + run <= dst || dst + run <= src) {
      std::memcpy(window + dst, window + src, run);
    } else {
      for (size_t k = 0; k < run; ++k) window[dst + k] = window[src + k];
    }
    dst += run;
    src += run;
    left -= static_cast<uint32_t>(run);
    if (src == kWindow) src = 0;
  }
  pos_ = dst;
  pendingSource_ = src;
  pendingLength_ = left;
}

// --- Methods 1-3 -------------------------------------------------------------------

ArjDecoder::Status ArjDecoder::RunHuffman() {
  for (;;) {
    Status status;
    if (!ReadyForSymbol(&status)) return status;

    // Each block gives a 16-bit symbol count and then fresh code tables.
    if (blockLeft_ == 0) {
      blockLeft_ = static_cast<uint16_t>(Get(16));
      if (!ReadBlockTables()) return Status::BadData;
    }
    const Stretch stretch = RunHuffmanStretch();
    if (stretch == Stretch::Bad) return Status::BadData;
    // After a fast stretch the loop goes back, so the stop checks run again before the slow single
    // symbol.
    if (stretch == Stretch::Some) continue;
    --blockLeft_;
    const int c = DecodeChar();
    if (c < 0) return Status::BadData;
    if (c < 256) {
      PutLiteral(static_cast<uint8_t>(c));
      continue;
    }
    // Char codes 256..509 give match lengths 3..256.
    const uint32_t length = static_cast<uint32_t>(c) - (256 - kThreshold);
    const int p = DecodeShort(kPositionCodes);
    if (p < 0) return Status::BadData;
    // Position code p carries p - 1 extra bits: for p = 5 and extra bits 0011 the distance is 16 +
    // 3 = 19, meaning 20 bytes back.
    const uint32_t distance = p == 0 ? 0 : (1u << (p - 1)) + Get(p - 1);
    if (!StartMatch(length, distance)) return Status::BadData;
  }
}

// The bulk of methods 1-3: symbols for as long as no stop can come near (a full
// window, the end of the entry, of the block or of the input at hand), so none
// needs checking per symbol. The state lives in locals, which stores into the
// window cannot alias. Bits per symbol: at most 16 + 16 + 15, within one refill.
ArjDecoder::Stretch ArjDecoder::RunHuffmanStretch() {
  // With input still to come, kInputMargin bytes stay unread for the slow path. At the real end, 8
  // bytes remain so the word load below stays inside the input.
  const size_t inputKept = inputEnds_ ? sizeof(uint64_t) : kInputMargin;
  if (static_cast<size_t>(inEnd_ - in_) < inputKept) return Stretch::None;
  const uint8_t* const inStop = inEnd_ - inputKept;
  const Tables& t = *tables_;
  uint8_t* const window = window_.get();
  const uint8_t* in = in_;
  uint64_t acc = acc_;
  int bits = bits_;
  size_t pos = pos_;
  uint32_t blockLeft = blockLeft_;
  uint64_t left = originalSize_ - produced_;
  Stretch result = Stretch::None;

  // Each condition leaves room for a longest match, so literals and copies need no window or size
  // check.
  while (blockLeft > 0 && pos <= kWindow - kMaxMatch && left >= kMaxMatch && in <= inStop) {
    if (bits <= 56) {  // the slow refill may leave 64
      uint64_t word;
      std::memcpy(&word, in, sizeof word);
      acc |= __builtin_bswap64(word) >> bits;
      const int take = (63 - bits) >> 3;
      in += take;
      bits += take * 8;
    }

    uint32_t peek = static_cast<uint32_t>(acc >> 48);
    int c = t.charTable[peek >> (16 - kCharTableBits)];
    for (uint32_t bit = 1u << (15 - kCharTableBits); c >= kCharCodes; bit >>= 1) {
      // Reaching bit 0 means a path longer than 16 bits, which a table built by Build does not
      // hold.
      if (bit == 0) return Stretch::Bad;
      c = (peek & bit) ? t.right[c] : t.left[c];
    }
    acc <<= t.charLength[c];
    bits -= t.charLength[c];
    --blockLeft;
    result = Stretch::Some;
    if (c < 256) {
      window[pos++] = static_cast<uint8_t>(c);
      --left;
      continue;
    }
    const uint32_t length = static_cast<uint32_t>(c) - (256 - kThreshold);
    peek = static_cast<uint32_t>(acc >> 48);
    int p = t.shortTable[peek >> (16 - kShortTableBits)];
    for (uint32_t bit = 1u << (15 - kShortTableBits); p >= kPositionCodes; bit >>= 1) {
      if (bit == 0 || p >= kTreeNodes) return Stretch::Bad;
      p = (peek & bit) ? t.right[p] : t.left[p];
    }
    acc <<= t.shortLength[p];
    bits -= t.shortLength[p];
    uint32_t distance = 0;
    if (p > 0) {
      const int extra = p - 1;
      // Shifted twice so that no extra bits is no shift by 64.
      distance = (1u << extra) + static_cast<uint32_t>((acc >> 1) >> (63 - extra));
      acc <<= extra;
      bits -= extra;
    }
    if (distance >= kWindow) return Stretch::Bad;
    left -= length;
    // The source lies wholly before pos, so no wrap occurs; the other branch copies byte by byte
    // across the window's end.
    if (pos > distance) {
      uint8_t* out = window + pos;
      const uint8_t* from = out - distance - 1;
      uint32_t k = 0;
      // Eight bytes at a time when each chunk reads only bytes written before it.
      if (distance >= 7)
        for (; k + 8 <= length; k += 8) std::memcpy(out + k, from + k, 8);
      for (; k < length; ++k) out[k] = from[k];
      pos += length;
    } else {
      size_t from = pos + kWindow - distance - 1;
      for (uint32_t k = 0; k < length; ++k) {
        window[pos++] = window[from++];
        if (from == kWindow) from = 0;
      }
    }
  }
  // The locals go back to the members, so the slow path continues exactly where this loop stopped.
  produced_ = originalSize_ - left;
  in_ = in;
  acc_ = acc;
  bits_ = bits;
  pos_ = pos;
  blockLeft_ = static_cast<uint16_t>(blockLeft);
  return result;
}

bool ArjDecoder::ReadBlockTables() {
  // The order matters: char lengths are decoded with the pre-tree, and the position lengths then
  // replace it in the same short table.
  return ReadShortLengths(kPreTreeCodes, 5, 3) && ReadCharLengths() &&
         ReadShortLengths(kPositionCodes, 5, -1);
}

bool ArjDecoder::ReadShortLengths(int count, int countBits, int special) {
  Tables& t = *tables_;
  const int k = static_cast<int>(Get(countBits));
  // A single-symbol code: every table slot holds that symbol and its length is 0, so decoding it
  // consumes no bits.
  if (k == 0) {
    const uint32_t only = Get(countBits);
    if (only >= static_cast<uint32_t>(count)) return false;
    std::fill(t.shortLength, t.shortLength + kPreTreeCodes, 0);
    std::fill(std::begin(t.shortTable), std::end(t.shortTable), static_cast<uint16_t>(only));
    return true;
  }
  if (k > count) return false;
  int i = 0;
  while (i < k) {
    const uint32_t peek = Peek16();
    // Three bits give lengths 0..6; 7 adds one per following 1 bit. Bits 111 10 give 8, and
    // Skip(5) eats the three bits, the one and the ending zero.
    uint32_t length = peek >> 13;
    if (length == 7) {
      for (uint32_t bit = 1u << 12; (peek & bit) != 0; bit >>= 1) ++length;
      if (length > kMaxCodeLength) return false;
    }
    Skip(length < 7 ? 3 : static_cast<int>(length) - 3);
    t.shortLength[i++] = static_cast<uint8_t>(length);
    // Only the pre-tree passes a special index: after its third length, two bits give a run of
    // 0..3 zero lengths.
    if (i == special) {
      const int zeros = static_cast<int>(Get(2));
      if (i + zeros > count) return false;
      for (int z = 0; z < zeros; ++z) t.shortLength[i++] = 0;
    }
  }
  std::fill(t.shortLength + i, t.shortLength + kPreTreeCodes, 0);
  return t.Build(count, t.shortLength, kShortTableBits, t.shortTable);
}

bool ArjDecoder::ReadCharLengths() {
  Tables& t = *tables_;
  const int k = static_cast<int>(Get(9));
  if (k == 0) {
    const uint32_t only = Get(9);
    if (only >= static_cast<uint32_t>(kCharCodes)) return false;
    std::fill(std::begin(t.charLength), std::end(t.charLength), 0);
    std::fill(std::begin(t.charTable), std::end(t.charTable), static_cast<uint16_t>(only));
    return true;
  }
  if (k > kCharCodes) return false;
  int i = 0;
  while (i < k) {
    const int c = DecodeShort(kPreTreeCodes);
    if (c < 0) return false;
    // Pre-tree symbol c above 2 is length c - 2. Symbol 0 is one zero length, 1 is 3..18 zeros (4
    // bits + 3) and 2 is 20..531 zeros (9 bits + 20); for example, 1 followed by 0101 gives 8
    // zeros.
    if (c > 2) {
      t.charLength[i++] = static_cast<uint8_t>(c - 2);
      continue;
    }
    const int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(Get(4)) + 3 : static_cast<int>(Get(9)) + 20;
    if (i + zeros > kCharCodes) return false;
    std::fill(t.charLength + i, t.charLength + i + zeros, 0);
    i += zeros;
  }
  std::fill(t.charLength + i, t.charLength + kCharCodes, 0);
  return t.Build(kCharCodes, t.charLength, kCharTableBits, t.charTable);
}

inline int ArjDecoder::DecodeChar() {
  const Tables& t = *tables_;
  const uint32_t peek = Peek16();
  int s = t.charTable[peek >> (16 - kCharTableBits)];
  for (uint32_t bit = 1u << (15 - kCharTableBits); s >= kCharCodes; bit >>= 1) {
    if (bit == 0) return -1;
    s = (peek & bit) ? t.right[s] : t.left[s];
  }
  Skip(t.charLength[s]);
  return s;
}

inline int ArjDecoder::DecodeShort(int count) {
  const Tables& t = *tables_;
  const uint32_t peek = Peek16();
  int s = t.shortTable[peek >> (16 - kShortTableBits)];
  for (uint32_t bit = 1u << (15 - kShortTableBits); s >= count; bit >>= 1) {
    // The extra node bound catches a short table whose nodes were built for another count.
    if (bit == 0 || s >= kTreeNodes) return -1;
    s = (peek & bit) ? t.right[s] : t.left[s];
  }
  Skip(t.shortLength[s]);
  return s;
}

// --- Method 4 ----------------------------------------------------------------------

// Counts leading 1 bits, at most maxOnes, eating the 0 that ends a shorter run.
inline uint32_t ArjDecoder::ReadUnaryWidth(int maxOnes) {
  const uint32_t peek = Peek16();
  int ones = 0;
  while (ones < maxOnes && (peek & (0x8000u >> ones)) != 0) ++ones;
  // Bits 110 give 2 and skip 3; a full run of maxOnes ones has no terminator to skip.
  Skip(ones < maxOnes ? ones + 1 : ones);
  return static_cast<uint32_t>(ones);
}

ArjDecoder::Status ArjDecoder::RunFixed() {
  for (;;) {
    Status status;
    if (!ReadyForSymbol(&status)) return status;

    const uint32_t lengthWidth = ReadUnaryWidth(7);
    // A width w code is 2^w - 1 plus w bits. Width 2 with bits 01 gives 4, which is a match of
    // length 6, while code 0 is a literal in the next 8 bits.
    const uint32_t code = ((1u << lengthWidth) - 1) + Get(static_cast<int>(lengthWidth));
    if (code == 0) {
      PutLiteral(static_cast<uint8_t>(Get(8)));
      continue;
    }
    const uint32_t distanceWidth = ReadUnaryWidth(4);
    // Distance width d selects a range of 512 * (2^d - 1) plus 9 + d bits; width 1 covers
    // 512..1535, and StartMatch rejects distances beyond the window.
    const uint32_t distance =
        512 * ((1u << distanceWidth) - 1) + Get(9 + static_cast<int>(distanceWidth));
    if (!StartMatch(code + kThreshold - 1, distance)) return Status::BadData;
  }
}
