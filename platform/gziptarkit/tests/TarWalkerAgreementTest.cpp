// The listing's own header walker against libarchive on the same tars: every
// entry, field, error and damage mark alike, whether the walker reads a tar
// through or hands it to libarchive part way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ResultCodes.h"
#include "TarHeaderWalker.h"
#include "TarReader.h"
#include "TempFolderPattern.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// The engine's tar and gzip fixtures, which the kit reads for it.
std::string Fixture(const std::string& name) {
  // Fixture("") gives the fixtures folder itself, with a trailing slash, which
  // FixturesListAsLibarchiveDoes walks.
  return std::string(BRONTAL_SOURCE_ROOT) + "/engine/gziptar/tests/fixtures/" + name;
}

// Missing parent folders are made first, so any path inside a fresh scratch folder can be written;
// the data goes out byte for byte, NULs included.
void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// A temporary folder made by mkdtemp from TempFolderPattern, removed with all it holds when the
// object goes out of scope.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = TempFolderPattern("gtkit-test");
    // mkdtemp fills in the template in place, which is why it gets pattern.data() of a non-const
    // string.
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// rc ends as the first code other than AR_OK, from Open or NextListed, so two listings match only
// if they stopped the same way.
struct Listing {
  std::vector<gtkit::TarListedEntry> entries;
  int rc = AR_OK;
  bool damaged = false;
};

// A reader for headers only lists through libarchive alone.
Listing Listed(const std::string& path, gtkit::TarReader::Reading reading) {
  Listing listing;
  gtkit::TarReader reader;
  // A failed Open leaves no entries and damaged false.
  if ((listing.rc = reader.Open(path, reading)) != AR_OK) return listing;
  gtkit::TarListedEntry entry;
  while ((listing.rc = reader.NextListed(&entry)) == AR_OK) listing.entries.push_back(entry);
  // Read once the loop has run the whole listing.
  listing.damaged = reader.damaged();
  return listing;
}

// True when the walker reads the whole tar itself, never handing it to libarchive.
bool WalkerReadsItThrough(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const uint64_t size = fs::file_size(path);
  gtkit::TarHeaderWalker walker(fd, size, 0);
  gtkit::TarListedEntry entry;
  gtkit::TarHeaderWalker::Step step;
  // Damaged steps are passed over like entries. The loop stops at the first other step, and only
  // End counts as reading the tar through; any other step is where the walker would hand the rest
  // to libarchive.
  while ((step = walker.Next(&entry)) == gtkit::TarHeaderWalker::Step::Entry ||
         step == gtkit::TarHeaderWalker::Step::Damaged) {
  }
  close(fd);
  return step == gtkit::TarHeaderWalker::Step::End;
}

void ExpectSameListing(const std::string& path) {
  // The walker's listing is compared with libarchive's own, field by field, in the same order.
  const Listing walked = Listed(path, gtkit::TarReader::Reading::Listing);
  const Listing expected = Listed(path, gtkit::TarReader::Reading::HeadersOnly);
  EXPECT_EQ(walked.rc, expected.rc);
  EXPECT_EQ(walked.damaged, expected.damaged);
  // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
  ASSERT_EQ(walked.entries.size(), expected.entries.size());
  for (size_t i = 0; i < walked.entries.size(); ++i) {
    const auto& a = walked.entries[i];
    const auto& b = expected.entries[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.checksum, b.checksum);
    EXPECT_EQ(a.isFolder, b.isFolder);
  }
}

std::string Octal(uint64_t value, int digits) {
  char text[32];
  // Zero-padded octal of exactly `digits` digits, e.g. Octal(0644, 7) gives "0000644"; put copies
  // only the digits, so the field's last byte keeps the header's zero fill.
  std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(value));
  return text;
}

// Ustar writes the POSIX magic "ustar\0" "00", Gnu writes "ustar  \0", and Old leaves the magic
// field zeroed.
enum class Magic { Ustar, Gnu, Old };

// One header block; `sizeField` stands in for the size when given.
std::string Header(const std::string& name, char type, uint64_t size, Magic magic = Magic::Ustar,
                   const std::string& link = "", const std::string& prefix = "",
                   uint32_t mode = 0644, const std::string& sizeField = "") {
  // Offsets follow the ustar layout: name 0, mode 100, uid 108, gid 116, size 124, mtime 136,
  // checksum 148, type 156, link 157, magic 257, prefix 345.
  std::string h(512, '\0');
  auto put = [&](size_t at, const std::string& text) { h.replace(at, text.size(), text); };
  // Names over 100 bytes are cut here; a longer name reaches the tar through LongName or Pax.
  put(0, name.substr(0, 100));
  put(100, Octal(mode, 7));
  put(108, Octal(1000, 7));
  put(116, Octal(1000, 7));
  // A given sizeField is copied as it stands, e.g. 12 base-256 bytes or "12x", with any bytes
  // after it left zero.
  put(124, sizeField.empty() ? Octal(size, 11) : sizeField);
  // The time depends on the size, so entries of different sizes also carry different times.
  put(136, Octal(1700000000 + size, 11));
  h[156] = type;
  put(157, link);
  if (magic == Magic::Ustar) put(257, std::string("ustar\0" "00", 8));
  if (magic == Magic::Gnu) put(257, std::string("ustar  \0", 8));
  put(345, prefix);
  // The checksum is summed with its own field as eight spaces, then stored as six octal digits, a
  // NUL at 154 and the space left at 155.
  put(148, "        ");
  unsigned sum = 0;
  for (const char c : h) sum += static_cast<unsigned char>(c);
  put(148, Octal(sum, 6));
  h[154] = '\0';
  return h;
}

std::string Padded(const std::string& data) {
  // Pads up to the next multiple of 512: 1 byte gets 511 zeros, while 512 bytes or none get no
  // padding, since the outer % 512 turns 512 into 0.
  return data + std::string((512 - data.size() % 512) % 512, '\0');
}

std::string Member(const std::string& name, char type, const std::string& data,
                   Magic magic = Magic::Ustar, const std::string& link = "") {
  return Header(name, type, data.size(), magic, link) + Padded(data);
}

std::string LongName(char type, const std::string& text) {
  // A GNU long name ('L') or long link ('K') entry for the next header; the text is stored with a
  // closing NUL that its size counts, e.g. the 159-byte longName gives size 160.
  return Header("././@LongLink", type, text.size() + 1, Magic::Gnu) + Padded(text + '\0');
}

std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  // A record's length counts its own digits: " uid=5\n" is 7 bytes, the search starts at 8, and
  // "8" plus 7 is 8, giving "8 uid=5\n".
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) ++length;
  return std::to_string(length) + body;
}

std::string Pax(const std::string& records) {
  // An 'x' header, whose records apply to the next entry only.
  return Header("PaxHeaders/x", 'x', records.size()) + Padded(records);
}

// Two zero blocks, the end-of-archive mark.
const std::string kEnd(1024, '\0');

TEST(TarWalker, ListsAsLibarchiveDoes) {
  const std::string longName = "deep/" + std::string(150, 'n') + ".txt";
  // Byte 150 is one of the checksum field's octal digits (148 to 153).
  std::string badChecksum = Header("bad.txt", '0', 0);
  badChecksum[150] = '1';
  std::string nameWithBytes = "caf\xc3\xa9.txt";
  struct Case {
    const char* what;
    std::string tar;
    // Whether WalkerReadsItThrough must reach End; in the false cases libarchive takes over part
    // way, and the listings must still match.
    bool walkedThrough;
  } cases[] = {
      {"ustar files, folders and links of odd sizes",
       Member("dir/", '5', "") + Member("dir/empty", '0', "") + Member("dir/one", '0', "x") +
           Member("dir/block", '0', std::string(512, 'b')) +
           Member("dir/more", '0', std::string(513, 'm')) + Member("link", '2', "", Magic::Ustar, "dir/one") +
           Member("hard", '1', "", Magic::Ustar, "dir/one") + Member("fifo", '6', "") +
           Member("dir-no-slash", '5', "") + Member("nul-type", '\0', "abc") + kEnd,
       true},
      {"ustar prefix", Header("name.txt", '0', 3, Magic::Ustar, "", "some/prefix") + Padded("abc") +
                           Header("b", '0', 0, Magic::Ustar, "", "ends/") + kEnd,
       true},
      {"GNU long names and links",
       LongName('L', longName) + Member(longName.substr(0, 100), '0', "long\n", Magic::Gnu) +
           LongName('K', std::string(120, 'k')) + LongName('L', "long-link") +
           Member("short", '1', "", Magic::Gnu, "k") + Member("gnu-dir/", '5', "", Magic::Gnu) + kEnd,
       true},
      {"pax records",
       Pax(PaxRecord("path", longName) + PaxRecord("mtime", "1700000123.25") +
           PaxRecord("uid", "5") + PaxRecord("uname", "someone") + PaxRecord("size", "700")) +
           Member("short", '0', std::string(700, 'p')) +
           Pax(PaxRecord("linkpath", std::string(130, 'l'))) + Member("sym", '2', "") +
           Pax(PaxRecord("path", "folder/")) + Member("x", '0', "") + kEnd,
       true},
      {"old tar: a file whose name ends in a slash is a folder",
       Member("old/", '0', "", Magic::Old) + Member("old/f", '0', "data", Magic::Old) + kEnd, true},
      {"a bad checksum is passed over",
       Member("a", '0', "1") + badChecksum + Member("b", '0', "2") + kEnd, true},
      {"no end blocks", Member("a", '0', "1") + Member("b", '0', "2"), true},
      {"only end blocks", kEnd, true},
      {"an empty file", "", false},
      {"a file shorter than a block", "hello", false},
      {"a hard link with data", Member("a", '0', "1") + Header("h", '1', 5, Magic::Ustar, "a") +
                                    Padded("hello") + Member("c", '0', "3") + kEnd,
       false},
      {"a name that is not ASCII",
       Member("a", '0', "1") + Member(nameWithBytes, '0', "2") + Member("c", '0', "3") + kEnd, false},
      {"a global pax header part way",
       Member("a", '0', "1") + Header("g", 'g', 0) + Member("b", '0', "2") + kEnd, false},
      {"a base-256 size",
       Member("a", '0', "1") + Header("big", '0', 0, Magic::Gnu, "", "", 0644,
                                      std::string("\x80\0\0\0\0\0\0\0\0\0\0\x02", 12)) +
           Padded("xx") + kEnd,
       false},
      {"a header cut short", Member("a", '0', "1") + Member("b", '0', "2").substr(0, 300), false},
      {"data cut short", Member("a", '0', "1") + Member("b", '0', std::string(2000, 'b')).substr(0, 1200),
       false},
      {"a long name header cut short", Member("a", '0', "1") + LongName('L', longName).substr(0, 600),
       false},
      {"an unknown pax record", Pax(PaxRecord("hdrcharset", "BINARY")) + Member("a", '0', "1") + kEnd,
       false},
      {"a size field that is no number",
       Member("a", '0', "1") + Header("b", '0', 0, Magic::Ustar, "", "", 0644, "12x") + kEnd, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder per case, removed when the iteration ends.
    ScratchFolder scratch;
    const std::string path = scratch / "case.tar";
    WriteFile(path, c.tar);
    EXPECT_EQ(WalkerReadsItThrough(path), c.walkedThrough);
    ExpectSameListing(path);
  }
}

// Every fixture, tar or not: what is no tar must fail alike too.
TEST(TarWalker, FixturesListAsLibarchiveDoes) {
  // Files that are no tar are included too: their rc and damaged mark must match libarchive's.
  for (const auto& file : fs::directory_iterator(Fixture(""))) {
    SCOPED_TRACE(file.path().filename().string());
    ExpectSameListing(file.path().string());
  }
}

}  // namespace
