// Deflate64 ("enhanced deflate", method 9): deflate with a 64 KiB window, length
// code 285 taking 16 extra bits, and distance codes 30 and 31. The decoder keeps
// the input it was given and parses each block header and each symbol as a
// whole, backing out when the bits run short, so it resumes on the next call.
#include <array>
#include <cstring>
#include <vector>

#include "DeflateTables.h"
#include "ZipDecodingStream.h"
#include "ZipKit.h"

namespace {

constexpr size_t kDecoderWindow = 1 << 16;
// Decode stops taking new input once this many unread bytes are held; it then leaves the caller's
// pointer where it was, so the caller must offer those bytes again on a later call.
constexpr size_t kMaxBuffered = 256 * 1024;

// Deflate64's tables: its own last length code and all 32 distance codes.
constexpr const auto& kDecoderLengthBase = deflate_tables::kLength64Base;
constexpr const auto& kDecoderLengthExtra = deflate_tables::kLength64Extra;
constexpr const auto& kDecoderDistBase = deflate_tables::kDistanceBase;
constexpr const auto& kDecoderDistExtra = deflate_tables::kDistanceExtra;

// Canonical Huffman table. count[len] is the number of codes of each length. symbol lists the
// symbols sorted by code length, then by symbol value. Symbol walks both arrays in that order.
struct Huffman {
  std::array<uint16_t, 16> count{};
  std::array<uint16_t, 320> symbol{};
  // False when the lengths over-subscribe the code.
  bool Build(const uint8_t* lengths, int n) {
    count.fill(0);
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    // left is the number of codes still free at each length. For lengths {1,1,2}, left is 2-2=0
    // after length 1, then 0-1<0 at length 2, so Build fails. Codes with unused entries still
    // pass.
    int left = 1;
    for (int len = 1; len < 16; ++len) {
      left <<= 1;
      left -= count[len];
      if (left < 0) return false;
    }
    std::array<uint16_t, 16> offs{};
    // offs[len] is where the symbols of that length begin in symbol; length 0 marks an unused
    // symbol and is skipped.
    for (int len = 1; len < 15; ++len) offs[len + 1] = static_cast<uint16_t>(offs[len] + count[len]);
    for (int i = 0; i < n; ++i)
      if (lengths[i] != 0) symbol[offs[lengths[i]]++] = static_cast<uint16_t>(i);
    return true;
  }
};

enum class Need { Ok, MoreInput, Bad };

class Deflate64Decoder : public ZipRawDecoder {
 public:
  Deflate64Decoder() : window_(kDecoderWindow) {}

  int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
             size_t* produced, bool* finished) override {
    // A call that brings no new bytes counts as the end of input, so running short of bits on that
    // call reports ZK_UNEXPECTED_EOF instead of waiting.
    const bool inputEnded = *in == inEnd;
    // Bytes already consumed are dropped from the front before the new ones are appended, so
    // input_ holds only unread input.
    if (input_.size() - pos_ < kMaxBuffered) {
      if (pos_ > 0) {
        input_.erase(input_.begin(), input_.begin() + static_cast<long>(pos_));
        pos_ = 0;
      }
      input_.insert(input_.end(), *in, inEnd);
      *in = inEnd;
    }
    out_ = out;
    outLeft_ = outSize;
    *produced = 0;
    const int rc = Run(inputEnded);
    *produced = outSize - outLeft_;
    *finished = state_ == State::Done && copyLeft_ == 0;
    return rc;
  }

 private:
  enum class State { Header, Stored, Codes, Done };

  // Bits are taken least significant first, as deflate packs them.
  bool Take(int n, uint32_t* value) {
    while (bitCount_ < n) {
      if (pos_ >= input_.size()) return false;
      bits_ |= static_cast<uint64_t>(input_[pos_++]) << bitCount_;
      bitCount_ += 8;
    }
    *value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    bits_ >>= n;
    bitCount_ -= n;
    return true;
  }

  // Reads one bit at a time. code holds the bits read so far, first is the first canonical code of
  // the current length, and index is where that length's symbols begin. A code below first + count
  // belongs to this length. If no length up to 15 matches, the result is Bad.
  Need Symbol(const Huffman& h, int* symbol) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      uint32_t bit;
      if (!Take(1, &bit)) return Need::MoreInput;
      code |= static_cast<int>(bit);
      const int count = h.count[len];
      if (code - count < first) {
        *symbol = h.symbol[static_cast<size_t>(index + (code - first))];
        return Need::Ok;
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return Need::Bad;
  }

  // Each output byte also goes into the window, so later matches can copy from it after the
  // caller's buffer is gone.
  void Emit(uint8_t byte) {
    window_[wpos_] = byte;
    wpos_ = (wpos_ + 1) & (kDecoderWindow - 1);
    *out_++ = byte;
    --outLeft_;
    ++total_;
  }

  Need ReadHeader() {
    uint32_t last, type;
    if (!Take(1, &last) || !Take(2, &type)) return Need::MoreInput;
    lastBlock_ = last != 0;
    if (type == 0) {
      // Drops the rest of the current byte; bits already read from later bytes stay in bits_ and
      // become LEN and NLEN.
      bits_ >>= bitCount_ % 8;  // stored blocks start on a byte
      bitCount_ -= bitCount_ % 8;
      uint32_t len, nlen;
      if (!Take(16, &len) || !Take(16, &nlen)) return Need::MoreInput;
      // NLEN must be LEN's one's complement, e.g. LEN 0x0005 needs NLEN 0xFFFA.
      if ((len ^ 0xFFFF) != nlen) return Need::Bad;
      storedLeft_ = len;
      state_ = State::Stored;
      return Need::Ok;
    }
    if (type == 1) {
      uint8_t lengths[320];
      std::memset(lengths, 8, 144);
      std::memset(lengths + 144, 9, 112);
      std::memset(lengths + 256, 7, 24);
      std::memset(lengths + 280, 8, 8);
      literals_.Build(lengths, 288);
      std::memset(lengths, 5, 32);
      distances_.Build(lengths, 32);
      state_ = State::Codes;
      return Need::Ok;
    }
    if (type != 2) return Need::Bad;
    uint32_t hlit, hdist, hclen;
    if (!Take(5, &hlit) || !Take(5, &hdist) || !Take(4, &hclen)) return Need::MoreInput;
    const int nlen = static_cast<int>(hlit) + 257, ndist = static_cast<int>(hdist) + 1;
    // Up to 286 literal/length codes are allowed, but all 32 distance codes may be sent, since
    // Deflate64 uses codes 30 and 31.
    if (nlen > 286) return Need::Bad;
    static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t lengths[320] = {};
    for (uint32_t i = 0; i < hclen + 4; ++i) {
      uint32_t v;
      if (!Take(3, &v)) return Need::MoreInput;
      lengths[kOrder[i]] = static_cast<uint8_t>(v);
    }
    Huffman codeLengths;
    if (!codeLengths.Build(lengths, 19)) return Need::Bad;
    std::memset(lengths, 0, sizeof lengths);
    // Both codes' lengths are read as one sequence, so a repeat may run from the literal lengths
    // into the distance lengths.
    for (int i = 0; i < nlen + ndist;) {
      int symbol;
      const Need need = Symbol(codeLengths, &symbol);
      if (need != Need::Ok) return need;
      if (symbol < 16) {
        lengths[i++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint32_t repeat;
      uint8_t value = 0;
      if (symbol == 16) {
        if (i == 0) return Need::Bad;
        value = lengths[i - 1];
        if (!Take(2, &repeat)) return Need::MoreInput;
        repeat += 3;
      } else if (symbol == 17) {
        if (!Take(3, &repeat)) return Need::MoreInput;
        repeat += 3;
      } else {
        if (!Take(7, &repeat)) return Need::MoreInput;
        repeat += 11;
      }
      // For example, with 2 entries left, code 18 (11 or more zeros) is rejected here.
      if (i + static_cast<int>(repeat) > nlen + ndist) return Need::Bad;
      while (repeat-- > 0) lengths[i++] = value;
    }
    // Without a code for symbol 256 the block could never end.
    if (lengths[256] == 0) return Need::Bad;
    if (!literals_.Build(lengths, nlen) || !distances_.Build(lengths + nlen, ndist)) return Need::Bad;
    state_ = State::Codes;
    return Need::Ok;
  }

  // One literal, end of block or match; the match is copied as far as room allows.
  Need ReadSymbol() {
    int symbol;
    Need need = Symbol(literals_, &symbol);
    if (need != Need::Ok) return need;
    if (symbol < 256) {
      Emit(static_cast<uint8_t>(symbol));
      return Need::Ok;
    }
    if (symbol == 256) {
      state_ = lastBlock_ ? State::Done : State::Header;
      return Need::Ok;
    }
    symbol -= 257;
    if (symbol >= 29) return Need::Bad;
    uint32_t extra;
    // Code 285 takes 16 extra bits in Deflate64, so lengths reach 3 + 65535.
    if (!Take(kDecoderLengthExtra[static_cast<size_t>(symbol)], &extra)) return Need::MoreInput;
    const uint32_t length = kDecoderLengthBase[static_cast<size_t>(symbol)] + extra;
    int dsym;
    need = Symbol(distances_, &dsym);
    if (need != Need::Ok) return need;
    if (dsym >= 32) return Need::Bad;
    uint32_t dextra;
    if (!Take(kDecoderDistExtra[static_cast<size_t>(dsym)], &dextra)) return Need::MoreInput;
    const uint32_t distance = kDecoderDistBase[static_cast<size_t>(dsym)] + dextra;
    // A distance may not reach before the first byte ever decoded, nor beyond the window.
    if (distance > total_ || distance > kDecoderWindow) return Need::Bad;
    // The copy is left pending; CopyMatch in Run writes it out as far as output room allows and
    // resumes on later calls.
    copyLeft_ = length;
    copyDistance_ = distance;
    return Need::Ok;
  }

  void CopyMatch() {
    while (copyLeft_ > 0 && outLeft_ > 0) {
      // Reading at wpos_ - distance after each Emit makes overlapping copies work: with distance
      // 1, each byte repeats the one just written.
      Emit(window_[(wpos_ - copyDistance_) & (kDecoderWindow - 1)]);
      --copyLeft_;
    }
  }

  int Run(bool inputEnded) {
    for (;;) {
      CopyMatch();
      // A pending copy here means the output is full. After the last block, any unread input stays
      // buffered.
      if (outLeft_ == 0 || copyLeft_ > 0 || state_ == State::Done) return ZK_OK;
      if (state_ == State::Stored) {
        if (storedLeft_ == 0) {
          state_ = lastBlock_ ? State::Done : State::Header;
          continue;
        }
        uint32_t byte;
        // Stored bytes are taken one at a time, and each one stands alone, so nothing needs
        // backing out.
        if (!Take(8, &byte)) return inputEnded ? ZK_UNEXPECTED_EOF : ZK_OK;
        Emit(static_cast<uint8_t>(byte));
        --storedLeft_;
        continue;
      }
      // Parse a whole header or symbol, or back out to wait for more input.
      const size_t savedPos = pos_;
      // The read position and bit buffer are saved so that a header or symbol cut short is parsed
      // again from its start once more input arrives. lastBlock_, set early in ReadHeader, is
      // simply set again on the retry.
      const uint64_t savedBits = bits_;
      const int savedCount = bitCount_;
      const Need need = state_ == State::Header ? ReadHeader() : ReadSymbol();
      if (need == Need::Bad) return ZK_BAD_STRUCTURE;
      if (need == Need::MoreInput) {
        pos_ = savedPos;
        bits_ = savedBits;
        bitCount_ = savedCount;
        return inputEnded ? ZK_UNEXPECTED_EOF : ZK_OK;
      }
    }
  }

  // input_ holds the unread input with pos_ as its next byte; bits_ and bitCount_ hold bits read
  // ahead of the parse.
  std::vector<uint8_t> input_;
  size_t pos_ = 0;
  uint64_t bits_ = 0;
  int bitCount_ = 0;
  std::vector<uint8_t> window_;
  size_t wpos_ = 0;
  uint64_t total_ = 0;
  State state_ = State::Header;
  bool lastBlock_ = false;
  uint32_t storedLeft_ = 0;
  uint32_t copyLeft_ = 0;
  uint32_t copyDistance_ = 0;
  Huffman literals_, distances_;
  uint8_t* out_ = nullptr;
  size_t outLeft_ = 0;
};

}  // namespace

std::unique_ptr<ZipRawDecoder> CreateDeflate64Decoder() { return std::make_unique<Deflate64Decoder>(); }
