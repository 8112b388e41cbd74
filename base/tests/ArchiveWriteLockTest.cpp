// The write lock two writers of one archive share: waiting, stopping, the wait
// limit, a lock that dies with its process, and noticing an outside change.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ArchiveWriteLock.h"
#include "ResultCodes.h"

namespace fs = std::filesystem;

namespace {

class ArchiveWriteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/write-lock-XXXXXX";
    folder_ = mkdtemp(pattern);
    archive_ = (folder_ / "t.zip").string();
    std::ofstream(archive_) << "old";
    unsetenv(kArchiveLockWaitVariable);
  }
  void TearDown() override {
    unsetenv(kArchiveLockWaitVariable);
    fs::remove_all(folder_);
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
  std::string archive_;
};

}  // namespace

TEST_F(ArchiveWriteLockTest, ASecondWriterWaitsUntilTheFirstLetsGo) {
  ArchiveWriteLock first;
  ASSERT_EQ(first.Acquire(archive_, nullptr), AR_OK);

  // Through a link, the archive is the same and so is its lock.
  fs::create_symlink(archive_, folder_ / "link.zip");
  int waits = 0;
  ArchiveWriteLock second;
  const auto started = std::chrono::steady_clock::now();
  const int rc = second.Acquire((folder_ / "link.zip").string(), [&] {
    if (++waits == 3) first.Release();
    return true;
  });
  EXPECT_EQ(rc, AR_OK);
  EXPECT_EQ(waits, 3);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));

  // Stop while waiting ends the wait; nothing waits without a limit being asked.
  ArchiveWriteLock third;
  EXPECT_EQ(third.Acquire(archive_, [] { return false; }), AR_APP_CANCELLED);
  setenv(kArchiveLockWaitVariable, "0", 1);
  EXPECT_EQ(third.Acquire(archive_, [] { return true; }), AR_ARCHIVE_BUSY);

  // The lock makes no file beside the archive.
  second.Release();
  EXPECT_EQ(FilesInFolder(), 2u);
  EXPECT_EQ(third.Acquire(archive_, nullptr), AR_OK);
}

TEST_F(ArchiveWriteLockTest, TwoWritersOfANewArchiveTakeTurns) {
  fs::remove(archive_);
  ArchiveWriteLock first;
  ASSERT_EQ(first.Acquire(archive_, nullptr), AR_OK);
  ArchiveWriteLock second;
  const int rc = second.Acquire(archive_, [&] {
    // The first writer puts its new archive in place and lets go.
    std::ofstream(archive_) << "made by the first";
    first.Release();
    return true;
  });
  EXPECT_EQ(rc, AR_OK);
  EXPECT_TRUE(second.ArchiveUnchanged()) << "the second starts from the first one's archive";
  // Now the archive itself is held: a third writer waits for the second.
  setenv(kArchiveLockWaitVariable, "0", 1);
  ArchiveWriteLock third;
  EXPECT_EQ(third.Acquire(archive_, nullptr), AR_ARCHIVE_BUSY);
  // A writer of another new archive in the folder waits for neither: the
  // archive there is held, not the folder.
  EXPECT_EQ(third.Acquire((folder_ / "other.zip").string(), nullptr), AR_OK);
  EXPECT_EQ(FilesInFolder(), 1u);
}

// What no archive can be is refused at once, with what it is, and never opened:
// a folder once made the writer lock the folder above and retry for ever.
TEST_F(ArchiveWriteLockTest, APathThatIsNoFileIsRefusedAtOnce) {
  const std::string folder = (folder_ / "folder.zip").string();
  const std::string pipe = (folder_ / "pipe.zip").string();
  const std::string socketPath = (folder_ / "socket.zip").string();
  fs::create_directory(folder);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(folder, folder_ / "link.zip");
  const std::pair<std::string, int> cases[] = {{folder, AR_PATH_IS_FOLDER},
                                               {(folder_ / "link.zip").string(), AR_PATH_IS_FOLDER},
                                               {pipe, AR_PATH_IS_PIPE},
                                               {"/dev/null", AR_PATH_IS_DEVICE},
                                               {socketPath, AR_PATH_IS_SOCKET}};
  for (const auto& [path, code] : cases) {
    int asked = 0;
    ArchiveWriteLock lock;
    EXPECT_EQ(lock.Acquire(path, [&] { return ++asked < 3; }), code) << path;
    EXPECT_EQ(asked, 0) << path;
    EXPECT_NE(std::string(ExtractionErrorText(code)).find("The archive's name is that of a"), std::string::npos);
  }
  close(listener);
}

TEST_F(ArchiveWriteLockTest, TheLockOfAKilledWriterBlocksNoOne) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    ArchiveWriteLock held;
    const char byte = held.Acquire(archive_, nullptr) == AR_OK ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  setenv(kArchiveLockWaitVariable, "0", 1);
  ArchiveWriteLock mine;
  EXPECT_EQ(mine.Acquire(archive_, nullptr), AR_ARCHIVE_BUSY);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(mine.Acquire(archive_, nullptr), AR_OK);
}

TEST_F(ArchiveWriteLockTest, ChangesByOtherProgramsAreNoticed) {
  const auto replaced = [&] {
    std::ofstream(archive_ + ".copy") << "outside";
    fs::rename(archive_ + ".copy", archive_);
  };
  const auto rewritten = [&] { std::ofstream(archive_, std::ios::app) << "more"; };
  const auto removed = [&] { fs::remove(archive_); };
  const auto created = [&] {
    fs::remove(archive_);
    std::ofstream(archive_) << "new";
  };
  const struct {
    const char* name;
    bool startsAbsent;
    std::function<void()> change;
  } cases[] = {
      {"replaced by rename", false, replaced},
      {"written in place", false, rewritten},
      {"removed", false, removed},
      {"created where none was", true, created},
  };
  for (const auto& c : cases) {
    if (c.startsAbsent) fs::remove(archive_);
    else std::ofstream(archive_, std::ios::trunc) << "old";
    ArchiveWriteLock lock;
    ASSERT_EQ(lock.Acquire(archive_, nullptr), AR_OK) << c.name;
    EXPECT_TRUE(lock.ArchiveUnchanged()) << c.name;
    c.change();
    EXPECT_FALSE(lock.ArchiveUnchanged()) << c.name;
  }
}
