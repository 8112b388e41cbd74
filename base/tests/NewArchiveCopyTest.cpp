// The sweep of leftover copies removes a file only when it is provably a copy
// of the suite and provably abandoned: a user's file of the same name pattern
// stays, and so does a live writer's copy whatever its name says of its host or
// process; a copy whose writer is gone goes, for each kind of copy there is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NewArchiveCopy.h"
#include "TempFolderPattern.h"

namespace fs = std::filesystem;

namespace {

class NewArchiveCopySweep : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = TempFolderPattern("copy-sweep");
    folder_ = mkdtemp(pattern.data());
    // The mark needs user attributes: a file system without them is never swept.
    const fs::path probe = folder_ / "probe";
    std::ofstream(probe).close();
    if (setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";
    fs::remove(probe);
  }
  void TearDown() override {
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    fs::remove_all(folder_);
  }

  std::string At(const std::string& name) const { return (folder_ / name).string(); }

  // A writer in a process of its own that runs `make` (a copy made and held
  // the writer's way) and then waits to be killed; `alive` false kills it at once.
  template <typename Make>
  void Writer(Make make, bool alive) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      make();
      const char done = 1;
      (void)!write(ready[1], &done, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    if (alive) {
      children_.push_back(child);
    } else {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  fs::path folder_;
  std::vector<pid_t> children_;
};

// A copy's name beside `archive` as a writer on another host whose name folds to
// this one's, or in another PID namespace, gives it: this host's tag and a
// process number that runs nothing here.
std::string ForeignName(const std::string& archive) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string name = NewCopyTemplate(archive);
  const std::string own = "-" + std::to_string(getpid()) + "-";
  return name.replace(name.rfind(own), own.size(), "-" + std::to_string(gone) + "-");
}

// This host's tag in the copies' names.
std::string HostTag() {
  const std::string name = NewCopyTemplate("x");
  const size_t from = name.find(".brontal-") + 9;
  return name.substr(from, name.rfind("-" + std::to_string(getpid()) + "-") - from);
}

// A marked copy of the pattern beside `archive`, held by this process as its writer.
std::string HeldCopy(const std::string& archive, const std::string& leader = {}) {
  std::string name = NewCopyTemplate(archive);
  const int fd = OpenMarkedCopy(&name, 0, leader);
  if (fd < 0) std::abort();
  return name;  // the descriptor stays open: the writer's lock lives with it
}

TEST_F(NewArchiveCopySweep, OnlyAbandonedCopiesOfTheSuiteGo) {
  // A user's files of the old pattern, whose "process" runs nowhere; one of mode 000.
  const std::string notes = ".notes.brontal-" + HostTag() + "-99999-abcdef";
  const std::string backup = ".x.brontal-" + HostTag() + "-4242-backup.txt";
  for (const std::string& name : {notes, backup, std::string("sp.z01")}) std::ofstream(At(name)) << "mine";
  chmod(At(notes).c_str(), 0);

  // A live writer on another host whose name folds to this one's tag: the
  // process its name gives runs nothing here; only its lock tells.
  const std::string foreign = ForeignName(At("a.zip"));
  Writer([&] {
    std::string name = foreign;
    OpenMarkedCopy(&name);
  }, true);
  // A split set's volume, moved to its own name, whose writer's copy lives.
  Writer([&] {
    const std::string leader = HeldCopy(At("set.zip"));
    std::string name = At(".set.zip.brontal-h-1-XXXXXX");
    close(OpenMarkedCopy(&name, 0, leader.substr(leader.rfind('/') + 1)));
    rename(name.c_str(), At("set.z01").c_str());
  }, true);
  // The tar of a .tgz follows the archive, held by its writer's archive lock.
  std::ofstream(At("held.tgz")) << "tgz";
  Writer([&] {
    const int archive = open(At("held.tgz").c_str(), O_RDONLY);
    flock(archive, LOCK_EX);
    std::string name = NewCopyTemplate(At("held.tgz"), ".tar");
    close(OpenMarkedCopy(&name, 4, "held.tgz"));
  }, true);

  // Dead writers of every kind: the named copy of a ZIP, TAR or LHA writer, the ZIP64
  // completion's copy of a copy, a split set's volumes (named and not yet),
  // the tar of a .tgz (with and without an archive yet).
  Writer([&] { HeldCopy(At("dead.zip")); }, false);
  Writer([&] { HeldCopy(HeldCopy(At("dead64.zip"))); }, false);
  Writer([&] {
    const std::string leader = HeldCopy(At("deadset.zip"));
    for (const char* visible : {"deadset.z01", ""}) {
      std::string name = NewCopyTemplate(At("deadset.zip"));
      close(OpenMarkedCopy(&name, 0, leader.substr(leader.rfind('/') + 1)));
      if (*visible) rename(name.c_str(), At(visible).c_str());
    }
  }, false);
  std::ofstream(At("dead.tgz")) << "tgz";
  Writer([&] {
    std::string name = NewCopyTemplate(At("dead.tgz"), ".tar");
    close(OpenMarkedCopy(&name, 4, "dead.tgz"));
    name = NewCopyTemplate(At("new.tgz"), ".tar");
    close(OpenMarkedCopy(&name, 4, "."));
  }, false);

  RemoveLeftoverCopies(folder_.string());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder_)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 9u) << ::testing::PrintToString(left);
  EXPECT_EQ(left[0].rfind(fs::path(foreign).filename().string().substr(0, left[0].size() - 6), 0), 0u);
  EXPECT_EQ(left[1].rfind(".held.tgz.brontal-", 0), 0u) << "the live .tgz's tar";
  EXPECT_EQ(left[2], notes);
  EXPECT_EQ(left[3].rfind(".set.zip.brontal-", 0), 0u) << "the live split writer's own copy";
  EXPECT_EQ(left[4], backup);
  EXPECT_EQ(left[5], "dead.tgz");
  EXPECT_EQ(left[6], "held.tgz");
  EXPECT_EQ(left[7], "set.z01");
  EXPECT_EQ(left[8], "sp.z01");
}

// A writer in another PID namespace: its process number means nothing here,
// its lock does. Made with unshare where this user may; skipped elsewhere.
TEST_F(NewArchiveCopySweep, ALiveCopyInAnotherPidNamespaceStays) {
  const std::string ready = At("ready");
  std::string name = ForeignName(At("a.zip"));
  name.replace(name.size() - 6, 6, "abcdef");
  const std::string script =
      "import fcntl, os, sys, time\n"
      "p = sys.argv[1]\n"
      "fd = os.open(p, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)\n"
      "fcntl.lockf(fd, fcntl.LOCK_EX)\n"
      "os.setxattr(fd, 'user.brontal.copy', b'')\n"
      "open(sys.argv[2], 'w').close()\n"
      "time.sleep(600)\n";
  const pid_t child = fork();
  if (child == 0) {
    execlp("unshare", "unshare", "--user", "--map-root-user", "--pid", "--fork", "--kill-child", "python3", "-c", script.c_str(),
           name.c_str(), ready.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  children_.push_back(child);
  // Bounded generously: a loaded machine may take seconds to start it.
  for (int i = 0; i < 1200 && !fs::exists(ready); ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      children_.clear();
      GTEST_SKIP() << "unshare is not permitted here";
    }
    usleep(50000);
  }
  ASSERT_TRUE(fs::exists(ready));
  std::string copy;
  for (const auto& e : fs::directory_iterator(folder_))
    if (e.path().filename().string().rfind(".a.zip.", 0) == 0) copy = e.path();
  ASSERT_FALSE(copy.empty());
  RemoveLeftoverCopies(folder_.string());
  EXPECT_TRUE(fs::exists(copy)) << "a live writer's copy, whatever its process number";

  // Once that writer is gone, its copy goes.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  children_.clear();
  for (int i = 0; i < 100 && fs::exists(copy); ++i) {
    RemoveLeftoverCopies(folder_.string());
    usleep(50000);
  }
  EXPECT_FALSE(fs::exists(copy));
}

// A new archive written whole beside the archive it is to replace (the name
// a copy has) stays marked once published there, following that archive: kept
// while the archive's lock is held, swept once it is not; published under an
// archive's own name it is marked no more.
TEST_F(NewArchiveCopySweep, ANewArchiveBesideTheOldFollowsItsLock) {
  const std::string archive = At("k.tar");
  std::ofstream(archive) << "old";
  const std::string beside = [&] {
    std::string name = NewCopyTemplate(archive, ".tar");
    name.replace(name.size() - 10, 6, "Qw12Er");
    return name;
  }();
  const auto publish = [](const std::string& target) {
    NewArchiveCopy copy;
    ASSERT_EQ(copy.Open(target), 0);
    ASSERT_EQ(write(copy.fd(), "new", 3), 3);
    ASSERT_EQ(copy.Publish(target), 0);
  };
  publish(beside);
  EXPECT_TRUE(IsMarkedCopy(beside));
  const int held = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RemoveLeftoverCopies(folder_.string());
  EXPECT_TRUE(fs::exists(beside)) << "its writer still holds the archive";
  close(held);
  RemoveLeftoverCopies(folder_.string());
  EXPECT_FALSE(fs::exists(beside)) << "left by a writer that is gone";

  publish(archive);
  EXPECT_FALSE(IsMarkedCopy(archive));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1);
}

// Where a copy is named before it is marked, a kill between the two leaves an
// empty file of the exact pattern: it goes when it names this host and a
// process that is gone and no one holds it; anything else of that name stays.
TEST_F(NewArchiveCopySweep, AnEmptyLeftoverGoesOnlyWhenItsWriterIsProvablyGone) {
  const std::string host = HostTag();
  // The name of a template, its six X filled with `random`.
  const auto filled = [](std::string name, const std::string& random) {
    name = fs::path(name).filename().string();
    return name.replace(name.rfind("XXXXXX"), 6, random);
  };
  const std::string gone = ForeignName(At("e.zip"));
  const std::string live = NewCopyTemplate(At("e.zip"));  // this process runs
  const struct {
    std::string name;
    std::string content;
    bool held;
    bool goes;
  } cases[] = {
      {filled(gone, "Ab12Cd"), "", false, true},
      {filled(gone, "Ab12Ce") + ".tar", "", false, true},
      {filled(gone, "Ab12Cf"), "x", false, false},
      {filled(gone, "Ab12Cg"), "", true, false},
      {filled(live, "Ab12Ch"), "", false, false},
      {".e.zip.brontal-other" + host + "-1-Ab12Ci", "", false, false},
      {".e.zip.brontal-" + host + "-x1-Ab12Cj", "", false, false},
  };
  for (const auto& c : cases) {
    std::ofstream(At(c.name)) << c.content;
    if (c.held)
      Writer([&] {
        const int fd = open(At(c.name).c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        fcntl(fd, F_OFD_SETLK, &lock);
      }, true);
  }
  RemoveLeftoverCopies(folder_.string());
  for (const auto& c : cases) EXPECT_EQ(fs::exists(At(c.name)), !c.goes) << c.name;
}

}  // namespace
