// A writer killed at each step that names, marks or removes its copies
// (unlink, linkat, rename, fsetxattr; strace injects the kill at the n-th such
// call): the next change in the folder leaves nothing beside the archive. The
// same on a file system without nameless files or user attributes, where a
// copy is named before it is marked and its mark is a file beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NewArchiveCopy.h"
#include "BenchPaths.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

int QuietShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::vector<std::string> OthersBeside(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

TEST(KilledCopySteps, AKillAtAnyNamingStepLeavesNothingTheNextChangeKeeps) {
  if (QuietShell("strace -qq -o /dev/null -e inject=getpid:error=EPERM true") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  char pattern[] = "/tmp/killed-copy-steps-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  std::ofstream(folder / "s.txt") << "s";
  {
    std::ofstream big(folder / "big.bin", std::ios::binary);
    for (int i = 0; i < 3 << 16; ++i) big << "block " << i << '\n';
  }
  int killed = 0;
  // A ZIP with a new name is appended to in place, with an old name rewritten.
  for (const std::string archive : {"k.tar", "k.lzh", "k.zip", "k.tgz"}) {
    for (const std::string source : {"big.bin", "s.txt"}) {
      for (const char* call : {"unlink", "linkat", "rename", "fsetxattr"}) {
        // A run the kill missed made fewer such calls: later ones would miss too.
        bool missed = false;
        for (int when = 1; when <= 3 && !missed; ++when) {
          SCOPED_TRACE(archive + " adding " + source + ", killed at " + call + " " + std::to_string(when));
          const fs::path path = folder / archive;
          // A TGZ is written as one when it is made (later adds see GZIP data).
          const bool made = archive == "k.tgz";
          fs::remove(path);
          if (!made)
            ASSERT_EQ(QuietShell("'" + kBench + "' add '" + path.string() + "' '" + (folder / "s.txt").string() + "'"), 0);
          const std::string inject =
              std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(when);
          // LeakSanitizer cannot run under a tracer: its failure would count as a kill.
          const int status = QuietShell("env ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 strace -f -qq "
                                        "-o /dev/null -e trace=" + std::string(call) + " -e " + inject + " '" +
                                        kBench + "' add '" + path.string() + "' '" + (folder / source).string() + "'");
          const bool signalled =
              WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
          EXPECT_TRUE(status == 0 || signalled) << "the writer failed without being killed";
          if (signalled) ++killed;
          missed = !signalled;
          // The next change: the archive whole, nothing left beside it.
          if (made) fs::remove(path);
          EXPECT_EQ(QuietShell("'" + kBench + "' add '" + path.string() + "' '" + (folder / "s.txt").string() + "'"), 0);
          EXPECT_EQ(QuietShell("'" + kBench + "' test '" + path.string() + "'"), 0);
          EXPECT_EQ(OthersBeside(folder, {"s.txt", "big.bin", "k.tar", "k.lzh", "k.zip", "k.tgz"}),
                    std::vector<std::string>{});
        }
      }
    }
  }
  EXPECT_GT(killed, 10);
  fs::remove_all(folder);
}

// Without nameless files or user attributes (the preloaded file system), a
// kill right after each step that names or removes a file in the folder: the
// next change leaves nothing beside the archives, and sound ones.
TEST(KilledCopySteps, WithoutNamelessFilesOrAttributesAKillAtAnyStepLeavesNothing) {
  char pattern[] = "/tmp/killed-plain-steps-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  std::ofstream(folder / "s.txt") << "s";
  {
    std::ofstream big(folder / "big.bin", std::ios::binary);
    for (int i = 0; i < 1 << 14; ++i) big << "block " << i << '\n';
  }
  // A user's files of the copies' and the marks' patterns, with something in
  // them, named by a process that runs nothing: never taken.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string named = NewCopyTemplate((folder / "k.zip").string());
  const size_t from = named.find(".brontal-") + 9;
  const std::string ownEnd = "-" + std::to_string(getpid()) + "-XXXXXX";
  const std::string tag = named.substr(from, named.size() - ownEnd.size() - from) + "-" + std::to_string(gone);
  const std::vector<std::string> users = {".k.zip.brontal-" + tag + "-Ab12Cd",
                                          ".brontal-mark-" + tag + "-0123456789abcdef0123456789abcdef"};
  for (const std::string& name : users) std::ofstream(folder / name) << "mine";
  const std::string plain = "LD_PRELOAD='" BRONTAL_PLAIN_FILE_SYSTEM_SHIM "' BRONTAL_TEST_KILL_FOLDER='" +
                            folder.string() + "' ";
  const auto add = [&](const fs::path& archive, const std::string& source, const std::string& killAfter) {
    return QuietShell(plain + (killAfter.empty() ? "" : "BRONTAL_TEST_KILL_AFTER_STEP=" + killAfter + " ") + "'" + kBench +
                 "' add '" + archive.string() + "' '" + (folder / source).string() + "'");
  };
  int killed = 0;
  // A ZIP with a new name is appended in place, with an old name rewritten.
  const std::pair<std::string, std::string> changes[] = {
      {"k.tar", "s.txt"}, {"k.lzh", "s.txt"}, {"k.zip", "big.bin"}, {"k.zip", "s.txt"}, {"k.tgz", "s.txt"}};
  for (const auto& [archive, source] : changes) {
    bool finished = false;
    for (int step = 1; step <= 40 && !finished; ++step) {
      SCOPED_TRACE(archive + " adding " + source + ", killed after step " + std::to_string(step));
      const fs::path path = folder / archive;
      const bool made = archive == "k.tgz";
      fs::remove(path);
      if (!made) ASSERT_EQ(add(path, "s.txt", ""), 0);
      const int status = add(path, source, std::to_string(step));
      const bool signalled = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
      finished = !signalled;
      killed += signalled ? 1 : 0;
      if (made) fs::remove(path);
      EXPECT_EQ(add(path, "s.txt", ""), 0);
      EXPECT_EQ(QuietShell(plain + "'" + kBench + "' test '" + path.string() + "'"), 0);
      EXPECT_EQ(OthersBeside(folder, {"s.txt", "big.bin", "k.tar", "k.lzh", "k.zip", "k.tgz", users[0], users[1]}),
                std::vector<std::string>{});
    }
    EXPECT_TRUE(finished) << archive << " adding " << source << " took more steps than tried";
  }
  EXPECT_GT(killed, 12);
  for (const std::string& name : users) EXPECT_TRUE(fs::exists(folder / name)) << name;
  fs::remove_all(folder);
}

}  // namespace
