// Stop while a rewrite waits on a slow disk (the slow-disk shim preloaded into
// archive-bench, Stop pressed from a thread of its own at a set time): the
// rewrite ends within a fraction of a second whether its writes or its last
// sync were waiting for the disk, with the old archive as it was and nothing
// beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TerminatedProgram.h"
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class SlowDiskStop : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("slow-disk-stop-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "in");
    // Incompressible, so every format stores all of it.
    std::mt19937_64 random(7);
    std::string data(kSize, '\0');
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
      const uint64_t word = random();
      std::memcpy(data.data() + i, &word, 8);
    }
    std::ofstream(folder_ / "in/big.bin", std::ios::binary) << data;
    std::ofstream(folder_ / "in/note.txt") << "a small entry\n";
  }
  void TearDown() override { fs::remove_all(folder_); }

  static constexpr size_t kSize = size_t{16} << 20;
  fs::path folder_;
};

// Writes wait once a 4 MB cache is full; or all fits in the cache and the last
// sync waits for it. The disk takes 2 MB a second: the rest of the rewrite
// would take 6 or 8 seconds more.
TEST_F(SlowDiskStop, StopEndsARewriteWaitingOnTheDisk) {
  struct Phase {
    const char* what;
    const char* cacheMb;
    const char* stopAfter;
  };
  for (const char* kind : {"zip", "tar", "lzh"}) {
    const fs::path archive = folder_ / (std::string("big.") + kind);
    {
      TerminatedProgram made({kBench, "add", archive.string(), "--level", "0", (folder_ / "in/big.bin").string(),
                              (folder_ / "in/note.txt").string()});
      ASSERT_TRUE(made.WaitForEnd(std::chrono::seconds(120)));
    }
    ASSERT_TRUE(fs::exists(archive));
    const std::string before = WholeFile(archive);
    const std::set<std::string> beside = NamesIn(folder_);
    for (const Phase& phase : {Phase{"the writes", "4", "0.8"}, Phase{"the last sync", "256", "1.5"}}) {
      SCOPED_TRACE(std::string(kind) + ", Stop while " + phase.what + " wait");
      TerminatedProgram run({kBench, "delete", archive.string(), "note.txt"},
                            {"LD_PRELOAD=" BRONTAL_SLOW_DISK_SHIM, "BRONTAL_SLOW_DISK=" + folder_.string(),
                             "BRONTAL_SLOW_DISK_MBPS=2", std::string("BRONTAL_SLOW_DISK_CACHE_MB=") + phase.cacheMb,
                             std::string("BRONTAL_BENCH_STOP_AFTER=") + phase.stopAfter});
      const auto status = run.WaitForEnd(std::chrono::seconds(60));
      ASSERT_TRUE(status);
      const std::string err = run.Errors();
      std::smatch seconds;
      ASSERT_TRUE(std::regex_search(err, seconds, std::regex("stop: ([0-9.]+) s"))) << err;
      std::printf("%s, %s: Stop acted after %s s\n", kind, phase.what, seconds[1].str().c_str());
      // Half a second here; the rest is room for a loaded machine.
      EXPECT_LT(std::stod(seconds[1]), 1.5) << err;
      EXPECT_NE(WEXITSTATUS(*status), 0) << "a stopped delete is not told as done";
      EXPECT_TRUE(WholeFile(archive) == before) << "the archive is as it was";
      EXPECT_EQ(NamesIn(folder_), beside) << "nothing is left beside it";
    }
  }
}

// SIGTERM while an LHA extraction writes a big entry to a slow disk (2 MB a
// second, 8 s for the whole entry): the run ends between two blocks of the
// entry, not after it, and the partial file is gone.
TEST_F(SlowDiskStop, TerminateEndsAnLhaExtractionMidEntry) {
  const fs::path archive = folder_ / "big.lzh";
  {
    TerminatedProgram made({kBench, "add", archive.string(), "--level", "0", (folder_ / "in/big.bin").string()});
    ASSERT_TRUE(made.WaitForEnd(std::chrono::seconds(120)));
  }
  const fs::path out = folder_ / "out";
  TerminatedProgram run({kBench, "extract", archive.string(), out.string()},
                        {"LD_PRELOAD=" BRONTAL_SLOW_DISK_SHIM, "BRONTAL_SLOW_DISK=" + out.string(),
                         "BRONTAL_SLOW_DISK_MBPS=2", "BRONTAL_SLOW_DISK_CACHE_MB=2", "BRONTAL_SLOW_DISK_QUEUE_MB=1"});
  // Writing has begun: the file (or its temporary) stands in the folder.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && !run.WaitForEnd(std::chrono::milliseconds(0)) &&
         !(fs::exists(out) && !NamesIn(out).empty()))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(run.WaitForEnd(std::chrono::milliseconds(0))) << "ended before it was told to: " << run.Errors();
  const auto signalled = std::chrono::steady_clock::now();
  const auto status = run.Terminate(std::chrono::seconds(10));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  ASSERT_TRUE(status) << "still running 10 s after SIGTERM";
  std::printf("LHA extraction ended %.2f s after SIGTERM\n", seconds);
  // A twentieth of a second between looks; the rest is room for a loaded machine.
  EXPECT_LT(seconds, 3.0);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << TerminatedProgram::Describe(status);
  EXPECT_TRUE(!fs::exists(out) || NamesIn(out).empty()) << "the partial file is removed";
}

}  // namespace
