// Two programs changing one archive at the same time, run as a user runs them:
// both succeed and neither change is lost; a writer kept out past its wait
// limit fails with the reason and leaves the archive as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveWriteLock.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The archive-bench program that every child started by Start runs.
const fs::path kWriterBench = fs::path(BRONTAL_BIN_DIR) / "archive-bench";
// Each of the folders "a" and "b" gets this many files, named f0.txt to f299.txt, so two full adds
// list 600 names.
constexpr int kFilesPerWriter = 300;

class TwoWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/two-writers-XXXXXX";
    folder_ = mkdtemp(pattern);
    // Files that do not compress keep each writer busy long enough to overlap.
    uint32_t x = 2463534242u;
    std::string bytes(16384, '\0');
    for (const char* set : {"a", "b"}) {
      fs::create_directory(folder_ / set);
      for (int i = 0; i < kFilesPerWriter; ++i) {
        for (char& c : bytes) {
          // x carries over from byte to byte and from file to file, so no two of the 600 files of
          // 16384 bytes share their contents.
          x ^= x << 13, x ^= x >> 17, x ^= x << 5;
          c = static_cast<char>(x);
        }
        std::ofstream(folder_ / set / ("f" + std::to_string(i) + ".txt"), std::ios::binary) << bytes;
      }
    }
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Starts archive-bench in the scratch folder; its output goes to files named by `tag`.
  pid_t Start(const std::vector<std::string>& args, const std::string& tag,
              const char* waitLimit = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The archive names and the sources "a" and "b" are relative, so they resolve inside the
      // scratch folder; exit code 126 marks a failed chdir to Wait.
      if (chdir(folder_.c_str()) != 0) _exit(126);
      // Opened after chdir, so tag.out and tag.err land in the scratch folder; O_TRUNC clears what
      // an earlier run with the same tag, such as "kept", wrote.
      const int out = open((tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open((tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(err, 2);
      // Set only in the child, so the test process and the later writers it starts keep their own
      // environment.
      if (waitLimit != nullptr) setenv(kArchiveLockWaitVariable, waitLimit, 1);
      std::vector<char*> argv;
      const std::string bench = kWriterBench.string();
      argv.push_back(const_cast<char*>(bench.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(bench.c_str(), argv.data());
      // Reached only if execv fails; Wait then returns 127.
      _exit(127);
    }
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    // A child killed by a signal, or a failed waitpid, gives -1, which no exit code can equal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string Output(const std::string& tag, const char* stream) const {
    return WholeFile(folder_ / (tag + stream));
  }
  // The entry names archive-bench lists, folders left out.
  std::set<std::string> Files(const std::string& archive) {
    EXPECT_EQ(Wait(Start({"list", archive}, "list")), 0) << Output("list", ".err");
    std::set<std::string> names;
    std::istringstream lines(Output("list", ".out"));
    for (std::string line; std::getline(lines, line);) {
      // The name is the text before the first tab, or the whole line if it has none.
      const std::string name = line.substr(0, line.find('\t'));
      // Names ending in "/" and names without ".txt" are skipped, so only the written files are
      // counted.
      if (!name.empty() && name.back() != '/' && name.find(".txt") != std::string::npos)
        names.insert(name);
    }
    return names;
  }

  fs::path folder_;
};

}  // namespace

TEST_F(TwoWritersTest, TwoAddsStartedTogetherBothLand) {
  for (const std::string archive : {"t.zip", "t.tar", "t.lzh"}) {
    // Both writers start before either is waited on, so their adds to the same archive overlap.
    const pid_t first = Start({"add", archive, "a"}, "first");
    const pid_t second = Start({"add", archive, "b"}, "second");
    EXPECT_EQ(Wait(first), 0) << archive << ": " << Output("first", ".err");
    EXPECT_EQ(Wait(second), 0) << archive << ": " << Output("second", ".err");
    const std::set<std::string> names = Files(archive);
    EXPECT_EQ(names.size(), 2u * kFilesPerWriter) << archive;
    // The sum is 2 only if the first file of "a" and the last file of "b" are both present.
    EXPECT_EQ(names.count("a/f0.txt") + names.count("b/f299.txt"), 2u) << archive;
  }
}

TEST_F(TwoWritersTest, AWriterKeptOutPastItsLimitFailsAndChangesNothing) {
  for (const std::string archive : {"t.zip", "t.tar", "t.lzh"}) {
    // The first add runs to its end before the snapshot, so before holds a finished archive.
    ASSERT_EQ(Wait(Start({"add", archive, "a"}, "first")), 0) << Output("first", ".err");
    const std::string before = WholeFile(folder_ / archive);
    ArchiveWriteLock other;
    // other holds the lock until it leaves scope at the end of this loop pass, so both kept runs
    // below find the archive taken.
    ASSERT_EQ(other.Acquire((folder_ / archive).string(), nullptr), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", archive, "b"}, {"delete", archive, "a/f1.txt"}}) {
      // A wait limit of "0" makes the kept writer give up at once; exit code 1 is its failure
      // code.
      EXPECT_EQ(Wait(Start(args, "kept", "0")), 1) << archive << " " << args[0];
      EXPECT_NE(Output("kept", ".err").find("Another program is still changing this archive"),
                std::string::npos)
          << archive << ": " << Output("kept", ".err");
      // The bytes match after the add and after the delete, so a refused writer changes nothing.
      EXPECT_EQ(WholeFile(folder_ / archive), before) << archive;
    }
  }
}
