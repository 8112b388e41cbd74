// An entry at the end of a very deep path that fails (a bad CRC, an archive
// cut short) leaves nothing of the folders made for it, and removing them
// costs about what making them did: the time grows with the depth, not with
// its square. Told to end during that clean-up, archive-bench ends at once and
// names the folders it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "HostileArchives.h"
#include "TerminatedProgram.h"
#include "BenchPaths.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = "the one file at the bottom of a very deep path\n";

enum class Kind { ZipBadCrc, TarCutShort, Rar5BadCrc };

const char* Extension(Kind kind) {
  switch (kind) {
    case Kind::ZipBadCrc: return "zip";
    case Kind::TarCutShort: return "tar";
    default: return "rar";
  }
}

std::string DeepName(int levels) {
  std::string name;
  name.reserve(levels * 2 + 8);
  for (int i = 0; i < levels; ++i) name += "a/";
  return name + "f.txt";
}

// One stored entry `levels` folders deep whose data is damaged.
std::string DeepFailingArchive(Kind kind, int levels) {
  const std::vector<hostile::Entry> entries{{DeepName(levels), kData, {}}};
  std::string bytes = kind == Kind::ZipBadCrc     ? hostile::Zip(entries, false)
                      : kind == Kind::TarCutShort ? hostile::Tar(entries)
                                                  : hostile::Rar5(entries);
  const size_t data = bytes.find(kData);
  if (kind == Kind::TarCutShort)
    bytes.resize(data + kData.size() - 1);
  else
    bytes[data] ^= 1;
  return bytes;
}

// How deep the chain of "a" folders below `folder` goes now.
int Depth(const fs::path& folder) {
  int at = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int depth = 0;
  while (at >= 0) {
    const int next = openat(at, "a", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(at);
    at = next;
    if (at >= 0) ++depth;
  }
  return depth;
}

class DeepFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // Timings of folders made and removed by the thousand: on a memory file
    // system where there is one, so they measure the program, not a disk.
    std::error_code error;
    const fs::path shm("/dev/shm");
    const fs::path base = fs::is_directory(shm, error) && access(shm.c_str(), W_OK) == 0 ? shm : fs::temp_directory_path();
    folder_ = base / ("deep-failure-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // std::filesystem recurses once per level; a shell's rm does not.
    const std::string command = "rm -rf '" + folder_.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  fs::path Write(Kind kind, int levels) {
    const fs::path archive = folder_ / (std::to_string(levels) + "." + Extension(kind));
    std::ofstream(archive, std::ios::binary) << DeepFailingArchive(kind, levels);
    return archive;
  }

  fs::path folder_;
};

TEST_F(DeepFailure, CleanUpOfADeepPathGrowsWithTheDepthAlone) {
  for (const Kind kind : {Kind::ZipBadCrc, Kind::TarCutShort, Kind::Rar5BadCrc}) {
    SCOPED_TRACE(Extension(kind));
    double seconds[2] = {0, 0};
    const int depths[2] = {5000, 20000};
    for (int i = 0; i < 2; ++i) {
      const fs::path archive = Write(kind, depths[i]);
      const fs::path out = folder_ / "out";
      // The better of two runs: a busy machine slows one now and then.
      seconds[i] = 1e9;
      for (int run = 0; run < 2; ++run) {
        const auto start = std::chrono::steady_clock::now();
        TerminatedProgram extract({kBench, "extract", archive.string(), out.string()});
        const auto status = extract.WaitForEnd(std::chrono::seconds(120));
        seconds[i] = std::min(seconds[i], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ASSERT_TRUE(status) << depths[i] << " levels: still running after two minutes";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << extract.Errors();
        EXPECT_EQ(Depth(out), 0) << "every folder made for the failed entry is removed";
      }
      std::printf("%s, %d levels: %.2f s\n", Extension(kind), depths[i], seconds[i]);
    }
    // Four times the depth: four times the work; its square would be sixteen.
    // A run too short to time well counts as a tenth of a second.
    EXPECT_LE(seconds[1] / std::max(seconds[0], 0.1), 6.0);
    EXPECT_LT(seconds[1], 60.0);
  }
}

TEST_F(DeepFailure, TerminateEndsTheCleanUpAndNamesWhatIsLeft) {
  constexpr int kLevels = 5000;
  const fs::path archive = Write(Kind::ZipBadCrc, kLevels);
  const fs::path out = folder_ / "out";
  // Each folder removal takes 5 ms: the clean-up would last 25 s.
  TerminatedProgram extract({kBench, "extract", archive.string(), out.string()},
                            {"LD_PRELOAD=" BRONTAL_SLOW_DISK_SHIM, "BRONTAL_SLOW_DISK_RMDIR_MS=5"});
  // The chain only grows while it is made, so once it is seen shorter than it
  // was, the clean-up has begun. The whole chain stands only for a moment (the
  // first removal follows the failure at once): a look may well miss it.
  int deepest = 0, depth = 0;
  const auto begun = [&] { return deepest > kLevels / 2 && depth < deepest; };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline && !extract.WaitForEnd(std::chrono::milliseconds(0))) {
    depth = Depth(out);
    deepest = std::max(deepest, depth);
    if (begun()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(begun()) << "the clean-up never began (deepest " << deepest << ", now " << depth
                       << "): " << extract.Errors();
  const auto signalled = std::chrono::steady_clock::now();
  const auto status = extract.Terminate(std::chrono::seconds(10));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  ASSERT_TRUE(status) << "still running 10 s after SIGTERM";
  std::printf("ended %.2f s after SIGTERM\n", seconds);
  // A tenth of a second between looks; the rest is room for a loaded machine.
  EXPECT_LT(seconds, 3.0);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << TerminatedProgram::Describe(status);
  const std::string errors = extract.Errors();
  // The entry's failure, and what was left.
  EXPECT_NE(errors.find("f.txt"), std::string::npos) << errors;
  EXPECT_NE(errors.find("'a' and the folders in it are left"), std::string::npos) << errors;
  const int left = Depth(out);
  EXPECT_GT(left, 0);
  EXPECT_LT(left, kLevels);
}

}  // namespace
