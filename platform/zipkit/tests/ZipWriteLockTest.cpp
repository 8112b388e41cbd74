// The zip interpreter and other writers of its archive: it waits for a writer of
// the suite, and never renames its result over a copy another program put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>

#include "ArchiveWriteLock.h"
#include "TempFolderPattern.h"
#include "WholeFile.h"
#include "ZipKit.h"
#include "ZipTestFiles.h"

namespace fs = std::filesystem;

namespace {

// Fixture: each test gets its own mkdtemp folder holding a.txt and b.txt, each containing its own
// name, plus t.zip already made by adding a.txt. original_ keeps that archive's bytes so a test
// can check later that the archive was left untouched.
class ZipWriteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = TempFolderPattern("zip-write-lock");
    folder_ = mkdtemp(pattern.data());
    archive_ = (folder_ / "t.zip").string();
    for (const char* name : {"a.txt", "b.txt"}) std::ofstream(folder_ / name) << name;
    ZipRequest first = Add("a.txt");
    // An ASSERT here ends the test before its body runs if the starting archive cannot be made.
    ASSERT_EQ(ZipKit().Run(first), ZK_OK);
    original_ = WholeFile(archive_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // One file of the fixture folder added to archive_, with relative paths and a single worker.
  ZipRequest Add(const char* name) {
    ZipRequest r;
    r.function = ZIP_ADD;
    r.zipFile = archive_;
    r.items = {(folder_ / name).string()};
    r.relativePaths = true;
    r.workers = 1;
    return r;
  }
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  std::string archive_;
  std::string original_;
};

// RecordStatus appends every status text here. onStatus, when set, gives the value handed back to
// the run; the first test returns 1 from it to cancel.
struct StatusLog {
  std::vector<std::string> texts;
  std::function<int()> onStatus;
};

int RecordStatus(const char* name, int, void* data) {
  auto* log = static_cast<StatusLog*>(data);
  // A null name is kept as an empty text, so texts still counts every call.
  log->texts.push_back(name != nullptr ? name : "");
  return log->onStatus ? log->onStatus() : 0;
}

}  // namespace

TEST_F(ZipWriteLockTest, StopWhileWaitingForAnotherWriterLeavesTheArchiveAlone) {
  ArchiveWriteLock other;
  // This lock is held for the whole test, so the add below has to wait on it.
  ASSERT_EQ(other.Acquire(archive_, nullptr), ZK_OK);
  StatusLog log;
  // Returns 1 on the second report, so the run must have reported waiting twice before it stops
  // with ZK_APP_CANCELLED.
  log.onStatus = [&log] { return log.texts.size() >= 2 ? 1 : 0; };
  ZipRequest r = Add("b.txt");
  r.minorStatus = &RecordStatus;
  r.userData = &log;
  EXPECT_EQ(ZipKit().Run(r), ZK_APP_CANCELLED);
  EXPECT_EQ(log.texts, (std::vector<std::string>(2, kArchiveLockWaitingText)));
  EXPECT_EQ(WholeFile(archive_), original_);
}

TEST_F(ZipWriteLockTest, AnArchiveReplacedMeanwhileIsKeptAndTheChangeFails) {
  // Another program puts its own copy in place while the add is under way.
  const std::string outside = "an outside copy, not even a zip";
  StatusLog log;
  // On the first status report, a non-zip file is renamed over archive_, so the archive is
  // replaced while the add is in progress.
  log.onStatus = [&] {
    if (log.texts.size() == 1) {
      std::ofstream(folder_ / "copy") << outside;
      fs::rename(folder_ / "copy", archive_);
    }
    return 0;
  };
  ZipRequest r = Add("b.txt");
  r.minorStatus = &RecordStatus;
  r.userData = &log;
  EXPECT_EQ(ZipKit().Run(r), ZK_ARCHIVE_CHANGED);
  ASSERT_FALSE(log.texts.empty());
  EXPECT_EQ(WholeFile(archive_), outside);
  // Only the three starting names remain, so the failed add left no file of its own behind.
  EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"a.txt", "b.txt", "t.zip"}));
}
