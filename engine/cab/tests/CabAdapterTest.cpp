#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CabAdapter.h"
#include "testing/HandlerTestSupport.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

using handler_test::Md5OfFile;
using handler_test::TempDir;
using Host = handler_test::RecordingHost;

namespace {

const fs::path kFixtures = fs::path(BRONTAL_SOURCE_ROOT) / "engine/cab/tests/fixtures";
const fs::path kOutside = fs::path(BRONTAL_OUTSIDE_FIXTURES) / "cab-libmspack";

struct Expected {
  int testStatus = 0;
  struct File {
    uint64_t size;
    std::string md5;  // "FAIL" when cabextract could not decompress it
    std::string name;
  };
  std::vector<File> files;
};

Expected ReadExpected(const std::string& name) {
  Expected e;
  std::ifstream in(kFixtures / "expected" / (name + ".txt"));
  std::string line;
  std::getline(in, line);
  e.testStatus = line == "test 0" ? 0 : 1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Expected::File f;
    std::string size;
    std::getline(fields, size, '\t');
    std::getline(fields, f.md5, '\t');
    std::getline(fields, f.name);
    f.size = std::stoull(size);
    e.files.push_back(f);
  }
  return e;
}


class CabAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { Host::Current() = &host; }
  ExtractRequest Request(const fs::path& archive, int overwriteMode = 0) {
    ExtractRequest r;
    r.archivePath = archive.string();
    r.destination = (out.path() / "dest").string();
    r.overwriteMode = overwriteMode;
    r.callback = &Host::Callback;
    return r;
  }
  fs::path Dest() const { return out.path() / "dest"; }

  CCabAdapter cab;
  Host host;
  TempDir out;
};

// Listing, testing and extracting agree with cabextract on every good cabinet,
// and the extracted bytes are the ones cabextract tested.
TEST_F(CabAdapterTest, MatchesCabextractOnGoodCabinets) {
  struct Case {
    std::string expected;
    fs::path path;
  } cases[] = {
      {"stored", kFixtures / "stored.cab"},
      {"mszip", kFixtures / "mszip.cab"},
      {"attributes", kFixtures / "attributes.cab"},
      {"mszip_lzx_qtm", kOutside / "mszip_lzx_qtm.cab"},
      {"normal_2files_1folder", kOutside / "normal_2files_1folder.cab"},
      {"normal_2files_2folders", kOutside / "normal_2files_2folders.cab"},
      {"normal_255c_filename", kOutside / "normal_255c_filename.cab"},
      {"reserve_HFD", kOutside / "reserve_HFD.cab"},
      {"reserve_-F-", kOutside / "reserve_-F-.cab"},
      {"hidden-files", kOutside / "hidden-files.cab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_TRUE(fs::exists(c.path)) << "committed fixture missing: " << c.path;
    const Expected e = ReadExpected(c.expected);
    ASSERT_EQ(e.testStatus, 0);

    std::vector<ArchiveItem> items;
    ASSERT_EQ(cab.List(c.path, items, &Host::Callback), AR_OK);
    ASSERT_EQ(items.size(), e.files.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].name, e.files[i].name);
      EXPECT_EQ(items[i].originalSize, e.files[i].size);
    }
    EXPECT_EQ(cab.Test(c.path, &Host::Callback), AR_OK);

    TempDir dest;
    ExtractRequest r = Request(c.path);
    r.destination = dest.path().string();
    ASSERT_EQ(cab.Extract(r), AR_OK);
    for (const auto& f : e.files) {
      if (f.name == "folder") continue;  // a folder entry of attributes.cab
      EXPECT_EQ(Md5OfFile(dest.path() / f.name), f.md5) << f.name;
    }
  }
}

// Damaged and hostile cabinets: no crash, no hang; where cabextract fails the test,
// ours fails too and never reports success.
// Names in the Windows writer's code page (here CP932) list and extract as
// written: the second byte 0x5C of 表 is part of its character, no separator.
TEST_F(CabAdapterTest, NamesInTheWritersCodePageKeepTheirFolders) {
  const fs::path cabinet =
      fs::path(BRONTAL_OUTSIDE_FIXTURES) / "names-libarchive/test_read_format_cab_filename_cp932.cab";
  std::vector<ArchiveItem> items;
  ASSERT_EQ(cab.List(cabinet, items, &Host::Callback), AR_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "表だよ/漢字.txt");
  EXPECT_EQ(items[1].name, "表だよ/一覧表.txt");
  ASSERT_EQ(cab.Extract(Request(cabinet, 3)), AR_OK);
  std::vector<std::string> made;
  for (const auto& e : fs::recursive_directory_iterator(Dest())) made.push_back(fs::relative(e.path(), Dest()).string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"表だよ", "表だよ/一覧表.txt", "表だよ/漢字.txt"}));
}

TEST_F(CabAdapterTest, DamagedCabinetsFailCleanly) {
  ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  for (const auto& entry : fs::directory_iterator(kOutside)) {
    if (entry.path().extension() != ".cab") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const Expected e = ReadExpected(name);
    const auto start = std::chrono::steady_clock::now();

    std::vector<ArchiveItem> items;
    const int listed = cab.List(entry.path(), items, nullptr);
    const int tested = cab.Test(entry.path(), nullptr);
    TempDir dest;
    ExtractRequest r = Request(entry.path());
    r.destination = dest.path().string();
    const int extracted = cab.Extract(r);
    if (e.testStatus != 0) {
      EXPECT_NE(tested, AR_OK);
      EXPECT_TRUE(listed != AR_OK || extracted != AR_OK);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

// Our own header reading and the decompressors meet cut and altered cabinets:
// nothing crashes, nothing lands outside, and a cut cabinet never tests as good.
TEST_F(CabAdapterTest, CutAndAlteredCabinetsAreHandled) {
  for (const char* name : {"mszip.cab", "attributes.cab"}) {
    TempDir copies;
    for (const auto& copy : handler_test::MakeDamagedCopies(kFixtures / name, copies.path(), 40)) {
      SCOPED_TRACE(copy.filename().string());
      std::vector<ArchiveItem> items;
      cab.List(copy, items, nullptr);
      const int tested = cab.Test(copy, nullptr);
      if (copy.filename().string().rfind("cut", 0) == 0) {
        EXPECT_NE(tested, AR_OK);
      }
      TempDir dest;
      ExtractRequest r = Request(copy);
      r.destination = (dest.path() / "x").string();
      cab.Extract(r);
      for (const auto& entry : fs::directory_iterator(dest.path())) EXPECT_EQ(entry.path().filename(), "x");
    }
  }
}

// Data that cannot be decoded is damaged data and data cut short an unexpected
// end, not a broken cabinet layout; the status line says which file it was.
TEST_F(CabAdapterTest, DamagedDataIsReportedAsSuchWithTheFilesName) {
  const struct {
    const char* name;
    int result;
  } cases[] = {{"lzx-premature-matches.cab", AR_BAD_CRC},
               {"lzx-main-tree-no-lengths.cab", AR_BAD_CRC},
               {"partial_nodata.cab", AR_UNEXPECTED_EOF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ArchiveItem> items;
    ASSERT_EQ(cab.List(kOutside / c.name, items, nullptr), AR_OK);
    ASSERT_FALSE(items.empty());
    host.messages.clear();
    EXPECT_EQ(cab.Extract(Request(kOutside / c.name, 3)), c.result);
    EXPECT_TRUE(host.Saw(std::string(ExtractionErrorText(c.result)) + " '" + items[0].name + "'"));
  }
}

// Damaged cabinets found by fuzzing: each fails with its code, extraction too,
// and nothing crashes.
TEST_F(CabAdapterTest, FuzzFoundCabinetsFailWithTheirCodes) {
  const struct {
    const char* name;
    int listed;
    int tested;
  } cases[] = {
      // A data block that goes on in a next cabinet the set does not have.
      {"split_block_no_next.cab", AR_OK, AR_BAD_CRC},
      // An empty file that goes on from a previous cabinet, behind a header
      // whose offset of the file list points elsewhere: the set is incomplete.
      {"files_offset_hides_continued_file.cab", AR_OK, AR_BAD_CRC},
      // An LZX folder whose window size the format does not allow: that file is
      // damage (libmspack calls it a want of memory), the files after it are
      // still extracted (the replay test holds them against libmspack's).
      {"lzx_window_out_of_range.cab", AR_OK, AR_BAD_STRUCTURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ArchiveItem> items;
    EXPECT_EQ(cab.List(kFixtures / c.name, items, nullptr), c.listed);
    EXPECT_EQ(cab.Test(kFixtures / c.name, nullptr), c.tested);
    TempDir dest;
    ExtractRequest r = Request(kFixtures / c.name);
    r.destination = dest.path().string();
    EXPECT_EQ(cab.Extract(r), c.tested);
  }
}

TEST_F(CabAdapterTest, CabinetSetIsReadAcrossItsParts) {
  ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  TempDir set;
  for (int i = 1; i <= 5; ++i)
    fs::copy_file(kOutside / ("multi_basic_pt" + std::to_string(i) + ".cab"),
                  set.path() / ("cabd_multi_basic_pt" + std::to_string(i) + ".cab"));
  const fs::path first = set.path() / "cabd_multi_basic_pt1.cab";
  const Expected e = ReadExpected("multi_basic_set");
  std::vector<ArchiveItem> items;
  ASSERT_EQ(cab.List(first, items, nullptr), AR_OK);
  ASSERT_EQ(items.size(), e.files.size());
  EXPECT_EQ(cab.Test(first, nullptr), AR_OK);
  ASSERT_EQ(cab.Extract(Request(first)), AR_OK);
  for (const auto& f : e.files) EXPECT_EQ(Md5OfFile(Dest() / f.name), f.md5) << f.name;

  // Without its later parts the set cannot be read whole, and says so.
  fs::remove(set.path() / "cabd_multi_basic_pt3.cab");
  EXPECT_NE(cab.Test(first, nullptr), AR_OK);
}

TEST_F(CabAdapterTest, ListingShowsMethodsAttributesDatesAndPackedSizes) {
  std::vector<ArchiveItem> items;
  ASSERT_EQ(cab.List(kFixtures / "attributes.cab", items, &Host::Callback), AR_OK);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].attributes, "a----r");
  EXPECT_EQ(items[1].attributes, "a---h-");
  EXPECT_EQ(items[2].attributes, "-d----");
  EXPECT_EQ(items[0].date, "06/15/2010  12:34:56");
  EXPECT_EQ(items[0].method, "-stored-");
  EXPECT_EQ(items[0].packedSize, items[0].originalSize);
  EXPECT_EQ(items[0].ratio, "100.0%");
  EXPECT_EQ(host.Count(EHC_FOUND_ITEM), 4);
  EXPECT_EQ(host.messages[0].text, "Found Item 'readonly.txt'...");

  items.clear();
  ASSERT_EQ(cab.List(kOutside / "mszip_lzx_qtm.cab", items, nullptr), AR_OK);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].method, "-mszip-");
  EXPECT_EQ(items[1].method, "-lzx-");
  EXPECT_EQ(items[2].method, "-quantum-");

  items.clear();
  ASSERT_EQ(cab.List(kFixtures / "mszip.cab", items, nullptr), AR_OK);
  EXPECT_LT(items[2].packedSize, items[2].originalSize / 5);  // big.txt compresses well
  // Three files share one compressed folder: each one's part is an estimate and says so.
  for (const ArchiveItem& item : items) EXPECT_EQ(item.ratio.substr(0, 1), "~") << item.name;

  ArchiveTotals info;
  std::string comment = "left over";
  ASSERT_EQ(cab.Info((kFixtures / "mszip.cab").string(), info, comment), AR_OK);
  EXPECT_EQ(info.files, 3);
  EXPECT_EQ(info.originalTotal, 6 + 7 + 61500);
  EXPECT_GT(info.packedTotal, 0);
  EXPECT_LT(info.packedTotal, static_cast<int64_t>(fs::file_size(kFixtures / "mszip.cab")));
  EXPECT_EQ(info.madeByVersion, 16);
  EXPECT_TRUE(comment.empty());

  // A folder entry counts as a file and a folder.
  ASSERT_EQ(cab.Info((kFixtures / "attributes.cab").string(), info, comment), AR_OK);
  EXPECT_EQ(info.files, 4);
  EXPECT_EQ(info.folders, 1);
}

TEST_F(CabAdapterTest, StoppingTheListingKeepsWhatWasFound) {
  int found = 0;
  host.answer = [&](int code, std::string*, int*) { return code == EHC_FOUND_ITEM && ++found == 2; };
  std::vector<ArchiveItem> items;
  EXPECT_EQ(cab.List(kFixtures / "stored.cab", items, &Host::Callback), AR_CANCELLED);
  EXPECT_EQ(items.size(), 1u);
}

TEST_F(CabAdapterTest, IdentifyCountsFilesAndRejectsOthers) {
  unsigned count = 0;
  EXPECT_TRUE(cab.Identify((kFixtures / "stored.cab").string(), &count));
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(cab.Identify((kFixtures / "make-fixtures.sh").string(), &count));
  EXPECT_FALSE(cab.Identify((kFixtures / "missing.cab").string(), &count));
}

TEST_F(CabAdapterTest, TestingWritesNothingAndReportsEachFile) {
  const fs::path cwd = fs::current_path();
  fs::current_path(out.path());
  EXPECT_EQ(cab.Test(kFixtures / "mszip.cab", &Host::Callback), AR_OK);
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(out.path()));
  EXPECT_EQ(host.Count(EHC_ITEM_DONE), 3);
  EXPECT_EQ(host.messages[0].text, "Testing 'hello.txt'...");

  // A stop from the host ends the test as cancelled.
  host.answer = [](int, std::string*, int*) { return 1; };
  EXPECT_EQ(cab.Test(kFixtures / "mszip.cab", &Host::Callback), AR_CANCELLED);
}

TEST_F(CabAdapterTest, ExtractionRestoresTimesAndReadOnlyBit) {
  ASSERT_EQ(cab.Extract(Request(kFixtures / "attributes.cab")), AR_OK);
  struct stat st{};
  ASSERT_EQ(stat((Dest() / "readonly.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  std::tm tm = *std::localtime(&st.st_mtime);
  EXPECT_EQ(tm.tm_year + 1900, 2010);
  EXPECT_EQ(tm.tm_hour, 12);
  EXPECT_EQ(tm.tm_sec, 56);
  ASSERT_EQ(stat((Dest() / "hidden.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0200, 0u);
  EXPECT_TRUE(fs::is_directory(Dest() / "folder"));
  EXPECT_EQ(WholeFile(Dest() / "café.txt"), "latin-1 name\n");
}

TEST_F(CabAdapterTest, SelectionAndFolderNames) {
  ExtractRequest r = Request(kFixtures / "stored.cab");
  r.selection = {{"sub\\*.*"}};
  ASSERT_EQ(cab.Extract(r), AR_OK);
  EXPECT_EQ(WholeFile(Dest() / "sub/dir/nested.txt"), "nested\n");
  EXPECT_FALSE(fs::exists(Dest() / "hello.txt"));

  TempDir flat;
  r.destination = flat.path().string();
  r.selection = {{"SUB/DIR/NESTED.TXT"}, {"hello.txt"}};
  r.useFolderNames = false;
  ASSERT_EQ(cab.Extract(r), AR_OK);
  EXPECT_TRUE(fs::exists(flat.path() / "nested.txt"));
  EXPECT_TRUE(fs::exists(flat.path() / "hello.txt"));
  EXPECT_FALSE(fs::exists(flat.path() / "big.txt"));
}

TEST_F(CabAdapterTest, HostileNamesStayInsideTheDestination) {
  ASSERT_EQ(cab.Extract(Request(kFixtures / "hostile_names.cab")), AR_OK);
  EXPECT_EQ(WholeFile(Dest() / "evil.txt"), "evil\n");
  EXPECT_EQ(WholeFile(Dest() / "tmp/absolute.txt"), "absolute\n");
  EXPECT_EQ(WholeFile(Dest() / "ok.txt"), "ok\n");
  EXPECT_FALSE(fs::exists(out.path() / "evil.txt"));
}

TEST_F(CabAdapterTest, OverwriteModes) {
  fs::create_directories(Dest());
  const std::string longer(5000, 'x');
  std::ofstream(Dest() / "hello.txt") << longer;
  std::ofstream(Dest() / "big.txt") << "old";

  // Skip all: existing targets are kept with a notice, the others written.
  ExtractRequest r = Request(kFixtures / "stored.cab", 2);
  ASSERT_EQ(cab.Extract(r), AR_OK);
  EXPECT_EQ(WholeFile(Dest() / "hello.txt"), longer);
  EXPECT_TRUE(fs::exists(Dest() / "sub/dir/nested.txt"));
  EXPECT_EQ(host.Count(EHC_NOTICE), 2);

  // Overwrite all: a longer existing file is replaced by exactly the new bytes.
  ASSERT_EQ(cab.Extract(Request(kFixtures / "stored.cab", 3)), AR_OK);
  EXPECT_EQ(WholeFile(Dest() / "hello.txt"), "hello\n");

  // Ask: a new name writes beside the existing file, which stays untouched.
  std::ofstream(Dest() / "readonly.txt") << "mine";
  host.answer = [](int code, std::string* newName, int* reply) {
    if (code == EHC_QUERY_OVERWRITE) {
      *newName = "renamed.txt";
      *reply = EHR_YES;
    }
    return 0;
  };
  r = Request(kFixtures / "attributes.cab", 0);
  r.selection = {{"readonly.txt"}};
  ASSERT_EQ(cab.Extract(r), AR_OK);
  EXPECT_EQ(WholeFile(Dest() / "readonly.txt"), "mine");
  EXPECT_EQ(WholeFile(Dest() / "renamed.txt"), "read only\n");
  struct stat st{};
  ASSERT_EQ(stat((Dest() / "renamed.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);

  // Ask, answered with cancel: the extraction stops as cancelled.
  host.answer = [](int code, std::string*, int* reply) {
    if (code == EHC_QUERY_OVERWRITE) *reply = EHR_CANCEL;
    return 0;
  };
  EXPECT_EQ(cab.Extract(Request(kFixtures / "stored.cab", 0)), AR_CANCELLED);
}

}  // namespace
