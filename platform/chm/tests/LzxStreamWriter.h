// Test helper: writes LZX streams with flat trees, for streams no compiler we
// have would make (window wraps, odd stored blocks, E8 headers, short resets).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Writes LZX streams for a 64 KiB window (16 bits: 32 position slots, so
// exactly 512 main symbols) with flat trees: every main symbol has a 9-bit
// code equal to its number, which keeps the writer small.
class LzxStreamWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      word_ = static_cast<uint16_t>((word_ << 1) | ((value >> i) & 1));
      if (++filled_ == 16) Flush();
    }
  }
  void Header(uint32_t intelFileSize = 0) {
    Bits(intelFileSize != 0, 1);
    if (intelFileSize != 0) {
      Bits(intelFileSize >> 16, 16);
      Bits(intelFileSize & 0xFFFF, 16);
    }
  }
  void BlockHeader(int type, uint32_t length) {
    Bits(type, 3);
    Bits(length >> 8, 16);
    Bits(length & 0xFF, 8);
  }
  void Verbatim(uint32_t length) {
    BlockHeader(1, length);
    std::vector<int> main(512, 9);
    std::vector<int> lengths(249, 0);
    lengths[0] = lengths[1] = 1;
    Lengths(mainLengths_, main, 0, 256);
    Lengths(mainLengths_, main, 256, 512);
    Lengths(lengthLengths_, lengths, 0, 249);
  }
  void Stored(const std::vector<uint8_t>& data) {
    BlockHeader(3, static_cast<uint32_t>(data.size()));
    Bits(0, filled_ == 0 ? 16 : 16 - filled_);  // 1 to 16 bits to a 16-bit boundary
    for (int r = 0; r < 3; ++r) {
      const uint8_t one[4] = {1, 0, 0, 0};
      out_.insert(out_.end(), one, one + 4);
    }
    out_.insert(out_.end(), data.begin(), data.end());
    if (data.size() & 1) out_.push_back(0);
  }
  void Literal(uint8_t byte) { Bits(byte, 9); }
  // A match at distance `offset` (at least 1) of 2 to 10 bytes.
  void Match(uint32_t offset, uint32_t length) {
    const uint32_t formatted = offset + 2;
    uint32_t slot = 3;
    while (slot + 1 < 32 && PositionBase(slot + 1) <= formatted) ++slot;
    const uint32_t header = std::min(length - 2, 7u);
    Bits(256 + slot * 8 + header, 9);
    if (header == 7) Bits(length - 9, 1);
    Bits(formatted - PositionBase(slot), ExtraBits(slot));
  }
  void AlignFrame() {
    if (filled_ != 0) Bits(0, 16 - filled_);
  }
  std::vector<uint8_t> Finish() {
    AlignFrame();
    return out_;
  }

  static int ExtraBits(uint32_t slot) { return slot < 4 ? 0 : std::min<int>(slot / 2 - 1, 17); }
  static uint32_t PositionBase(uint32_t slot) {
    uint32_t base = 0;
    for (uint32_t s = 0; s < slot; ++s) base += 1u << ExtraBits(s);
    return base;
  }

 private:
  void Flush() {
    out_.push_back(static_cast<uint8_t>(word_));
    out_.push_back(static_cast<uint8_t>(word_ >> 8));
    word_ = 0;
    filled_ = 0;
  }
  // Pre-tree: symbols 16..19 get the 3-bit codes 0..3, symbols 0..15 the 5-bit codes 16..31.
  void PreSymbol(int z) { z >= 16 ? Bits(z - 16, 3) : Bits(16 + z, 5); }
  void Lengths(std::vector<int>& previous, const std::vector<int>& wanted, int first, int last) {
    for (int i = 0; i < 20; ++i) Bits(i < 16 ? 5 : 3, 4);
    for (int x = first; x < last; ++x) {
      PreSymbol((previous[x] - wanted[x] + 17) % 17);
      previous[x] = wanted[x];
    }
  }

  std::vector<uint8_t> out_;
  uint16_t word_ = 0;
  int filled_ = 0;
  std::vector<int> mainLengths_ = std::vector<int>(512, 0);
  std::vector<int> lengthLengths_ = std::vector<int>(249, 0);
};

// Plain bytes plus the stream that encodes them, built side by side.
struct LzxScript {
  LzxStreamWriter stream;
  std::vector<uint8_t> expected;
  void Literal(uint8_t byte) {
    stream.Literal(byte);
    Advance(1);
    expected.push_back(byte);
  }
  void Match(uint32_t offset, uint32_t length) {
    stream.Match(offset, length);
    Advance(length);
    const size_t from = expected.size() - offset;
    for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[from + i]);
  }
  // The decoder realigns after the symbol that completes a frame.
  void Advance(size_t length) {
    if ((expected.size() + length) / 32768 != expected.size() / 32768) stream.AlignFrame();
  }
};
