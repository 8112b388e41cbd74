#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LzxDecoder.h"

namespace {

constexpr size_t kFrame = LzxDecoder::kFrameSize;

// Writes LZX streams for a 64 KiB window (16 bits: 32 position slots, so
// exactly 512 main symbols) with flat trees: every main symbol has a 9-bit
// code equal to its number, which keeps the writer small.
class StreamWriter {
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
struct Script {
  StreamWriter stream;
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
    if ((expected.size() + length) / kFrame != expected.size() / kFrame) stream.AlignFrame();
  }
};

uint8_t Noise(size_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 13); }

TEST(LzxDecoder, AcceptsWindowsOf15To21Bits) {
  LzxDecoder decoder;
  for (const auto& [bits, result] : std::vector<std::pair<unsigned, int>>{
           {14, LzxDecoder::kBadWindow}, {15, 0}, {21, 0}, {22, LzxDecoder::kBadWindow}})
    EXPECT_EQ(decoder.Init(bits), result) << bits;
}

// Three frames through a 64 KiB window: one match crosses the frame and window
// end, a later one reaches back across the window's start.
TEST(LzxDecoder, MatchesWrapAroundTheWindowAndCrossFrames) {
  Script s;
  s.stream.Header();
  s.stream.Verbatim(3 * kFrame);
  for (size_t i = 0; i < 2 * kFrame - 6; ++i) s.Literal(Noise(i));
  s.Match(1000, 10);  // ends 4 bytes into the third frame, past the window's end
  s.Match(1000, 10);
  for (int i = 0; i < 20; ++i) s.Literal(static_cast<uint8_t>(i));
  s.Match(100, 9);  // source before the window's start
  s.Match(3, 10);   // overlapping: repeats the last three bytes
  while (s.expected.size() < 3 * kFrame) s.Literal(Noise(s.expected.size()));
  const auto stream = s.stream.Finish();

  LzxDecoder decoder;
  ASSERT_EQ(decoder.Init(16), 0);
  std::vector<uint8_t> out(3 * kFrame);
  ASSERT_EQ(decoder.DecodeInterval(stream, out, 0), LzxDecoder::kOk);
  EXPECT_EQ(out, s.expected);

  // Cut short, the same stream is bad data rather than a crash or a success.
  std::vector<uint8_t> cut(stream.begin(), stream.begin() + stream.size() / 2);
  EXPECT_EQ(decoder.DecodeInterval(cut, out, 0), LzxDecoder::kBadData);
}

// An uncompressed block of odd length is followed by one padding byte, then the
// bit stream goes on.
TEST(LzxDecoder, OddUncompressedBlockIsPaddedToAWord) {
  StreamWriter w;
  w.Header();
  const std::vector<uint8_t> stored = {'a', 'b', 'c', 'd', 'e'};
  w.Stored(stored);
  w.Verbatim(3);
  for (uint8_t c : {'x', 'y', 'z'}) w.Literal(c);
  const auto stream = w.Finish();

  LzxDecoder decoder;
  ASSERT_EQ(decoder.Init(16), 0);
  std::vector<uint8_t> out(8);
  ASSERT_EQ(decoder.DecodeInterval(stream, out, 0), LzxDecoder::kOk);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcdexyz");
}

TEST(LzxDecoder, UnknownBlockTypesAreBadData) {
  LzxDecoder decoder;
  ASSERT_EQ(decoder.Init(16), 0);
  for (int type : {0, 4, 5, 6, 7}) {
    StreamWriter w;
    w.Header();
    w.BlockHeader(type, 100);
    const auto stream = w.Finish();
    std::vector<uint8_t> out(100);
    EXPECT_EQ(decoder.DecodeInterval(stream, out, 0), LzxDecoder::kBadData) << type;
  }
}

// Call targets are translated frame by frame: positions count from the start of
// the whole stream, and the last 10 bytes of every frame stay as they are.
TEST(LzxDecoder, E8TranslationWorksPerFrame) {
  const uint32_t fileSize = 1000000;
  std::vector<uint8_t> plain(2 * kFrame, 0x90);
  auto put = [&](size_t at, int32_t value) {
    plain[at] = 0xE8;
    for (int i = 0; i < 4; ++i) plain[at + 1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  };
  auto get = [](const std::vector<uint8_t>& v, size_t at) {
    return static_cast<int32_t>(v[at + 1] | (v[at + 2] << 8) | (v[at + 3] << 16) |
                                (static_cast<uint32_t>(v[at + 4]) << 24));
  };
  put(100, 4096);                 // absolute 4096 -> relative 3996
  put(200, -50);                  // negative, within reach -> + file size
  put(300, 2000000);              // beyond the file size: kept
  put(kFrame - 8, 5000);          // inside the last 10 bytes of frame 0: kept
  put(kFrame + 50, 40000);        // frame 1 counts from the stream's start

  for (const uint32_t header : {fileSize, 0u}) {
    StreamWriter w;
    w.Header(header);
    w.Stored(plain);
    const auto stream = w.Finish();
    LzxDecoder decoder;
    ASSERT_EQ(decoder.Init(16), 0);
    std::vector<uint8_t> out(plain.size());
    ASSERT_EQ(decoder.DecodeInterval(stream, out, 0), LzxDecoder::kOk);
    if (header == 0) {
      EXPECT_EQ(out, plain);
      continue;
    }
    EXPECT_EQ(get(out, 100), 4096 - 100);
    EXPECT_EQ(get(out, 200), -50 + static_cast<int32_t>(fileSize));
    EXPECT_EQ(get(out, 300), 2000000);
    EXPECT_EQ(get(out, kFrame - 8), 5000);
    EXPECT_EQ(get(out, kFrame + 50), 40000 - static_cast<int32_t>(kFrame + 50));
  }
}

}  // namespace
