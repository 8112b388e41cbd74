// Bits of a packed RAR stream, most significant first, over a span. Reading
// past the end gives zero bits and is remembered, so a decoder can refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class RarBitInput {
 public:
  void Reset(std::span<const uint8_t> data, unsigned bitOffset) {
    data_ = data.data();
    size_ = data.size();
    bit_ = bitOffset;
  }
  // The next 16 bits, left to right.
  uint32_t Peek16() const {
    const size_t at = bit_ >> 3;
    uint32_t v;
    if (at + 3 <= size_) v = uint32_t{data_[at]} << 16 | uint32_t{data_[at + 1]} << 8 | data_[at + 2];
    else v = Byte(at) << 16 | Byte(at + 1) << 8 | Byte(at + 2);
    return (v >> (8 - (bit_ & 7))) & 0xFFFF;
  }
  uint32_t Peek32() const {
    const size_t at = bit_ >> 3;
    uint64_t v = 0;
    for (size_t i = 0; i < 5; ++i) v = v << 8 | Byte(at + i);
    return static_cast<uint32_t>(v >> (8 - (bit_ & 7)));
  }
  void Skip(unsigned n) { bit_ += n; }
  // n bits (at most 16) as a number.
  uint32_t Bits(unsigned n) {
    if (n == 0) return 0;
    const uint32_t v = Peek16() >> (16 - n);
    bit_ += n;
    return v;
  }
  void AlignToByte() { bit_ = (bit_ + 7) & ~size_t{7}; }
  size_t bytePosition() const { return bit_ >> 3; }
  size_t bitPosition() const { return bit_; }
  unsigned bitInByte() const { return static_cast<unsigned>(bit_ & 7); }
  bool overrun() const { return bit_ > size_ * 8; }
  size_t size() const { return size_; }

 private:
  uint32_t Byte(size_t i) const { return i < size_ ? data_[i] : 0; }
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t bit_ = 0;
};
