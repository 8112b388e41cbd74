/*
 * Tests for the search core, run without a window. Fixture archives check the entry-name test,
 * which reads only each archive's central directory. A temporary tree built in WalkTree::SetUp is
 * searched by ZipSearchWalk in time-sliced steps and compared as relative paths. Further tests
 * cover the texts for sizes, times and status lines, and a project's round trip through the
 * registry layer under its saved-projects key.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "FoundZipTexts.h"
#include "Registry.h"
#include "SearchZipsStrings.h"
#include "ZipContainsTest.h"
#include "ZipSearchProjects.h"
#include "ZipSearchWalk.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(BRONTAL_SOURCE_ROOT) / "searchzips/core/tests/fixtures";

// EXPECT_TRUE records the failure but the path is still returned, so the caller goes on and its
// own check fails with this message beside it.
fs::path Fixture(const char* name) {
  const fs::path path = kFixtures / name;
  EXPECT_TRUE(fs::exists(path)) << "missing fixture " << path;
  return path;
}

TEST(ZipContains, ReadsOnlyTheCentralDirectory) {
  struct Case {
    const char* fixture;
    const char* pattern;
    ZipContainsResult expected;
  };
  // Each row checks one fixture and pattern; the bottom five must come back Damaged, not Match or
  // NoMatch.
  const Case cases[] = {
      // The first entry keeps its sizes after its data; the second still counts.
      {"streamed_then_match.zip", "readme.txt", ZipContainsResult::Match},
      {"streamed_then_match.zip", "*.TXT", ZipContainsResult::Match},
      {"streamed_then_match.zip", "docs", ZipContainsResult::NoMatch},
      {"zip64_match.zip", "readme.txt", ZipContainsResult::Match},
      {"deep_folder.zip", "readme.*", ZipContainsResult::Match},
      {"deep_folder.zip", "h", ZipContainsResult::NoMatch},  // folders are not files
      {"cp437_name.zip", "men\xC3\x9C.TXT", ZipContainsResult::Match},
      {"utf8_name.zip", "\xC3\x9C" "berblick.*", ZipContainsResult::Match},
      {"empty.zip", "*", ZipContainsResult::NoMatch},
      {"not_a_zip.zip", "*", ZipContainsResult::Damaged},
      {"cut_short.zip", "*", ZipContainsResult::Damaged},
      {"hostile_huge_count.zip", "*", ZipContainsResult::Damaged},
      {"hostile_offset_past_end.zip", "*", ZipContainsResult::Damaged},
      {"hostile_size_past_end.zip", "*", ZipContainsResult::Damaged},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZipContainsFile(Fixture(c.fixture).string(), c.pattern), c.expected)
        << c.fixture << " / " << c.pattern;
  }
  // A path that does not exist gives CannotOpen, while a file that exists but is no ZIP gives
  // Damaged.
  EXPECT_EQ(ZipContainsFile((kFixtures / "no such.zip").string(), "*"),
            ZipContainsResult::CannotOpen);
}

class WalkTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs in separate folders, and remove_all clears what an
    // earlier run with the same id left behind.
    root_ = fs::temp_directory_path() / ("searchzips-walk-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dir." / "deeper");
    fs::create_directories(root_ / "sub");
    fs::create_directories(root_ / "locked");
    fs::copy_file(Fixture("deep_folder.zip"), root_ / "REPORT.ZIP");
    // None of the expected sets in the tests below contain this file.
    std::ofstream(root_ / "a.zip").close();  // zero bytes: never listed
    std::ofstream(root_ / "notes.zip.txt") << "not matched by *.zip";
    fs::copy_file(Fixture("not_a_zip.zip"), root_ / "dir." / "x.zip");
    fs::copy_file(Fixture("streamed_then_match.zip"), root_ / "sub" / "inner.zip");
    fs::copy_file(Fixture("zip64_match.zip"), root_ / "locked" / "hidden.zip");
    // "loop" points back at sub's parent; a walk that entered it would reach every archive again,
    // which the duplicate check in Search reports.
    fs::create_directory_symlink("..", root_ / "sub" / "loop");
    fs::create_symlink("../REPORT.ZIP", root_ / "sub" / "link.zip");
    // A sparse file of 5 GiB against limits near 4 GiB.
    const int fd = open((root_ / "big.zip").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 5 << 30 is 5,368,709,120 bytes, above the 4,294,967,296 of kFourGiB; ftruncate makes it
    // sparse, so no data is written.
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
    close(fd);
    fs::copy_file(Fixture("not_a_zip.zip"), root_ / "sub" / "secret.zip");
    fs::permissions(root_ / "sub" / "secret.zip", fs::perms::none);
    // Permissions do not hold back root, so each test asks access() and adjusts what it expects.
    secretReadable_ = access((root_ / "sub" / "secret.zip").c_str(), R_OK) == 0;
    fs::permissions(root_ / "locked", fs::perms::none);
    lockedReadable_ = access((root_ / "locked").c_str(), R_OK | X_OK) == 0;
  }
  void TearDown() override {
    // remove_all cannot go into a folder with no permissions, so they are given back first.
    fs::permissions(root_ / "locked", fs::perms::owner_all);
    fs::remove_all(root_);
  }

  // Each Step gets one nanosecond, so the walk must stop and resume across calls. Each result
  // becomes a path below root_: root_/sub/ plus inner.zip gives "sub/inner.zip".
  std::set<std::string> Search(ZipSearchCriteria criteria, ZipSearchWalk::Progress* progress,
                               uint64_t* count) {
    criteria.startFolder = root_.string();
    ZipSearchWalk walk(criteria);
    std::vector<FoundZipRecord> found;
    // Tiny slices, as the window steps it.
    ZipSearchWalk::Progress result;
    while ((result = walk.Step(std::chrono::nanoseconds(1), &found)) ==
           ZipSearchWalk::Progress::Running) {
    }
    *progress = result;
    *count = walk.foundCount();
    std::set<std::string> names;
    for (const FoundZipRecord& record : found) {
      EXPECT_EQ(record.location.back(), '/');
      // insert().second is false for a name already seen, so an archive listed twice fails here.
      EXPECT_TRUE(names.insert((record.location + record.name).substr(root_.string().size() + 1)).second)
          << "listed twice: " << record.name;
    }
    // The count the walk keeps must agree with the records it handed out.
    EXPECT_EQ(*count, found.size());
    return names;
  }

  fs::path root_;
  bool lockedReadable_ = false;  // as root every folder and file can be read
  bool secretReadable_ = false;
};

TEST_F(WalkTree, NameSizeAndContainsFilters) {
  constexpr uint64_t kFourGiB = 4ULL << 30;
  struct Case {
    const char* label;
    ZipSearchCriteria criteria;
    std::set<std::string> expected;
  };
  std::set<std::string> all = {"REPORT.ZIP", "big.zip", "dir./x.zip", "sub/inner.zip",
                               "sub/link.zip", "sub/secret.zip"};
  if (lockedReadable_) all.insert("locked/hidden.zip");
  std::set<std::string> withReadme = {"REPORT.ZIP", "sub/inner.zip", "sub/link.zip"};
  if (lockedReadable_) withReadme.insert("locked/hidden.zip");
  // An archive that cannot be opened is listed; one that opens is tested.
  if (!secretReadable_) withReadme.insert("sub/secret.zip");
  std::set<std::string> small = all;
  small.erase("big.zip");
  // Criteria are positional: start folder, subfolders, name mask, contained name, then at-least
  // and at-most bytes. In the third row 102,400 at least exceeds 51,200 at most, so nothing can
  // match.
  const Case cases[] = {
      {"every non-empty archive, symlinked folders not entered", {"", true, "*.zip", ""}, all},
      {"subfolders off", {"", false, "*.zip", ""}, {"REPORT.ZIP", "big.zip"}},
      {"at least 100 KB and at most 50 KB", {"", true, "*.zip", "", 100 * 1024, 50 * 1024}, {}},
      {"at least 4 GiB", {"", true, "*.zip", "", kFourGiB, 0}, {"big.zip"}},
      {"at most 4 GiB", {"", true, "*.zip", "", 0, kFourGiB}, small},
      {"contains readme.txt", {"", true, "*.zip", "readme.txt"}, withReadme},
      {"contains README.TXT in its own case", {"", true, "report.zip", "README.TXT"},
       {"REPORT.ZIP"}},
  };
  for (const Case& c : cases) {
    ZipSearchWalk::Progress progress;
    uint64_t count = 0;
    EXPECT_EQ(Search(c.criteria, &progress, &count), c.expected) << c.label;
    EXPECT_EQ(progress, ZipSearchWalk::Progress::Finished) << c.label;
  }
  ZipSearchWalk::Progress progress;
  uint64_t count = 0;
  // The impossible range is searched again only to get a count of zero for the end text.
  Search({"", true, "*.zip", "", 100 * 1024, 50 * 1024}, &progress, &count);
  EXPECT_EQ(SearchEndStatus(false, count), "Search complete, no files found!");

  // An archive that cannot be read is not quietly left out: the walk names it.
  ZipSearchCriteria contains{root_.string(), true, "x.zip", "readme.txt"};
  ZipSearchWalk walk(contains);
  std::vector<FoundZipRecord> found;
  EXPECT_EQ(walk.Run(&found), ZipSearchWalk::Progress::Finished);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(walk.damagedCount(), 1u);
  EXPECT_EQ(walk.damaged(), std::vector<std::string>{(root_ / "dir." / "x.zip").string()});
  EXPECT_EQ(SearchEndStatus(false, 0) + DamagedArchivesNote(walk.damagedCount(), walk.damaged()),
            "Search complete, no files found! 1 damaged ZIP file could not be read: " +
                (root_ / "dir." / "x.zip").string());
}

TEST_F(WalkTree, StopEndsTheWalkBetweenEntries) {
  ZipSearchWalk walk({root_.string(), true, "*.zip", ""});
  std::vector<FoundZipRecord> found;
  // The first one-nanosecond slice returns Running, so a stop is pending when the next Step
  // starts.
  EXPECT_EQ(walk.Step(std::chrono::nanoseconds(1), &found), ZipSearchWalk::Progress::Running);
  walk.RequestStop();
  EXPECT_EQ(walk.Step(std::chrono::seconds(5), &found), ZipSearchWalk::Progress::Stopped);
  // Only the first slice could have found anything, so at most one record exists.
  EXPECT_LE(found.size(), 1u);
  EXPECT_EQ(SearchEndStatus(true, 0), "Searching stopped, no files found!");
  EXPECT_EQ(SearchEndStatus(true, 3), "Searching stopped, 3 files found!");
  EXPECT_EQ(SearchEndStatus(true, 1), "Searching stopped, 1 file found!");
  EXPECT_EQ(SearchProgressStatus("/srv", 1), "Searching /srv, 1 file found!");
}

TEST(ZipSearchWalk, MissingStartFolderFindsNothing) {
  ZipSearchWalk walk({"/no/such/folder", true, "*.zip", ""});
  std::vector<FoundZipRecord> found;
  // A start folder that does not exist ends the walk as Finished with no records.
  EXPECT_EQ(walk.Run(&found), ZipSearchWalk::Progress::Finished);
  EXPECT_TRUE(found.empty());
}

TEST(FoundZipTexts, SizesTimesAndSizeBoxes) {
  EXPECT_EQ(FormatFoundSize(160), "160 bytes") << "not 0KB for an archive that holds something";
  EXPECT_EQ(FormatFoundSize(1023), "1023 bytes");
  EXPECT_EQ(FormatFoundSize(1024), "1KB");
  // Kilobytes are rounded down: 1536 bytes is 1.5 KB and shows as 1KB.
  EXPECT_EQ(FormatFoundSize(1536), "1KB");
  EXPECT_EQ(FormatFoundSize(999 * 1024), "999KB");
  EXPECT_EQ(FormatFoundSize(1000 * 1024), "  1,000KB");
  // 5 << 30 bytes divided by 1024 is 5,242,880 KB; from 1,000 KB up the text gets grouping commas
  // and two leading spaces.
  EXPECT_EQ(FormatFoundSize(5ULL << 30), "  5,242,880KB");

  // timegm gives UTC seconds, so the local time zone is pinned to UTC for the printed hour to
  // match.
  setenv("TZ", "UTC", 1);
  tzset();
  const auto at = [](int hour, int minute) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from zero, so this is 5 March 2004, printed "3/05/04".
    tm.tm_year = 104, tm.tm_mon = 2, tm.tm_mday = 5, tm.tm_hour = hour, tm.tm_min = minute;
    return static_cast<int64_t>(timegm(&tm));
  };
  EXPECT_EQ(FormatFoundTime(at(14, 7)), "3/05/04 2:07 PM");
  EXPECT_EQ(FormatFoundTime(at(0, 30)), "3/05/04 12:30 AM");
  EXPECT_EQ(FormatFoundTime(at(12, 30)), "3/05/04 12:30 PM");
  EXPECT_EQ(FormatFoundTime(0), "N/A");

  uint64_t bytes = 0;
  EXPECT_TRUE(ParseKilobytes(" 100 ", &bytes));
  EXPECT_EQ(bytes, 102400u);
  EXPECT_TRUE(ParseKilobytes("4194304", &bytes));
  EXPECT_EQ(bytes, 4ULL << 30);
  // 18014398509481984 is 2^54; times 1024 it is 2^64, one past the largest uint64_t, so it must be
  // refused.
  for (const char* refused : {"", "abc", "1.5", "-1", "12kb", "18014398509481984"})
    EXPECT_FALSE(ParseKilobytes(refused, &bytes)) << refused;
}

TEST(ZipSearchProjects, SaveLoadListAndDelete) {
  ZipSearchProject project;
  project.lookIn = "/home/me";
  project.named = "*.zip";
  project.atLeastText = "100";
  project.atMostText = "";
  project.contains = "setup*.exe";
  project.includeSubfolders = false;
  project.atLeastChecked = true;
  project.atMostChecked = false;
  ASSERT_TRUE(SaveZipSearchProject("Disk\\C", project));

  HKEY key = nullptr;
  // The backslash in the name is stored as '+', because a backslash would split the registry path
  // into a subkey.
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, std::string(kSavedProjectsKey) + "\\Disk+C", &key),
            ERROR_SUCCESS);
  // The flag starts at 7, so reading 1 proves RegGetDword wrote it.
  uint32_t flag = 7;
  EXPECT_EQ(RegGetDword(key, "CheckBoxAtLeastZIPFileSize", &flag), ERROR_SUCCESS);
  EXPECT_EQ(flag, 1u);
  RegCloseKey(key);

  const auto names = ListZipSearchProjects();
  EXPECT_NE(std::find(names.begin(), names.end(), "Disk\\C"), names.end());
  const ZipSearchProject loaded = LoadZipSearchProject("Disk\\C");
  EXPECT_EQ(loaded.lookIn, "/home/me");
  EXPECT_EQ(loaded.contains, "setup*.exe");
  EXPECT_EQ(loaded.atLeastText, "100");
  EXPECT_FALSE(loaded.includeSubfolders);
  EXPECT_TRUE(loaded.atLeastChecked);
  EXPECT_FALSE(loaded.atMostChecked);

  EXPECT_TRUE(DeleteZipSearchProject("Disk\\C"));
  // Loading a deleted project gives an empty lookIn and unticked boxes.
  const ZipSearchProject gone = LoadZipSearchProject("Disk\\C");
  EXPECT_TRUE(gone.lookIn.empty());
  EXPECT_FALSE(gone.atLeastChecked);
  EXPECT_FALSE(SaveZipSearchProject("", project));
}

}  // namespace
