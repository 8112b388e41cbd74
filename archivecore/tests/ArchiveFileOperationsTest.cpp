#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ArchiveFileOperations.h"
#include "ArchiveWriteLock.h"
#include "ResultCodes.h"
#include "SameBytes.h"
#include "TempFolderPattern.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class ArchiveFileOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = TempFolderPattern("brontal-fileop");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    archive_ = dir_ + "/data.zip";
    WriteBytes(archive_, content_);
    fs::permissions(archive_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, archive_.c_str(), times, 0), 0);
    fs::create_directory(dir_ + "/other");
  }
  void TearDown() override {
    archive_file::SetRenameFunction(nullptr);
    fs::remove_all(dir_);
  }

  std::string dir_, archive_;
  const std::string content_ = std::string(3 << 20, 'z') + "end";
};

int CrossDevice(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

}  // namespace

// A copy or move whose target is the source under another name (its own
// folder, a symlinked alias of it, a ".." detour) leaves the file alone.
TEST_F(ArchiveFileOperations, OntoItselfUnderAnyNameNothingHappens) {
  fs::create_directory_symlink(dir_, dir_ + "/alias");
  for (const std::string& target : {archive_, dir_ + "/alias/data.zip", dir_ + "/other/../data.zip"}) {
    EXPECT_TRUE(archive_file::SameFile(archive_, target)) << target;
    EXPECT_TRUE(archive_file::CopyFile(archive_, target).ok()) << target;
    EXPECT_TRUE(archive_file::MoveFile(archive_, target).ok()) << target;
    EXPECT_TRUE(SameBytes(WholeFile(archive_), content_)) << target;
  }
  EXPECT_FALSE(archive_file::SameFile(archive_, dir_ + "/other/data.zip"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3) << "no temporary file left";
}

// Copy replaces an existing file whole, keeps mode and time; move, also across
// file systems, leaves the source gone and the target complete.
TEST_F(ArchiveFileOperations, CopyAndMoveKeepBytesModeAndTime) {
  const std::string copy = dir_ + "/other/data.zip";
  WriteBytes(copy, "old and longer than nothing");
  ASSERT_TRUE(archive_file::CopyFile(archive_, copy).ok());
  EXPECT_TRUE(SameBytes(WholeFile(copy), content_));
  EXPECT_EQ(fs::status(copy).permissions(), fs::status(archive_).permissions());
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
  EXPECT_TRUE(SameBytes(WholeFile(archive_), content_));

  fs::remove(copy);
  ASSERT_TRUE(archive_file::MoveFile(archive_, copy).ok());
  EXPECT_FALSE(fs::exists(archive_));
  EXPECT_TRUE(SameBytes(WholeFile(copy), content_));

  archive_file::SetRenameFunction(&CrossDevice);
  ASSERT_TRUE(archive_file::MoveFile(copy, archive_).ok());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(SameBytes(WholeFile(archive_), content_));
  ASSERT_EQ(::stat(archive_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/other"), {}), 0) << "no temporary file left";
}

// A target that cannot take the file: the reason comes back, the source and
// whatever was at the target stay as they were, no temporary file is left.
TEST_F(ArchiveFileOperations, AFailedCopyOrMoveSaysWhyAndChangesNothing) {
  const std::string blocked = dir_ + "/other/data.zip";
  fs::create_directory(blocked);
  WriteBytes(blocked + "/inside", "kept");
  for (const bool move : {false, true}) {
    archive_file::SetRenameFunction(move ? &CrossDevice : nullptr);
    const FileOperationResult result =
        move ? archive_file::MoveFile(archive_, blocked) : archive_file::CopyFile(archive_, blocked);
    EXPECT_EQ(result.error, EISDIR) << move;
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(SameBytes(WholeFile(archive_), content_));
    EXPECT_EQ(WholeFile(blocked + "/inside"), "kept");
  }
  EXPECT_EQ(archive_file::CopyFile(dir_ + "/missing.zip", dir_ + "/other/x.zip").error, ENOENT);
  EXPECT_EQ(archive_file::CopyFile(archive_, dir_ + "/nowhere/x.zip").error, ENOENT);

  // A disk that fills up halfway (a file-size limit, which binds root too): in a
  // child, so the limit stays there.
  const std::string target = dir_ + "/data-copy.zip";
  WriteBytes(target, "old target");
  for (const bool move : {false, true}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {1 << 20, 1 << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      archive_file::SetRenameFunction(move ? &CrossDevice : nullptr);
      const FileOperationResult result =
          move ? archive_file::MoveFile(archive_, target) : archive_file::CopyFile(archive_, target);
      ::_exit(result.error == EFBIG && !result.reason.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "move " << move;
    EXPECT_TRUE(SameBytes(WholeFile(archive_), content_));
    EXPECT_EQ(WholeFile(target), "old target");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 3) << "no temporary file left";
}

// Rename never replaces: an existing name is refused and both files stay.
TEST_F(ArchiveFileOperations, RenameRefusesAnExistingName) {
  const std::string taken = dir_ + "/taken.zip";
  WriteBytes(taken, "someone else's");
  const FileOperationResult result = archive_file::RenameNoReplace(archive_, taken);
  EXPECT_EQ(result.error, EEXIST);
  EXPECT_EQ(WholeFile(taken), "someone else's");
  EXPECT_TRUE(SameBytes(WholeFile(archive_), content_));
  ASSERT_TRUE(archive_file::RenameNoReplace(archive_, dir_ + "/backup.zip").ok());
  EXPECT_FALSE(fs::exists(archive_));
  EXPECT_TRUE(SameBytes(WholeFile(dir_ + "/backup.zip"), content_));
}

TEST(ArchiveFilePaths, RenamedPathAndNewFolderPath) {
  const struct {
    const char* archive;
    const char* typed;
    const char* expected;
  } renames[] = {
      {"/z/data.zip", "backup", "/z/backup.zip"},
      {"/z/data.zip", "/other/new.jar", "/z/new.jar"},
      {"/z/data.zip", "Backup.ZIP", "/z/Backup.ZIP"},
      {"/z/data.tar.gz", "old", "/z/old.gz"},
      {"/z/noext", "plain", "/z/plain"},
      {"/z/data.zip", ".hidden", "/z/.hidden.zip"},
      {"/z/data.zip", "sub/", ""},
      {"/z/data.zip", "..", ""},
  };
  for (const auto& r : renames) EXPECT_EQ(archive_file::RenamedPath(r.archive, r.typed), r.expected) << r.typed;
  const struct {
    const char* typed;
    const char* expected;
  } folders[] = {
      {"NewFolder", "/x/NewFolder/"}, {"..x", "/x/..x/"}, {"a/b", "/x/a/b/"}, {"a/", "/x/a/"},
      {"./a//b/.", "/x/a/b/"}, {"..", ""}, {".", ""}, {"./", ""}, {"a/../../escape", ""}, {"a/..", ""},
      {"/abs", ""}, {"", ""},
  };
  for (const auto& f : folders) EXPECT_EQ(archive_file::NewFolderPath("/x", f.typed), f.expected) << f.typed;
}

TEST_F(ArchiveFileOperations, NewFolderCreatesTheFolderAndSaysWhyItCannot) {
  ASSERT_TRUE(archive_file::CreateFolders(archive_file::NewFolderPath(dir_, "a")).ok());
  EXPECT_TRUE(fs::is_directory(dir_ + "/a"));
  EXPECT_TRUE(archive_file::CreateFolders(dir_ + "/a").ok()) << "an existing folder is there to select";
  const FileOperationResult onFile = archive_file::CreateFolders(archive_ + "/sub");
  EXPECT_EQ(onFile.error, ENOTDIR);
  EXPECT_FALSE(onFile.reason.empty());
  EXPECT_FALSE(archive_file::CreateFolders(archive_).ok()) << "a file of that name is no folder";
}

// A move across file systems whose source is changed while it is copied (by a
// program that takes no lock) keeps the source as it now is and leaves no copy.
TEST_F(ArchiveFileOperations, AMoveKeepsASourceChangedWhileItWasCopied) {
  archive_file::SetRenameFunction(&CrossDevice);
  bool changed = false;
  const archive_file::CopyProgress changeOnce = [&](uint64_t done, uint64_t total) {
    if (!changed && done > 0 && done < total) {
      changed = true;
      std::ofstream(archive_, std::ios::binary | std::ios::app) << "more";
    }
    return true;
  };
  const std::string target = dir_ + "/other/data.zip";
  // The change must fall between the first and the last look at the copy.
  const std::string big(20 << 20, 'b');
  WriteBytes(archive_, big);
  const FileOperationResult result = archive_file::MoveFile(archive_, target, changeOnce);
  ASSERT_TRUE(changed);
  EXPECT_EQ(result.error, EAGAIN);
  EXPECT_NE(result.reason.find("changed while it was copied"), std::string::npos) << result.reason;
  EXPECT_TRUE(SameBytes(WholeFile(archive_), big + "more"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/other"), {}), 0) << "no copy left";
}

// Rename and Delete refuse an archive another writer of the suite holds, at
// once and with the reason; Copy and Move wait, and Stop ends the wait.
TEST_F(ArchiveFileOperations, AnArchiveAnotherWriterHoldsIsRefusedOrAwaited) {
  ArchiveWriteLock other;
  ASSERT_EQ(other.Acquire(archive_, nullptr), AR_OK);
  for (const FileOperationResult& result :
       {archive_file::RenameNoReplace(archive_, dir_ + "/renamed.zip"), archive_file::DeleteArchive(archive_)}) {
    EXPECT_EQ(result.error, EBUSY);
    EXPECT_EQ(result.reason, archive_file::kArchiveBusyText);
  }
  int asked = 0;
  const archive_file::CopyProgress stopAfterThree = [&](uint64_t, uint64_t) { return ++asked < 3; };
  EXPECT_EQ(archive_file::CopyFile(archive_, dir_ + "/other/data.zip", stopAfterThree).error, ECANCELED);
  EXPECT_EQ(asked, 3);
  other.Release();
  EXPECT_TRUE(SameBytes(WholeFile(archive_), content_));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/other"), {}), 0);
  ASSERT_TRUE(archive_file::DeleteArchive(archive_).ok());
  EXPECT_FALSE(fs::exists(archive_));
}

// A copy killed halfway leaves nothing at its target for good: what it wrote
// is the suite's marked copy, gone with the process or at the next change in
// that folder.
TEST_F(ArchiveFileOperations, ACopyKilledHalfwayLeavesNothingForGood) {
  const std::string big(20 << 20, 'k');
  WriteBytes(archive_, big);
  const std::string target = dir_ + "/other/data.zip";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    archive_file::CopyFile(archive_, target, [](uint64_t done, uint64_t) {
      if (done > 0) ::raise(SIGKILL);
      return true;
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ArchiveWriteLock next;
  ASSERT_EQ(next.Acquire(target, nullptr), AR_OK);
  next.Release();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/other"), {}), 0);
  EXPECT_TRUE(SameBytes(WholeFile(archive_), big));
}
