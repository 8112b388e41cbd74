/*
 * Checks the lh5 encoder through the archive writer and reader. Deterministic text and seeded
 * random data are built into a one-member archive, read back and decoded, with the chosen method
 * and header fields checked. Further tests show that data fed in pieces codes byte for byte as
 * data fed whole, and that Encode gives up when output would pass a size limit.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Lh5Encoder.h"
#include "LhaArchiveReader.h"
#include "LhaArchiveWriter.h"
#include "UnLha32.h"

namespace {

// Fixed seed 7, so every call with the same size yields the same compressible word stream, cut to
// exactly `size` bytes.
std::vector<uint8_t> Text(size_t size) {
  static const std::string words[] = {"archive ", "member ", "header ", "level ", "window ",
                                      "huffman ", "\n", "0123 ", "LZSS "};
  std::mt19937 rng(7);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const std::string& w = words[rng() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(size);
  return out;
}

// Seeded uniform bytes, which are practically incompressible.
std::vector<uint8_t> Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Builds a one-member archive and reads it back through liblhasa.
void ExpectRoundTrip(const std::vector<uint8_t>& data, const char* expectedMethod) {
  std::vector<uint8_t> archive = LhaArchiveWriter::BuildMember("dir/name.bin", data, 1000000000, 0644, false);
  // A lone zero byte follows the member as the header length of 0 that ends an LHA archive.
  archive.push_back(0);
  LhaMemorySource source(archive);
  LhaScan scan;
  ASSERT_EQ(LhaArchiveReader::Scan(source, scan), UNLHA_OK);
  ASSERT_EQ(scan.members.size(), 1u);
  EXPECT_FALSE(scan.damaged);
  const LhaMember& m = scan.members[0];
  EXPECT_EQ(m.name, "dir/name.bin");
  EXPECT_EQ(m.method, expectedMethod);
  EXPECT_EQ(m.originalSize, data.size());
  EXPECT_EQ(m.unixMode, 0644u);
  EXPECT_EQ(m.modified, 1000000000);
  std::vector<uint8_t> decoded;
  ASSERT_EQ(LhaArchiveReader::Decode(source, m, [&](const uint8_t* p, size_t n) {
              decoded.insert(decoded.end(), p, p + n);
              return true;
            }),
            UNLHA_OK);
  EXPECT_TRUE(decoded == data);
}

TEST(Lh5Encoder, RoundTripsThroughTheLhasaDecoder) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    const char* method;
  };
  std::vector<uint8_t> mixed = Text(300000);
  const std::vector<uint8_t> noise = Random(50000, 3);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  // A 'y' every 9000 bytes leaves runs of 8999 'x', longer than any single match, so matches run
  // at full length.
  std::vector<uint8_t> longRuns(200000, 'x');
  for (size_t i = 0; i < longRuns.size(); i += 9000) longRuns[i] = 'y';
  // The second copy of these 8191 bytes repeats at distance 8191, at the far edge of lh5's 8 KiB
  // window.
  std::vector<uint8_t> farRepeat = Random(8191, 11);
  const std::vector<uint8_t> copy = farRepeat;
  farRepeat.insert(farRepeat.end(), copy.begin(), copy.end());
  // Empty, one-byte and random data are expected as -lh0-, because lh5 would not shrink them.
  const Case cases[] = {
      {"empty", {}, "-lh0-"},
      {"one byte", {'a'}, "-lh0-"},
      {"one symbol only", std::vector<uint8_t>(100000, 0), "-lh5-"},
      {"text across many blocks", Text(1 << 20), "-lh5-"},
      {"text then noise", mixed, "-lh5-"},
      {"long runs at the longest match", longRuns, "-lh5-"},
      {"repeat at the far end of the window", farRepeat, "-lh5-"},
      {"all byte values", [] { std::vector<uint8_t> v; for (int r = 0; r < 64; ++r) for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i)); return v; }(), "-lh5-"},
      {"incompressible", Random(70000, 5), "-lh0-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRoundTrip(c.data, c.method);
  }
}

TEST(Lh5Encoder, DataFedInPiecesCodesAsDataFedWhole) {
  // Past the compaction point, with repeats that span the pieces.
  std::vector<uint8_t> data = Text(3 << 20);
  const std::vector<uint8_t> noise = Random(20000, 9);
  data.insert(data.begin() + 1500000, noise.begin(), noise.end());
  std::vector<uint8_t> whole;
  {
    Lh5Encoder encoder(whole);
    whole.clear();
    encoder.Feed(data);
    encoder.Finish();
  }
  // Piece sizes 1, 259 and 65536 cover single bytes, an odd size and a large block. Output is
  // drained between calls, which also checks that the encoder only appends to `out`.
  for (const size_t piece : {size_t{1}, size_t{259}, size_t{65536}}) {
    SCOPED_TRACE(piece);
    std::vector<uint8_t> out, drained;
    Lh5Encoder encoder(out);
    for (size_t at = 0; at < data.size(); at += piece) {
      encoder.Feed(std::span<const uint8_t>(data).subspan(at, std::min(piece, data.size() - at)));
      drained.insert(drained.end(), out.begin(), out.end());  // taken out between calls
      out.clear();
    }
    encoder.Finish();
    drained.insert(drained.end(), out.begin(), out.end());
    EXPECT_TRUE(drained == whole);
  }
}

TEST(Lh5Encoder, GivesUpPastTheLimit) {
  std::vector<uint8_t> out;
  // 10000 random bytes cannot fit in 5000, so Encode fails; 10000 bytes of text fits under the
  // same limit.
  EXPECT_FALSE(Lh5Encoder::Encode(Random(10000, 1), out, 5000));
  EXPECT_TRUE(Lh5Encoder::Encode(Text(10000), out, 5000));
}

}  // namespace
