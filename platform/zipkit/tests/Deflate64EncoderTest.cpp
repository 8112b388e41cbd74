// Deflate64 compression: round trips through our decoder, the size on text
// against deflate level 9, and the replay of the fuzz corpus.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Deflate64Encoder.h"
#include "Deflate64FuzzInput.h"
#include "WholeFile.h"
#include "ZipDecodingStream.h"
#include "ZipKit.h"
#include "TestPaths.h"

namespace {

// A single call with the final flag set, so the whole input becomes one stream.
std::vector<uint8_t> CompressWhole(std::span<const uint8_t> input, int level) {
  Deflate64Encoder encoder(level);
  std::vector<uint8_t> out;
  encoder.Compress(input, true, &out);
  return out;
}

// Feeds the decoder 4,096 input bytes per call. The output buffer is 16 bytes longer than
// expected, so extra output shows up as a size difference rather than being cut off. The call
// limit stops a decoder that never reports the end.
std::vector<uint8_t> Inflate64(const std::vector<uint8_t>& packed, size_t expected) {
  auto decoder = CreateDeflate64Decoder();
  std::vector<uint8_t> plain(expected + 16);
  const uint8_t* in = packed.data();
  size_t done = 0;
  bool finished = false;
  for (int calls = 0; !finished && calls < 1000000; ++calls) {
    const uint8_t* stop = in + std::min<size_t>(4096, packed.data() + packed.size() - in);
    size_t produced = 0;
    EXPECT_EQ(decoder->Decode(&in, stop, plain.data() + done, plain.size() - done, &produced,
                              &finished), ZK_OK);
    done += produced;
  }
  EXPECT_TRUE(finished);
  plain.resize(done);
  return plain;
}

std::vector<uint8_t> WordText(size_t size) {
  static const char* words[] = {"archive", "entry", "folder", "the", "of", "window", "deflate",
                                "explorer", "a", "name", "size", "packed", "ratio", "\n"};
  // The fixed seed gives the same text on every run. Calls with different sizes therefore give
  // texts where the shorter is a prefix of the longer.
  std::mt19937 random(18);
  std::string text;
  while (text.size() < size) {
    text += words[random() % 14];
    text += ' ';
  }
  text.resize(size);
  return {text.begin(), text.end()};
}

std::vector<uint8_t> Random(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Random bytes whose first 4,000 come again exactly 65,536 bytes later: the
// only match lies at the window's far end.
std::vector<uint8_t> FarRepeat() {
  // Random bytes hold no repeats worth matching, so the 4,000 appended bytes are the only match,
  // at distance 65,536.
  std::vector<uint8_t> bytes = Random(65536, 3);
  bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 4000);
  return bytes;
}

// Each case at levels 1, 5 and 9 must decode back to its input, both when compressed in one call
// and when streamed.
TEST(Deflate64Encoder, RoundTripsThroughOurDecoder) {
  const struct {
    const char* name;
    std::vector<uint8_t> input;
  } cases[] = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"run far longer than 258", std::vector<uint8_t>(300000, 'a')},
      {"match at distance 65536", FarRepeat()},
      {"random", Random(200000, 1)},
      {"text", WordText(500000)},
      {"text beyond the buffer", WordText(5 << 20)},
  };
  for (const auto& c : cases) {
    for (const int level : {1, 5, 9}) {
      if (level == 9 && c.input.size() > (1 << 20)) continue;  // slow, and no different path
      SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
      const std::vector<uint8_t> packed = CompressWhole(c.input, level);
      EXPECT_EQ(Inflate64(packed, c.input.size()), c.input);
      // Streamed in uneven pieces, the result decodes the same.
      Deflate64Encoder encoder(level);
      std::vector<uint8_t> streamed;
      // 77,777 is no power of two, so the piece edges fall away from any power-of-two boundary.
      for (size_t at = 0; at < c.input.size(); at += 77777)
        encoder.Compress(std::span(c.input).subspan(at, std::min<size_t>(77777, c.input.size() - at)),
                         false, &streamed);
      encoder.Compress({}, true, &streamed);
      EXPECT_EQ(Inflate64(streamed, c.input.size()), c.input);
    }
  }
}

TEST(Deflate64Encoder, UsesTheLongLengthCodeAndStaysSmall) {
  // 300,000 equal bytes fit in a few lengths of up to 65,538 each.
  EXPECT_LT(CompressWhole(std::vector<uint8_t>(300000, 'a'), 5).size(), 64u);
  // A far repeat is found: the second copy costs far less than its 4,000 bytes.
  EXPECT_LT(CompressWhole(FarRepeat(), 9).size(), 65536u + 100u);
  // Incompressible data grows by little more than the stored blocks' headers.
  EXPECT_LE(CompressWhole(Random(200000, 2), 5).size(), 200000u + 64u);
}

TEST(Deflate64Encoder, ResetStartsAFreshStream) {
  Deflate64Encoder encoder(6);
  const std::vector<uint8_t> first = WordText(100000), second = WordText(70000);
  std::vector<uint8_t> a, b;
  // Both inputs come from seed 18, so `second` is the first 70,000 bytes of `first`. An encoder
  // that kept its old window after Reset could match back into the first stream, and a fresh
  // decoder of `b` alone could not resolve that.
  encoder.Compress(first, true, &a);
  encoder.Reset(6);
  encoder.Compress(second, true, &b);
  EXPECT_EQ(Inflate64(b, second.size()), second);
}

TEST(Deflate64Encoder, TextCompressesAtLeastAsWellAsDeflateLevel9) {
  const std::vector<uint8_t> text = WordText(2 << 20);
  // compressBound gives zlib's worst case. compress2 then sets zsize to the actual size of its
  // zlib stream, header and Adler-32 trailer included.
  uLongf zsize = compressBound(text.size());
  std::vector<uint8_t> z(zsize);
  ASSERT_EQ(compress2(z.data(), &zsize, text.data(), text.size(), 9), Z_OK);
  EXPECT_LE(CompressWhole(text, 9).size(), zsize);
}

TEST(Deflate64Encoder, FuzzCorpusReplaysClean) {
  const std::filesystem::path corpus =
      std::filesystem::path(BRONTAL_SOURCE_ROOT) / "platform" / "zipkit" / "fuzz" / "corpus" / "FuzzDeflate64RoundTrip";
  size_t replayed = 0;
  // A failing file aborts the whole test binary through Fail rather than failing an expectation;
  // the trace of which file it was is lost with it.
  for (const auto& item : std::filesystem::directory_iterator(corpus)) {
    const std::vector<uint8_t> bytes = WholeFileBytes(item.path());
    Deflate64FuzzOneInput(bytes);
    ++replayed;
  }
  // More than ten files, so an emptied corpus folder cannot pass unnoticed.
  EXPECT_GT(replayed, 10u);
}

}  // namespace
