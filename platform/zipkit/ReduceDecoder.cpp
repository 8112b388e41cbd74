// Reduce (methods 2 to 5, compression factor 1 to 4). Bytes are coded through
// follower sets: each byte is either an index into the set of bytes that may
// follow the previous one, or a plain byte. The bytes so decoded hold literals
// and, escaped by 144 (DLE), back references whose length and distance share
// their bits according to the factor.
#include <array>

#include "LegacyDecoderBase.h"
#include "ZipKit.h"

namespace {

constexpr uint8_t kDle = 144;

// Bits of an index into a follower set of n bytes.
int IndexBits(unsigned n) {
  int bits = 1;
  while ((1u << bits) < n) ++bits;
  return bits;
}

class ReduceDecoder : public LegacyDecoderBase {
 public:
  ReduceDecoder(int factor, uint64_t size) : LegacyDecoderBase(size), factor_(factor) {}

 private:
  int Start() override {
    // The follower sets are stored last byte first.
    for (int c = 255; c >= 0; --c) {
      uint32_t n = 0;
      if (!Bits(6, &n)) return ZK_UNEXPECTED_EOF;
      if (n > 32) return ZK_BAD_STRUCTURE;
      sizes_[c] = static_cast<uint8_t>(n);
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t b = 0;
        if (!Bits(8, &b)) return ZK_UNEXPECTED_EOF;
        followers_[c][i] = static_cast<uint8_t>(b);
      }
    }
    return ZK_OK;
  }

  int Step() override {
    uint32_t c = 0;
    const unsigned n = sizes_[last_];
    if (n == 0) {
      if (!Bits(8, &c)) return ZK_UNEXPECTED_EOF;
    } else {
      uint32_t plain = 0;
      if (!Bits(1, &plain)) return ZK_UNEXPECTED_EOF;
      if (plain) {
        if (!Bits(8, &c)) return ZK_UNEXPECTED_EOF;
      } else {
        uint32_t index = 0;
        if (!Bits(IndexBits(n), &index)) return ZK_UNEXPECTED_EOF;
        if (index >= n) return ZK_BAD_STRUCTURE;
        c = followers_[last_][index];
      }
    }
    last_ = static_cast<uint8_t>(c);
    Expand(static_cast<uint8_t>(c));
    return ZK_OK;
  }

  void Expand(uint8_t c) {
    const uint32_t lengthMask = 0x7Fu >> (factor_ - 1);
    switch (state_) {
      case 0:
        if (c == kDle) state_ = 1;
        else Emit(c);
        break;
      case 1:
        if (c == 0) {
          Emit(kDle);
          state_ = 0;
        } else {
          code_ = c;
          length_ = c & lengthMask;
          state_ = length_ == lengthMask ? 2 : 3;
        }
        break;
      case 2:
        length_ += c;
        state_ = 3;
        break;
      default: {
        const uint32_t distance = ((code_ >> (8 - factor_)) << 8) + c + 1;
        Copy(distance, length_ + 3);
        state_ = 0;
        break;
      }
    }
  }

  int factor_;
  std::array<uint8_t, 256> sizes_{};
  std::array<std::array<uint8_t, 32>, 256> followers_{};
  uint8_t last_ = 0;
  int state_ = 0;
  uint32_t code_ = 0;
  uint32_t length_ = 0;
};

}  // namespace

std::unique_ptr<ZipRawDecoder> CreateReduceDecoder(int factor, uint64_t unpackedSize) {
  return std::make_unique<ReduceDecoder>(factor, unpackedSize);
}
