// The reason a failed archive-bench run gives is the one that happened, in the
// words of the system's error and naming the file: a missing volume of a set,
// an I/O error, too few file handles, a file too large, a name that matched
// nothing, a password nobody gave. The archives and sets are other tools'.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TerminatedProgram.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

// A sanitizer's own start needs more files than the limits some tests here set leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRONTAL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define BRONTAL_SANITIZED 1
#endif
#endif

namespace {

const std::string kBench = (fs::path(BRONTAL_BIN_DIR) / "archive-bench").string();
const fs::path kSource = BRONTAL_SOURCE_ROOT;
const fs::path kOutside = BRONTAL_OUTSIDE_FIXTURES;
// Only tells an answer from a hang.
constexpr std::chrono::seconds kPrompt{20};

class Scratch {
 public:
  Scratch() {
    path_ = fs::temp_directory_path() / ("true-reasons-" + std::to_string(getpid()) + "-" + std::to_string(count_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string Copy(const fs::path& from, const std::string& name) const {
    fs::create_directories((path_ / name).parent_path());
    fs::copy_file(from, path_ / name);
    return (path_ / name).string();
  }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

struct Outcome {
  int exitCode = -1;
  std::string err;
};

// Runs archive-bench; `shell` goes before it in a shell (limits, signals).
Outcome RunBench(const std::vector<std::string>& args, const std::string& shell = {},
                 std::vector<std::string> environment = {}) {
  std::vector<std::string> command = {"/bin/sh", "-c", shell + " exec \"$0\" \"$@\"", kBench};
  command.insert(command.end(), args.begin(), args.end());
  TerminatedProgram bench(command, std::move(environment));
  const std::optional<int> status = bench.WaitForEnd(kPrompt);
  Outcome outcome;
  outcome.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  outcome.err = bench.Errors();
  return outcome;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int System(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A set whose later volume is not there says that volume is missing and names
// it, in every format that reads sets: never "Bad CRC" for sound data, never
// "File not found" without the file.
TEST(TrueReasons, AMissingVolumeIsNamed) {
  const std::string missing = "A volume of the set is missing";
  const fs::path libarchive = kOutside / "rar-libarchive", rarfile = kOutside / "rar-rarfile";
  const struct {
    std::vector<fs::path> present;  // the first opened
    std::string gone;
    std::string prefix = {};  // the names the volumes give each other
  } sets[] = {
      {{libarchive / "test_read_format_rar5_multiarchive.part01.rar",
        libarchive / "test_read_format_rar5_multiarchive.part02.rar",
        libarchive / "test_read_format_rar5_multiarchive.part03.rar"},
       "test_read_format_rar5_multiarchive.part04.rar"},
      {{rarfile / "rar3-vols.part1.rar", rarfile / "rar3-vols.part2.rar"}, "rar3-vols.part3.rar"},
      {{rarfile / "rar5-vols.part1.rar", rarfile / "rar5-vols.part2.rar"}, "rar5-vols.part3.rar"},
      // libmspack's cabinets name their next as "cabd_multi_basic_pt2.cab" ...
      {{kOutside / "cab-libmspack/multi_basic_pt1.cab", kOutside / "cab-libmspack/multi_basic_pt2.cab"},
       "cabd_multi_basic_pt3.cab", "cabd_"},
  };
  for (const auto& set : sets) {
    Scratch scratch;
    for (const fs::path& volume : set.present) scratch.Copy(volume, set.prefix + volume.filename().string());
    const std::string first = (scratch / (set.prefix + set.present.front().filename().string())).string();
    for (const std::string command : {"test", "extract"}) {
      SCOPED_TRACE(set.gone + ": " + command);
      std::vector<std::string> args = {command, first};
      if (command == "extract") args.push_back((scratch / "out").string());
      const Outcome run = RunBench(args);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(Has(run.err, "'" + set.gone + "': " + missing)) << run.err;
      EXPECT_FALSE(Has(run.err, "Bad CRC")) << run.err;
    }
  }

  // Info-ZIP's split set without its second part.
  Scratch scratch;
  {
    std::ofstream big(scratch / "big.bin", std::ios::binary);
    uint32_t x = 2463534242u;
    for (int i = 0; i < 300000; ++i) big.put(static_cast<char>((x ^= x << 13, x ^= x >> 17, x ^= x << 5)));
  }
  ASSERT_EQ(System("cd '" + (scratch / "").string() + "' && zip -q -s 64k split.zip big.bin"), 0);
  fs::remove(scratch / "split.z02");
  const std::string zip = (scratch / "split.zip").string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list", zip}, {"test", zip}, {"extract", zip, (scratch / "out").string()}}) {
    SCOPED_TRACE("split zip: " + args[0]);
    const Outcome run = RunBench(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "'" + (scratch / "split.z02").string() + "': " + missing)) << run.err;
  }
}

// What the user asked that cannot be done says why in words that fit: a test
// without the password skips the encrypted entry (nothing was cancelled), an
// encrypted add without a password says so (no decryption is involved), and a
// delete whose names match nothing names them, as zip's "name not matched".
TEST(TrueReasons, PasswordsAndNamesThatAreNotThereAreToldAsSuch) {
  Scratch scratch;
  std::ofstream(scratch / "a.txt") << "hello";
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && zip -q -P secret zc.zip a.txt && zip -q plain.zip a.txt && tar cf t.tar a.txt"),
            0);
  const Outcome test = RunBench({"test", dir + "zc.zip"});
  EXPECT_EQ(test.exitCode, 1);
  EXPECT_TRUE(Has(test.err, "'a.txt': File skipped, encrypted")) << test.err;
  EXPECT_FALSE(Has(test.err, "cancelled")) << test.err;

  const Outcome add = RunBench({"add", dir + "aes.zip", "--encryption", "aes256", dir + "a.txt"});
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_TRUE(Has(add.err, "Encryption was asked for without a password: nothing was added")) << add.err;
  EXPECT_FALSE(Has(add.err, "decryption")) << add.err;
  EXPECT_FALSE(fs::exists(scratch / "aes.zip"));

  scratch.Copy(kOutside / "lha-lhasa/lha_unix114i/h0_lh5.lzh", "t.lzh");
  for (const std::string archive : {"plain.zip", "t.tar", "t.lzh"}) {
    SCOPED_TRACE(archive);
    const Outcome run = RunBench({"delete", dir + archive, "nothere.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.err, "'nothere.txt': Name not matched")) << run.err;
    EXPECT_FALSE(Has(run.err, "Undefined number")) << run.err;
  }
}

// The system's errors in the system's words: an I/O error on the LHA writer's
// sync, too few file handles for a ZIP or an LHA add, a file too large for the
// destination while extracting a TAR. The archive stays as it was.
TEST(TrueReasons, SystemErrorsAreToldInTheSystemsWords) {
  Scratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string file = (scratch / "a.txt").string();
  const std::string lzh = scratch.Copy(kOutside / "lha-lhasa/lha_unix114i/h0_lh5.lzh", "old.lzh");
  {
    const Outcome run = RunBench({"add", lzh, file}, {}, {"LD_PRELOAD=" BRONTAL_FAILING_SYNC_SHIM});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.err, "Input/output error")) << run.err;
    EXPECT_FALSE(Has(run.err, "ReadOnly")) << run.err;
  }

  // A file of 64 KiB where the limit takes 16 KiB: GNU tar says "File too large".
  {
    std::ofstream big(scratch / "big.bin", std::ios::binary);
    big << std::string(64 << 10, 'x');
  }
  ASSERT_EQ(System("cd '" + (scratch / "").string() + "' && tar cf big.tar big.bin a.txt"), 0);
  const Outcome large = RunBench({"extract", (scratch / "big.tar").string(), (scratch / "out").string()},
                                 "trap '' XFSZ; ulimit -f 32;");
  EXPECT_EQ(large.exitCode, 1);
  EXPECT_TRUE(Has(large.err, "'big.bin': File too large")) << large.err;
  EXPECT_FALSE(Has(large.err, "Disk is full")) << large.err;
  std::ifstream small(scratch / "out/a.txt");
  std::string text;
  std::getline(small, text);
  EXPECT_EQ(text, "a") << "the entries after it are extracted";

#ifndef BRONTAL_SANITIZED
  // Too few file handles, from the fewest the program starts with upwards.
  const std::string zip = scratch.Copy(kSource / "platform/zipkit/tests/fixtures/folders.zip", "old.zip");
  for (const std::string& archive : {zip, lzh}) {
    int told = 0;
    for (int files = 4; files <= 16; ++files) {
      SCOPED_TRACE(archive + " with " + std::to_string(files) + " files");
      const Outcome run = RunBench({"add", archive, file}, "ulimit -n " + std::to_string(files) + ";");
      EXPECT_FALSE(Has(run.err, "administratorial")) << run.err;
      EXPECT_FALSE(Has(run.err, "File not found")) << run.err;
      if (Has(run.err, "Too many open files")) ++told;
      if (run.exitCode == 0) break;
    }
    EXPECT_GT(told, 0) << archive;
  }
#endif
}

// A GZIP "add" writes its .gz in the archive's folder; one there already is
// not overwritten unasked, and the run names it rather than calling itself cancelled.
TEST(TrueReasons, AGzipAddNamesTheGzFileInItsWay) {
  Scratch scratch;
  fs::create_directories(scratch / "src");
  fs::create_directories(scratch / "arc");
  std::ofstream(scratch / "src/a.txt") << "hi";
  ASSERT_EQ(System("tar czf '" + (scratch / "arc/t.tgz").string() + "' -C '" + (scratch / "src").string() + "' a.txt"), 0);
  const std::string tgz = (scratch / "arc/t.tgz").string(), file = (scratch / "src/a.txt").string();
  ASSERT_EQ(RunBench({"add", tgz, file}).exitCode, 0);
  EXPECT_EQ(System("gzip -dc '" + (scratch / "arc/a.txt.gz").string() + "' | grep -qx hi"), 0);
  const Outcome again = RunBench({"add", tgz, file});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(Has(again.err, "'" + (scratch / "arc/a.txt.gz").string() + "' is there already")) << again.err;
  EXPECT_FALSE(Has(again.err, "Operation cancelled")) << again.err;
}
