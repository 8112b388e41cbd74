/*
 * Decodes one LZX reset interval at a time into a caller's buffer, through a power-of-two sliding
 * window. DecodeInterval resets the stream state, wraps the input in a BitReader and loops over 32
 * KiB frames. DecodeFrame reads block headers, building trees through ReadLengths and
 * HuffmanTable::Build, then fills the window with DecodeCompressedRun or CopyStoredRun. Each
 * finished frame is copied out and passed through TranslateE8. The window, the three repeated
 * offsets, the previous tree lengths and the E8 state are shared by all blocks and frames of one
 * interval. Init must succeed first; otherwise DecodeInterval returns kBadData.
 */
#include "LzxDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "LittleEndian.h"

namespace {

// Longest code Build accepts, and the number of bits Decode peeks for every symbol.
constexpr unsigned kMaxCodeBits = 16;
constexpr unsigned kPositionSlots = 51;
// Marks a direct entry or tree child with no code yet; it also caps node numbers, so a node can
// never be mistaken for it.
constexpr uint16_t kUnused = 0xFFFF;

// Built at compile time: slots 0 to 3 take 0 extra bits, slots 4 and 5 take 1, slots 6 and 7 take
// 2, and so on up to 17. positionBase sums the ranges before each slot: 0, 1, 2, 3, 4, 6, 8, 12,
// 16 and so on.
struct SlotTables {
  std::array<uint8_t, kPositionSlots + 1> extraBits{};
  std::array<uint32_t, kPositionSlots> positionBase{};
  constexpr SlotTables() {
    for (unsigned slot = 0; slot < extraBits.size(); ++slot) {
      const unsigned pair = slot / 2;
      // Two slots share each count, one less than the pair number: slot 9 is in pair 4 and gets 3
      // bits. From slot 36 on, the cap of 17 holds.
      extraBits[slot] = static_cast<uint8_t>(std::min(pair == 0 ? 0u : pair - 1, 17u));
    }
    for (unsigned slot = 1; slot < positionBase.size(); ++slot)
      positionBase[slot] = positionBase[slot - 1] + (1u << extraBits[slot - 1]);
  }
};
constexpr SlotTables kSlots;

}  // namespace

// Bits are read most significant first from 16-bit little-endian words. Past the
// input's end zeros are fed so a lookahead never fails; consuming them is an
// overrun the frame loop reports as bad data.
class LzxDecoder::BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  // Makes at least n bits (n <= 32) available, topping the buffer up to 48 or more.
  void Need(unsigned n) {
    if (bits_ >= n) return;
    // Each pass adds one word just below the bits still held, so bits_ ends between 49 and 64.
    // Starting from 48, the shift is 0 and the word fills the low 16 bits.
    while (bits_ <= 48) {
      uint32_t word = 0;
      if (pos_ + 1 < data_.size()) {
        word = GetLe16(data_.data() + pos_);
      } else if (pos_ < data_.size()) {
        word = data_[pos_];
      }
      // pos_ keeps advancing past the end, so Overrun can tell how far zeros were consumed.
      pos_ += 2;
      buffer_ |= static_cast<uint64_t>(word) << (48 - bits_);
      bits_ += 16;
    }
  }
  // A shift of a 64-bit value by 64 is undefined, so n of 0 is answered directly; Skip guards n of
  // 64 or more the same way.
  uint32_t Peek(unsigned n) const { return n == 0 ? 0 : static_cast<uint32_t>(buffer_ >> (64 - n)); }
  void Skip(unsigned n) {
    buffer_ = n >= 64 ? 0 : buffer_ << n;
    bits_ -= n;
  }
  uint32_t Read(unsigned n) {
    Need(n);
    const uint32_t value = Peek(n);
    Skip(n);
    return value;
  }

  // Bits consumed are the bits loaded minus the bits still buffered. With 3 input bytes, reading
  // 20 bits is fine and reading 30 is an overrun.
  bool Overrun() const { return pos_ * 8 - bits_ > data_.size() * 8; }

  // The end of a frame: the stream continues at the next 16-bit boundary.
  void AlignFrame() { Skip(bits_ % 16); }

  // An uncompressed block's data follows 1 to 16 bits of padding that reach a
  // 16-bit boundary; from there the input is read as bytes.
  void EnterByteMode() {
    const size_t consumed = pos_ * 8 - bits_;
    // This always moves to a later word: after 35 bits pos_ becomes 6, and after exactly 32 bits
    // it also becomes 6, giving a full 16 bits of padding.
    pos_ = (consumed / 16 + 1) * 2;
    // Dropping the buffer makes the next bit read load fresh words from pos_, after the stored
    // bytes.
    buffer_ = 0;
    bits_ = 0;
  }
  bool TakeBytes(uint8_t* out, size_t n) {
    // pos_ is checked first so the subtraction cannot wrap. A failed take copies nothing and
    // leaves pos_ unchanged.
    if (pos_ > data_.size() || data_.size() - pos_ < n) return false;
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  void SkipByte() { ++pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  uint64_t buffer_ = 0;
  unsigned bits_ = 0;
};

void LzxDecoder::HuffmanTable::Setup(unsigned tableBits, unsigned maxSymbols) {
  bits = tableBits;
  symbols = 0;
  empty = true;
  // Direct entries, then two entries per tree node; a code of up to 16 bits adds
  // at most one node per symbol and bit beyond the direct part.
  entries.assign((1u << tableBits) + 2 * (maxSymbols + (1u << (tableBits - 1)) + maxSymbols), 0);
}

// Canonical Huffman codes: shorter codes fill the direct part in symbol order;
// codes longer than `bits` hang below their direct entry as a binary tree.
bool LzxDecoder::HuffmanTable::Build(const uint8_t* lengths, unsigned count) {
  symbols = count;
  // Decode needs each symbol's length to skip only that many bits on a direct hit.
  codeLengths.assign(lengths, lengths + count);
  // An all-zero set is accepted but marked empty, so Decode returns -1 for it.
  empty = std::all_of(lengths, lengths + count, [](uint8_t l) { return l == 0; });
  if (empty) return true;

  // Symbols grouped by code length, each group in symbol order.
  uint16_t byLength[kMaxCodeBits + 2] = {};
  for (unsigned sym = 0; sym < count; ++sym) {
    if (lengths[sym] > kMaxCodeBits) return false;
    // Counts are stored one slot up. After the prefix sum, byLength[len] is the index where the
    // group of codes of length len starts. For lengths {2,1,2,0}, the starts are 0, 1 and 2, and
    // the end is 4.
    ++byLength[lengths[sym] + 1];
  }
  for (unsigned len = 1; len <= kMaxCodeBits + 1; ++len) byLength[len] += byLength[len - 1];
  sorted.resize(count);
  uint16_t next[kMaxCodeBits + 1];
  std::copy(byLength, byLength + kMaxCodeBits + 1, next);
  // A stable counting sort: within each length, symbols stay in ascending order, as canonical
  // codes require.
  for (unsigned sym = 0; sym < count; ++sym) sorted[next[lengths[sym]]++] = static_cast<uint16_t>(sym);

  const uint32_t directSize = 1u << bits;
  uint32_t pos = 0;
  for (unsigned len = 1; len <= bits; ++len) {
    // A code of length len covers 2^(bits-len) direct entries. With bits 6, a 1-bit code fills 32
    // and a 2-bit code fills 16.
    const uint32_t fill = 1u << (bits - len);
    for (unsigned i = byLength[len]; i < byLength[len + 1]; ++i) {
      const unsigned sym = sorted[i];
      // Over-subscribed lengths would overrun the direct part.
      if (pos + fill > directSize) return false;
      std::fill_n(entries.begin() + pos, fill, static_cast<uint16_t>(sym));
      pos += fill;
    }
  }
  // The short codes alone fill the code space exactly, so no tree is needed.
  if (pos == directSize) return true;
  std::fill(entries.begin() + pos, entries.begin() + directSize, kUnused);

  // Node numbers start at or above count so Decode can tell them from symbols. They also start at
  // or above directSize/2, so a node's children at 2n and 2n+1 lie past the direct part.
  uint32_t nextNode = std::max<uint32_t>(count, directSize / 2);
  // The code position is scaled by 2^16 so fractions of a direct entry can be counted. With bits
  // 12, a 14-bit code advances by 2^14, a quarter of one entry.
  uint64_t wide = static_cast<uint64_t>(pos) << 16;
  const uint64_t wideEnd = static_cast<uint64_t>(directSize) << 16;
  for (unsigned len = bits + 1; len <= kMaxCodeBits; ++len) {
    const uint64_t step = 1ull << (16 - (len - bits));
    for (unsigned i = byLength[len]; i < byLength[len + 1]; ++i) {
      const unsigned sym = sorted[i];
      if (wide >= wideEnd) return false;
      // The code's first `bits` bits pick the direct entry that its subtree hangs below.
      size_t leaf = static_cast<size_t>(wide >> 16);
      for (unsigned depth = 0; depth < len - bits; ++depth) {
        if (entries[leaf] == kUnused) {
          const size_t node = static_cast<size_t>(nextNode) * 2;
          if (node + 1 >= entries.size() || nextNode >= kUnused) return false;
          entries[node] = entries[node + 1] = kUnused;
          entries[leaf] = static_cast<uint16_t>(nextNode++);
        }
        // An entry below count is a symbol, so a shorter code already ends here.
        if (entries[leaf] < count) return false;  // a shorter code is a prefix
        // The next code bit comes from the fraction part of wide, most significant first.
        leaf = static_cast<size_t>(entries[leaf]) * 2 + ((wide >> (15 - depth)) & 1);
        if (leaf >= entries.size()) return false;
      }
      entries[leaf] = static_cast<uint16_t>(sym);
      wide += step;
    }
  }
  // A non-empty set passes only if its codes fill the code space exactly; both under- and
  // over-full sets fail.
  return wide == wideEnd;
}

int LzxDecoder::HuffmanTable::Decode(BitReader& in) const {
  if (empty) return -1;
  // Past the input's end, zeros are fed, so this lookahead succeeds near the end of the stream.
  in.Need(kMaxCodeBits);
  const uint32_t peek = in.Peek(kMaxCodeBits);
  unsigned sym = entries[peek >> (kMaxCodeBits - bits)];
  if (sym < symbols) {
    // Only the symbol's own code length is consumed, not the whole table width.
    in.Skip(codeLengths[sym]);
    return static_cast<int>(sym);
  }
  unsigned depth = bits;
  while (sym >= symbols) {
    if (sym == kUnused || depth >= kMaxCodeBits) return -1;
    // Each step down the tree takes the next peeked bit, below the `bits` used for the direct
    // index.
    const size_t index = static_cast<size_t>(sym) * 2 + ((peek >> (kMaxCodeBits - 1 - depth)) & 1);
    if (index >= entries.size()) return -1;
    sym = entries[index];
    ++depth;
  }
  // depth now equals the full code length.
  in.Skip(depth);
  return static_cast<int>(sym);
}

int LzxDecoder::Init(unsigned windowBits) {
  if (windowBits < 15 || windowBits > 21) return kBadWindow;
  const size_t size = size_t{1} << windowBits;
  try {
    // The window only grows; a larger earlier buffer is kept, and windowSize_ limits its use.
    if (window_.size() < size) window_.resize(size);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  windowSize_ = size;
  // Nothing of an earlier archive may show through a damaged stream.
  std::fill(window_.begin(), window_.end(), 0);
  // For example, 15 bits gives 30 slots and 496 main symbols, and 21 bits gives 50 slots and 656
  // main symbols.
  const unsigned slots = windowBits == 20 ? 42 : windowBits == 21 ? 50 : 2 * windowBits;
  mainSymbols_ = 256 + 8 * slots;
  // Tables are sized for the largest window, so a later Init with more bits needs no regrowth
  // here.
  main_.Setup(kMainTableBits, kMaxMainSymbols);
  length_.Setup(kLengthTableBits, kLengthSymbols);
  aligned_.Setup(kAlignedTableBits, kAlignedSymbols);
  pre_.Setup(kPreTableBits, kPreSymbols);
  ResetState(0);
  return kOk;
}

void LzxDecoder::ResetState(uint64_t outputPosition) {
  r0_ = r1_ = r2_ = 1;
  headerRead_ = false;
  blockType_ = 0;
  blockLength_ = blockRemaining_ = 0;
  intelFileSize_ = 0;
  intelStarted_ = false;
  outputPos_ = outputPosition;
  carry_ = 0;
  // Counting frames from the stream start keeps the 32768-frame limit of the E8 translation right
  // for later intervals. Position 65536 gives frames_ 2.
  frames_ = outputPosition / kFrameSize;
  windowPos_ = windowSize_ == 0 ? 0 : outputPosition % windowSize_;
  // Tree lengths are coded as differences, so the first block of an interval is read against all
  // zeros.
  std::memset(mainLengths_, 0, sizeof mainLengths_);
  std::memset(lengthLengths_, 0, sizeof lengthLengths_);
  main_.empty = length_.empty = aligned_.empty = true;
}

int LzxDecoder::DecodeInterval(std::span<const uint8_t> input, std::span<uint8_t> output,
                               uint64_t outputPosition) {
  // A zero window size means Init has not succeeded.
  if (windowSize_ == 0 || outputPosition % kFrameSize != 0) return kBadData;
  ResetState(outputPosition);
  BitReader in(input);
  size_t done = 0;
  while (done < output.size()) {
    // Only the last frame may be shorter than 32 KiB.
    const size_t frameSize = std::min(kFrameSize, output.size() - done);
    const size_t frameStart = outputPos_ % windowSize_;
    const int rc = DecodeFrame(in, frameSize);
    if (rc != kOk) return rc;
    // The part up to the window's end is copied first, then any rest from the window's start.
    const size_t first = std::min(frameSize, windowSize_ - frameStart);
    std::memcpy(output.data() + done, window_.data() + frameStart, first);
    std::memcpy(output.data() + done + first, window_.data(), frameSize - first);
    // Only the copy in the output is translated; the window keeps decoded bytes for later matches.
    TranslateE8(output.subspan(done, frameSize));
    done += frameSize;
    outputPos_ += frameSize;
    ++frames_;
  }
  return kOk;
}

int LzxDecoder::DecodeFrame(BitReader& in, size_t frameSize) {
  if (!headerRead_) {
    // The stream header is read once per interval: a flag bit, then the 32-bit E8 file size as two
    // 16-bit reads.
    if (in.Read(1) != 0) {
      const uint32_t high = in.Read(16);
      intelFileSize_ = (high << 16) | in.Read(16);
    }
    headerRead_ = true;
  }
  // A match at the end of the previous frame may have written into this one.
  size_t produced = carry_;
  while (produced < frameSize) {
    if (blockRemaining_ == 0) {
      const int rc = ReadBlockHeader(in);
      if (rc != kOk) return rc;
    }
    const size_t want = std::min(blockRemaining_, frameSize - produced);
    size_t made = 0;
    // Block type 3 is read as bytes; types 1 and 2 are Huffman coded, and 2 adds aligned offset
    // bits.
    const int rc = blockType_ == 3 ? CopyStoredRun(in, want, made)
                                   : DecodeCompressedRun(in, want, blockType_ == 2, made);
    if (rc != kOk || in.Overrun()) return kBadData;
    blockRemaining_ -= made;
    produced += made;
  }
  // A match may overshoot the frame. Those bytes are already in the window and count toward the
  // next frame: 32771 produced in a 32768 frame leaves a carry of 3.
  carry_ = produced - frameSize;
  in.AlignFrame();
  return in.Overrun() ? kBadData : kOk;
}

int LzxDecoder::ReadBlockHeader(BitReader& in) {
  // An uncompressed block of odd length is followed by one padding byte.
  if (blockType_ == 3 && (blockLength_ & 1)) in.SkipByte();
  blockType_ = static_cast<int>(in.Read(3));
  const uint32_t high = in.Read(16);
  // A 24-bit block length: 16 high bits, then 8 low bits.
  blockLength_ = blockRemaining_ = (high << 8) | in.Read(8);
  switch (blockType_) {
    case 2: {
      uint8_t lengths[kAlignedSymbols];
      // Aligned blocks carry eight 3-bit lengths and then the same trees as verbatim blocks.
      for (auto& l : lengths) l = static_cast<uint8_t>(in.Read(3));
      if (!aligned_.Build(lengths, kAlignedSymbols)) return kBadData;
      [[fallthrough]];
    }
    case 1:
      // Literals and match symbols are read as two runs, each with its own pre-tree. A block whose
      // main tree is empty could decode nothing.
      if (!ReadLengths(in, mainLengths_, 0, 256) ||
          !ReadLengths(in, mainLengths_, 256, mainSymbols_) ||
          !main_.Build(mainLengths_, mainSymbols_) || main_.empty)
        return kBadData;
      // Once any main tree gives byte 0xE8 a code, translation stays on for the rest of the
      // interval.
      if (mainLengths_[0xE8] != 0) intelStarted_ = true;
      // The length tree may be empty; Decode then fails only if a match needs it.
      if (!ReadLengths(in, lengthLengths_, 0, kLengthSymbols) ||
          !length_.Build(lengthLengths_, kLengthSymbols))
        return kBadData;
      break;
    case 3: {
      intelStarted_ = true;
      in.EnterByteMode();
      uint8_t stored[12];
      if (!in.TakeBytes(stored, sizeof stored)) return kBadData;
      // The stored repeated offsets replace r0 to r2 for later blocks.
      r0_ = GetLe32(stored);
      r1_ = GetLe32(stored + 4);
      r2_ = GetLe32(stored + 8);
      break;
    }
    default:
      return kBadData;
  }
  if (blockLength_ == 0) return kBadData;  // no progress
  return in.Overrun() ? kBadData : kOk;
}

// Code lengths come as differences from the previous block's, coded with a
// small pre-tree; 17 to 19 are runs.
bool LzxDecoder::ReadLengths(BitReader& in, uint8_t* lengths, unsigned first, unsigned last) {
  uint8_t preLengths[kPreSymbols];
  // Twenty 4-bit pre-tree lengths start each run of lengths.
  for (auto& l : preLengths) l = static_cast<uint8_t>(in.Read(4));
  if (!pre_.Build(preLengths, kPreSymbols)) return false;
  unsigned x = first;
  while (x < last) {
    const int z = pre_.Decode(in);
    if (z < 0) return false;
    unsigned run = 1;
    uint8_t value = 0;
    // 17 writes 4 to 19 zeros and 18 writes 20 to 51 zeros. 19 writes 4 or 5 copies of one
    // delta-coded value.
    if (z == 17) {
      run = 4 + in.Read(4);
    } else if (z == 18) {
      run = 20 + in.Read(5);
    } else if (z == 19) {
      run = 4 + in.Read(1);
      const int delta = pre_.Decode(in);
      if (delta < 0 || delta > 16) return false;
      // Deltas count down modulo 17: an old length of 3 with delta 5 gives (3+17-5)%17 = 15. The
      // value is taken from the first position only.
      value = static_cast<uint8_t>((lengths[x] + 17 - delta) % 17);
    } else {
      value = static_cast<uint8_t>((lengths[x] + 17 - z) % 17);
    }
    // A run may not pass `last`, so the main tree's two halves stay apart.
    if (run > last - x) return false;
    std::fill_n(lengths + x, run, value);
    x += run;
    if (in.Overrun()) return false;
  }
  return true;
}

// Decodes symbols until at least `want` bytes are made; the last match may run
// on within its block (into the next frame, or past the end of the data).
int LzxDecoder::DecodeCompressedRun(BitReader& in, size_t want, bool aligned, size_t& made) {
  // The window size is a power of two, so masking wraps positions.
  const size_t mask = windowSize_ - 1;
  uint8_t* const window = window_.data();
  while (made < want) {
    const int sym = main_.Decode(in);
    if (sym < 0) return kBadData;
    if (sym < 256) {
      window[windowPos_] = static_cast<uint8_t>(sym);
      windowPos_ = (windowPos_ + 1) & mask;
      ++made;
      continue;
    }
    const unsigned element = static_cast<unsigned>(sym) - 256;
    // The low 3 bits give lengths 2 to 8. A header of 7 adds a length-tree symbol: 7, plus extra
    // 10, plus 2 gives 19.
    size_t matchLength = element & 7;
    if (matchLength == 7) {
      const int extra = length_.Decode(in);
      if (extra < 0) return kBadData;
      matchLength += static_cast<size_t>(extra);
    }
    matchLength += 2;

    const unsigned slot = element >> 3;
    uint32_t offset;
    if (slot == 0) {
      offset = r0_;
    } else if (slot == 1) {
      offset = r1_;
      // Slots 1 and 2 swap the used offset with r0, moving it to the front.
      r1_ = r0_;
      r0_ = offset;
    } else if (slot == 2) {
      offset = r2_;
      r2_ = r0_;
      r0_ = offset;
    } else {
      const unsigned extra = kSlots.extraBits[slot];
      // Slots 0 to 2 are repeats, hence the minus 2. Slot 3 gives offset 1, and slot 4 gives 2 or
      // 3 through its 1 extra bit.
      offset = kSlots.positionBase[slot] - 2;
      // In aligned blocks, slots with 3 or more extra bits take their lowest 3 bits from the
      // aligned tree and the rest verbatim.
      if (aligned && extra >= 3) {
        if (extra > 3) offset += in.Read(extra - 3) << 3;
        const int low = aligned_.Decode(in);
        if (low < 0) return kBadData;
        offset += static_cast<uint32_t>(low);
      } else {
        offset += in.Read(extra);
      }
      r2_ = r1_;
      r1_ = r0_;
      r0_ = offset;
    }

    // A match stays inside its block and reaches back at most one window.
    if (matchLength > blockRemaining_ - made || offset == 0 || offset > windowSize_)
      return kBadData;
    size_t src = (windowPos_ + windowSize_ - offset) & mask;
    size_t dest = windowPos_;
    const bool wraps = src + matchLength > windowSize_ || dest + matchLength > windowSize_;
    // memcpy is used only for disjoint ranges that do not wrap. An offset of 1 with length 5
    // overlaps, so the byte loop repeats one byte five times.
    if (!wraps && (src + matchLength <= dest || dest + matchLength <= src)) {
      std::memcpy(window + dest, window + src, matchLength);
    } else {
      // Overlapping runs repeat recent bytes; both ends wrap around the window.
      for (size_t i = 0; i < matchLength; ++i) {
        window[dest] = window[src];
        src = (src + 1) & mask;
        dest = (dest + 1) & mask;
      }
    }
    windowPos_ = (windowPos_ + matchLength) & mask;
    // made may pass want; DecodeFrame carries the excess into the next frame.
    made += matchLength;
  }
  return kOk;
}

int LzxDecoder::CopyStoredRun(BitReader& in, size_t want, size_t& made) {
  // The copy splits at the window's end. Stored runs never overshoot, so made is exactly want.
  const size_t first = std::min(want, windowSize_ - windowPos_);
  if (!in.TakeBytes(window_.data() + windowPos_, first) ||
      !in.TakeBytes(window_.data(), want - first))
    return kBadData;
  windowPos_ = (windowPos_ + want) & (windowSize_ - 1);
  made = want;
  return kOk;
}

// Calls (0xE8) were stored with absolute targets to compress better; turn them
// back into relative ones. Positions count from the stream's start.
void LzxDecoder::TranslateE8(std::span<uint8_t> frame) {
  // Translation stays off until enabled and with a zero file size; it stops after 32768 frames,
  // and frames of 10 bytes or fewer are left as they are.
  if (!intelStarted_ || intelFileSize_ == 0 || frames_ >= 32768 || frame.size() <= 10) return;
  const int64_t fileSize = intelFileSize_;
  // The last 10 bytes are not scanned, so every operand read lies inside the frame.
  const size_t end = frame.size() - 10;
  size_t i = 0;
  while (i < end) {
    if (frame[i] != 0xE8) {
      ++i;
      continue;
    }
    const int64_t current = static_cast<int64_t>(outputPos_ + i);
    const int64_t absolute = static_cast<int32_t>(GetLe32(&frame[i + 1]));
    // With current 100 and fileSize 1000, 150 becomes 50 and -30 becomes 970; values outside
    // [-current, fileSize) stay as they are.
    if (absolute >= -current && absolute < fileSize) {
      const int64_t relative = absolute < 0 ? absolute + fileSize : absolute - current;
      const auto value = static_cast<uint32_t>(relative);
      frame[i + 1] = static_cast<uint8_t>(value);
      frame[i + 2] = static_cast<uint8_t>(value >> 8);
      frame[i + 3] = static_cast<uint8_t>(value >> 16);
      frame[i + 4] = static_cast<uint8_t>(value >> 24);
    }
    // The opcode and its operand are passed over whether or not they changed.
    i += 5;
  }
}
