// A writer killed at each step that names, marks or removes its copies
// (unlink, linkat, rename, fsetxattr; strace injects the kill at the n-th such
// call): the next change in the folder leaves nothing beside the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kBench = (fs::path(BRONTAL_BIN_DIR) / "archive-bench").string();

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::vector<std::string> Beside(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

TEST(KilledCopySteps, AKillAtAnyNamingStepLeavesNothingTheNextChangeKeeps) {
  if (Shell("strace -qq -o /dev/null -e inject=getpid:error=EPERM true") != 0)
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
        for (int when = 1; when <= 3; ++when) {
          SCOPED_TRACE(archive + " adding " + source + ", killed at " + call + " " + std::to_string(when));
          const fs::path path = folder / archive;
          // A TGZ is written as one when it is made (later adds see GZIP data).
          const bool made = archive == "k.tgz";
          fs::remove(path);
          if (!made)
            ASSERT_EQ(Shell("'" + kBench + "' add '" + path.string() + "' '" + (folder / "s.txt").string() + "'"), 0);
          const std::string inject =
              std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(when);
          const int status = Shell("strace -f -qq -o /dev/null -e trace=" + std::string(call) + " -e " + inject +
                                   " '" + kBench + "' add '" + path.string() + "' '" + (folder / source).string() +
                                   "'");
          if (status != 0) ++killed;
          // The next change: the archive whole, nothing left beside it.
          if (made) fs::remove(path);
          EXPECT_EQ(Shell("'" + kBench + "' add '" + path.string() + "' '" + (folder / "s.txt").string() + "'"), 0);
          EXPECT_EQ(Shell("'" + kBench + "' test '" + path.string() + "'"), 0);
          EXPECT_EQ(Beside(folder, {"s.txt", "big.bin", "k.tar", "k.lzh", "k.zip", "k.tgz"}),
                    std::vector<std::string>{});
        }
      }
    }
  }
  EXPECT_GT(killed, 10);
  fs::remove_all(folder);
}

}  // namespace
