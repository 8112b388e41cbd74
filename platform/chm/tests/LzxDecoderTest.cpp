#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LzxDecoder.h"
#include "LzxStreamWriter.h"

namespace {

constexpr size_t kFrame = LzxDecoder::kFrameSize;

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
  LzxScript s;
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
  LzxStreamWriter w;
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
    LzxStreamWriter w;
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
    LzxStreamWriter w;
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
