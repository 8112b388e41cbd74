#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "ZipCentralDirectory.h"
#include "ZipDecodingStream.h"
#include "ZipFileSpec.h"
#include "ZipKit.h"
#include "ZipVolumeSet.h"
#include "ZipTestFiles.h"

namespace {

TEST(ZipFileSpec, MatchesLikeDos) {
  struct Case {
    const char* spec;
    bool recurse;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", true, "noext", true},
      {"*.*", false, "docs/a.txt", false},
      {"*.*", true, "docs/a.txt", true},
      {"*.TXT", true, "docs/sub/B.txt", true},
      {"*.txt", false, "docs/a.txt", false},
      {"a.txt", true, "docs/a.txt", false},  // a name is a whole path: never a namesake below
      {"docs/a.txt", false, "DOCS/A.TXT", true},
      {"docs\\a*.txt", false, "docs/a.txt", true},  // a DOS specification: "\" separates
      {"docs\\a.txt", false, "docs/a.txt", false},  // a name: "\" is part of it
      // Names as listed: a "\" of a Unix host's name (one part) is matched by a "\" alone.
      {"back/slash.txt", true, "back\\slash.txt", false},
      {"back/*", true, "back\\slash.txt", false},
      {"back\\slash.txt", true, "back\\slash.txt", true},
      {"*.*", false, "back\\slash.txt", true},
      {"\"docs\\sub\\*.*\"", false, "docs/sub/b.txt", true},
      {"\"docs\\sub\\*.*\"", false, "docs/sub/", true},
      {"\"docs\\sub\\*.*\"", false, "docs/a.txt", false},
      {" \"docs\\a.txt\" \"empty.txt\"", false, "empty.txt", true},
      {"\"with blank.txt\"", false, "with blank.txt", true},
      {"?.txt", false, "ab.txt", false},
      {"docs?a.txt", true, "docs/a.txt", false},  // "?" never stands for a separator
      {"a*", false, "a*b", true},  // a star in the name is still matched by the pattern's star
      {"", false, "anything/at/all", true},
  };
  for (const auto& c : cases) {
    const ZipFileSpec spec(c.spec, c.recurse);
    EXPECT_EQ(spec.Matches(c.name), c.matches) << c.spec << " recurse " << c.recurse << " vs " << c.name;
    // Taking every name unread is only for a specification that leaves none out.
    if (spec.MatchesAll()) {
      EXPECT_TRUE(c.matches) << c.spec << " recurse " << c.recurse;
    }
  }
  EXPECT_TRUE(ZipFileSpec("", false).MatchesAll());
  EXPECT_TRUE(ZipFileSpec("*.*", true).MatchesAll());
  EXPECT_FALSE(ZipFileSpec("*.*", false).MatchesAll());
  EXPECT_FALSE(ZipFileSpec("*.txt", true).MatchesAll());
  EXPECT_FALSE(ZipFileSpec("docs/A.txt", false, true).Matches("docs/a.txt"));  // host names: exact
}

TEST(ZipVolumeSet, NamesVolumesAfterTheLastOne) {
  EXPECT_EQ(ZipVolumeSet::VolumeName("/x/set.zip", 0, 2), "/x/set.z01");
  EXPECT_EQ(ZipVolumeSet::VolumeName("/x/set.zip", 1, 2), "/x/set.z02");
  EXPECT_EQ(ZipVolumeSet::VolumeName("/x/set.zip", 2, 2), "/x/set.zip");
  EXPECT_EQ(ZipVolumeSet::VolumeName("/x/SET.ZIP", 0, 1), "/x/SET.Z01");
}

TEST(ZipCentralDirectory, GivesTheFieldsLibzipHides) {
  ZipVolumeSet volumes;
  ASSERT_EQ(volumes.Open(kZipkitFixtures + "aes256.zip"), ZK_OK);
  ZipDirectory dir;
  ASSERT_EQ(ReadZipDirectory(volumes, nullptr, &dir), ZK_OK);
  ASSERT_EQ(dir.entries.size(), 2u);
  const ZipCentralEntry& b = dir.entries[1];
  EXPECT_EQ(b.info.name, "docs/sub/b.txt");
  EXPECT_EQ(b.storedMethod, 99);
  EXPECT_EQ(b.info.method, 8);
  EXPECT_EQ(b.aesVendorVersion, 2);
  EXPECT_EQ(b.info.encryptionStrength, 3);
  EXPECT_EQ(b.info.encryptionAlgorithm, ZEN_WINZIP_AES2);
  EXPECT_EQ(b.info.versionNeeded, 51);
  EXPECT_EQ(b.info.hostSystem, 3);
  EXPECT_TRUE(b.info.attributes & ZEA_ENCRYPTED);
  EXPECT_EQ(b.info.dateText, "03/14/2021  15:09:26");
}

TEST(ZipCentralDirectory, RefusesWhatIsNoArchive) {
  const std::string path = testing::TempDir() + "/not-a-zip.zip";
  FILE* f = fopen(path.c_str(), "wb");
  const char junk[] = "this is plain text, not an archive at all, PK\x05\x06 but short";
  fwrite(junk, 1, sizeof junk, f);
  fclose(f);
  ZipVolumeSet volumes;
  ASSERT_EQ(volumes.Open(path), ZK_OK);
  ZipDirectory dir;
  EXPECT_EQ(ReadZipDirectory(volumes, nullptr, &dir), ZK_BAD_STRUCTURE);
  ZipVolumeSet missing;
  EXPECT_EQ(missing.Open(path + ".absent"), ZK_FILE_NOT_FOUND);
}

// A raw stream over bytes in memory, handed out in small pieces.
class MemoryStream : public ZipEntryStream {
 public:
  explicit MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  int Read(void* buffer, size_t size, size_t* got) override {
    *got = std::min<size_t>({size, data_.size() - pos_, 7});
    std::memcpy(buffer, data_.data() + pos_, *got);
    pos_ += *got;
    return ZK_OK;
  }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

std::vector<uint8_t> RawDeflate(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(text.size() + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// How an entry's stored bytes reach its decoder: streamed through zlib, from a
// stream that may be decoded in one call (an unencrypted entry), or already in
// memory (a small entry inside the bytes read around its local header).
enum class Feed { Streamed, Whole, InMemory };

// Read in steps of `step` bytes: a step as large as the entry lets it be decoded
// straight into the reader's buffer.
int DecodeAll(std::vector<uint8_t> raw, uint64_t size, uint32_t crc, std::string* text, Feed feed,
              size_t step) {
  ZipMethodSpec spec;
  spec.method = 8;
  spec.unpackedSize = size;
  spec.wholeInput = raw.size();
  std::unique_ptr<ZipEntryStream> stream;
  if (feed == Feed::InMemory) {
    const size_t stored = raw.size();
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(raw));
    stream = CreateDecodingStream(std::shared_ptr<const uint8_t>(bytes, bytes->data()), stored, spec, crc, true);
  } else {
    auto source = std::make_unique<MemoryStream>(std::move(raw));
    stream = feed == Feed::Whole ? CreateDecodingStream(std::move(source), spec, crc, true)
                                 : CreateDecodingStream(std::move(source), CreateInflateDecoder(), size, crc, true);
  }
  std::vector<char> buf(step);
  for (;;) {
    size_t got = 0;
    const int rc = stream->Read(buf.data(), buf.size(), &got);
    if (rc != ZK_OK) return rc;
    if (got == 0) return ZK_OK;
    text->append(buf.data(), got);
  }
}

// Streamed or decoded in one call, an entry gives the same bytes and the same result.
TEST(ZipDecodingStream, ChecksSizeCrcAndTruncation) {
  const std::string text = "the quick brown fox jumps over the lazy dog, twice: the quick brown fox";
  const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size());
  const auto raw = RawDeflate(text);
  std::vector<uint8_t> damaged = raw;
  damaged[2] ^= 0x5a;
  const struct {
    const char* what;
    std::vector<uint8_t> raw;
    uint64_t size;
    uint32_t crc;
    int result;
    std::string out;
  } cases[] = {
      {"whole", raw, text.size(), crc, ZK_OK, text},
      {"wrong crc", raw, text.size(), crc ^ 1, ZK_BAD_CRC, text},
      {"more than declared", raw, text.size() - 1, crc, ZK_BAD_CRC, text.substr(0, text.size() - 1)},
      // Data that ends early is damaged data, as unzip says it: a bad CRC.
      {"less than declared", raw, text.size() + 1, crc, ZK_BAD_CRC, text},
      {"truncated", {raw.begin(), raw.begin() + raw.size() / 2}, text.size(), crc, ZK_UNEXPECTED_EOF, ""},
      {"damaged", damaged, text.size(), crc, -1, ""},
  };
  for (const auto& c : cases) {
    std::string streamed;
    const int streamedRc = DecodeAll(c.raw, c.size, c.crc, &streamed, Feed::Streamed, 5);
    for (const Feed feed : {Feed::Whole, Feed::InMemory}) {
      for (const size_t step : {size_t{5}, size_t{4096}}) {
        std::string other;
        EXPECT_EQ(DecodeAll(c.raw, c.size, c.crc, &other, feed, step), streamedRc)
            << c.what << " feed " << static_cast<int>(feed) << " step " << step;
        EXPECT_EQ(other, streamed) << c.what << " feed " << static_cast<int>(feed) << " step " << step;
      }
    }
    if (c.result >= 0) {
      EXPECT_EQ(streamedRc, c.result) << c.what;
    }
    if (c.result == ZK_OK || c.result == ZK_BAD_CRC) {
      EXPECT_EQ(streamed, c.out) << c.what;
    }
  }
}

}  // namespace
