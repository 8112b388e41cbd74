// Deflate streams compressed apart and joined: zlib inflates the joint stream
// to the pieces' bytes in order, whatever block kinds end the pieces and
// wherever in its last byte a piece's final block ends.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "ZipDeflateJoint.h"

namespace {

std::vector<uint8_t> DeflateByLibdeflate(const std::vector<uint8_t>& data, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, data.size()));
  out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

// Inflates a raw stream that must end exactly at its last byte.
std::vector<uint8_t> Inflate(std::vector<uint8_t> packed, size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<uint8_t> out(expected + 1);
  z.next_in = packed.data();
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  return out;
}

std::vector<uint8_t> Piece(std::mt19937& rng, size_t size, bool noise) {
  std::vector<uint8_t> data(size);
  static const std::string words[] = {"piece ", "of ", "a ", "larger ", "file ", "joined\n"};
  for (size_t i = 0; i < size;) {
    if (noise) {
      data[i++] = static_cast<uint8_t>(rng());
      continue;
    }
    for (char c : words[rng() % 6])
      if (i < size) data[i++] = static_cast<uint8_t>(c);
  }
  return data;
}

}  // namespace

TEST(ZipDeflateJoint, PiecesJoinIntoOneStream) {
  std::mt19937 rng(48);
  ZipDeflateJoint joint;
  for (const int level : {1, 5, 9, 12}) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::vector<uint8_t> joined, expected;
    // Sizes from one byte (a fixed block) to several blocks; noise gives
    // stored blocks, which end on a byte boundary.
    for (const size_t size : {1, 2, 3, 5, 8, 13, 100, 777, 4096, 70000, 400000}) {
      for (const bool noise : {false, true}) {
        const std::vector<uint8_t> data = Piece(rng, size, noise);
        std::vector<uint8_t> packed = DeflateByLibdeflate(data, level);
        ASSERT_TRUE(joint.LeaveOpen(&packed)) << size;
        joined.insert(joined.end(), packed.begin(), packed.end());
        expected.insert(expected.end(), data.begin(), data.end());
      }
    }
    const std::vector<uint8_t> last = Piece(rng, 1000, false);
    const std::vector<uint8_t> packed = DeflateByLibdeflate(last, level);
    joined.insert(joined.end(), packed.begin(), packed.end());
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_TRUE(Inflate(joined, expected.size()) == expected);
  }
}

TEST(ZipDeflateJoint, RefusesWhatIsNoCompleteStream) {
  std::mt19937 rng(7);
  ZipDeflateJoint joint;
  const std::vector<uint8_t> packed = DeflateByLibdeflate(Piece(rng, 5000, false), 6);
  std::vector<uint8_t> cut(packed.begin(), packed.end() - 3);
  EXPECT_FALSE(joint.LeaveOpen(&cut));
  std::vector<uint8_t> trailing = packed;
  trailing.push_back(0);
  EXPECT_FALSE(joint.LeaveOpen(&trailing));
  std::vector<uint8_t> garbage(64, 0xFF);
  EXPECT_FALSE(joint.LeaveOpen(&garbage));
  std::vector<uint8_t> whole = packed;
  EXPECT_TRUE(joint.LeaveOpen(&whole));  // and the joint is usable after refusals
}
