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
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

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

// Only tells an answer from a hang.
constexpr std::chrono::seconds kTrueReasonsPrompt{20};

class TrueScratch {
 public:
  TrueScratch() {
    path_ = fs::temp_directory_path() / ("true-reasons-" + std::to_string(getpid()) + "-" + std::to_string(count_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TrueScratch() {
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

struct TrueOutcome {
  int exitCode = -1;
  std::string err;
};

// Runs archive-bench; `shell` goes before it in a shell (limits, signals).
TrueOutcome RunWithShell(const std::vector<std::string>& args, const std::string& shell = {},
                 std::vector<std::string> environment = {}) {
  std::vector<std::string> command = {"/bin/sh", "-c", shell + " exec \"$0\" \"$@\"", kBench};
  command.insert(command.end(), args.begin(), args.end());
  TerminatedProgram bench(command, std::move(environment));
  const std::optional<int> status = bench.WaitForEnd(kTrueReasonsPrompt);
  TrueOutcome outcome;
  outcome.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  outcome.err = bench.Errors();
  return outcome;
}

bool Says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
    TrueScratch scratch;
    for (const fs::path& volume : set.present) scratch.Copy(volume, set.prefix + volume.filename().string());
    const std::string first = (scratch / (set.prefix + set.present.front().filename().string())).string();
    for (const std::string command : {"test", "extract"}) {
      SCOPED_TRACE(set.gone + ": " + command);
      std::vector<std::string> args = {command, first};
      if (command == "extract") args.push_back((scratch / "out").string());
      const TrueOutcome run = RunWithShell(args);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(Says(run.err, "'" + set.gone + "': " + missing)) << run.err;
      EXPECT_FALSE(Says(run.err, "Bad CRC")) << run.err;
    }
  }

  // Info-ZIP's split set without its second part.
  TrueScratch scratch;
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
    const TrueOutcome run = RunWithShell(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Says(run.err, "'" + (scratch / "split.z02").string() + "': " + missing)) << run.err;
  }
}

// What the user asked that cannot be done says why in words that fit: a test
// without the password skips the encrypted entry (nothing was cancelled), an
// encrypted add without a password says so (no decryption is involved), and a
// delete whose names match nothing names them, as zip's "name not matched".
TEST(TrueReasons, PasswordsAndNamesThatAreNotThereAreToldAsSuch) {
  TrueScratch scratch;
  std::ofstream(scratch / "a.txt") << "hello";
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && zip -q -P secret zc.zip a.txt && zip -q plain.zip a.txt && tar cf t.tar a.txt"),
            0);
  const TrueOutcome test = RunWithShell({"test", dir + "zc.zip"});
  EXPECT_EQ(test.exitCode, 1);
  EXPECT_TRUE(Says(test.err, "'a.txt': File skipped, encrypted")) << test.err;
  EXPECT_FALSE(Says(test.err, "cancelled")) << test.err;

  const TrueOutcome add = RunWithShell({"add", dir + "aes.zip", "--encryption", "aes256", dir + "a.txt"});
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_TRUE(Says(add.err, "Encryption was asked for without a password: nothing was added")) << add.err;
  EXPECT_FALSE(Says(add.err, "decryption")) << add.err;
  EXPECT_FALSE(fs::exists(scratch / "aes.zip"));

  scratch.Copy(kOutside / "lha-lhasa/lha_unix114i/h0_lh5.lzh", "t.lzh");
  for (const std::string archive : {"plain.zip", "t.tar", "t.lzh"}) {
    SCOPED_TRACE(archive);
    const TrueOutcome run = RunWithShell({"delete", dir + archive, "nothere.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Says(run.err, "'nothere.txt': Name not matched")) << run.err;
    EXPECT_FALSE(Says(run.err, "Undefined number")) << run.err;
  }
}

// The system's errors in the system's words: an I/O error on the LHA writer's
// sync, too few file handles for a ZIP or an LHA add, a file too large for the
// destination while extracting a TAR. The archive stays as it was.
TEST(TrueReasons, SystemErrorsAreToldInTheSystemsWords) {
  TrueScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string file = (scratch / "a.txt").string();
  const std::string lzh = scratch.Copy(kOutside / "lha-lhasa/lha_unix114i/h0_lh5.lzh", "old.lzh");
  {
    const TrueOutcome run = RunWithShell({"add", lzh, file}, {}, {"LD_PRELOAD=" BRONTAL_FAILING_SYNC_SHIM});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Says(run.err, "Input/output error")) << run.err;
    EXPECT_FALSE(Says(run.err, "ReadOnly")) << run.err;
  }

  // A file of 64 KiB where the limit takes 16 KiB: GNU tar says "File too large".
  {
    std::ofstream big(scratch / "big.bin", std::ios::binary);
    big << std::string(64 << 10, 'x');
  }
  ASSERT_EQ(System("cd '" + (scratch / "").string() + "' && tar cf big.tar big.bin a.txt"), 0);
  const TrueOutcome large = RunWithShell({"extract", (scratch / "big.tar").string(), (scratch / "out").string()},
                                 "trap '' XFSZ; ulimit -f 32;");
  EXPECT_EQ(large.exitCode, 1);
  EXPECT_TRUE(Says(large.err, "'big.bin': File too large")) << large.err;
  EXPECT_FALSE(Says(large.err, "Disk is full")) << large.err;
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
      const TrueOutcome run = RunWithShell({"add", archive, file}, "ulimit -n " + std::to_string(files) + ";");
      EXPECT_FALSE(Says(run.err, "administratorial")) << run.err;
      EXPECT_FALSE(Says(run.err, "File not found")) << run.err;
      if (Says(run.err, "Too many open files")) ++told;
      if (run.exitCode == 0) break;
    }
    EXPECT_GT(told, 0) << archive;
  }
#endif
}

// A GZIP "add" writes its .gz in the archive's folder; one there already is
// not overwritten unasked, and the run names it rather than calling itself cancelled.
TEST(TrueReasons, AGzipAddNamesTheGzFileInItsWay) {
  TrueScratch scratch;
  fs::create_directories(scratch / "src");
  fs::create_directories(scratch / "arc");
  std::ofstream(scratch / "src/a.txt") << "hi";
  ASSERT_EQ(System("tar czf '" + (scratch / "arc/t.tgz").string() + "' -C '" + (scratch / "src").string() + "' a.txt"), 0);
  const std::string tgz = (scratch / "arc/t.tgz").string(), file = (scratch / "src/a.txt").string();
  ASSERT_EQ(RunWithShell({"add", tgz, file}).exitCode, 0);
  EXPECT_EQ(System("gzip -dc '" + (scratch / "arc/a.txt.gz").string() + "' | grep -qx hi"), 0);
  const TrueOutcome again = RunWithShell({"add", tgz, file});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(Says(again.err, "'" + (scratch / "arc/a.txt.gz").string() + "' is there already")) << again.err;
  EXPECT_FALSE(Says(again.err, "Operation cancelled")) << again.err;
}

namespace {

// The shell words that run archive-bench as a user the file modes and the
// process limit bind, after the commands `before` (e.g. "prlimit --nproc=1"):
// as root, as user `uid` ("nobody" unless said); empty when that cannot be.
std::string AsUser(const TrueScratch& scratch, const std::string& before = {}, unsigned uid = 65534) {
  std::string user;
  if (geteuid() == 0) {
    const std::string id = std::to_string(uid);
    user = "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
    fs::permissions(scratch / "", fs::perms::all);
    if (System(user + "test -x '" + kBench + "' -a -w '" + (scratch / "").string() + "'") != 0) return {};
  }
  return "exec " + before + " " + user + "\"$0\" \"$@\";";
}

}  // namespace

// A source whose read fails on the way is never stored with bytes nobody
// read: the change fails naming the file and the I/O error (never blaming the
// archive), and the archive is left as it was (or not made). GNU tar: "Read
// error at byte ...".
TEST(TrueReasons, ASourceThatFailsToReadIsNeverStoredWithMadeUpBytes) {
  TrueScratch scratch;
  std::ofstream(scratch / "ok.txt") << "ok";
  std::ofstream(scratch / "src.bin", std::ios::binary) << std::string(600000, 's');
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && tar cf old.tar ok.txt && tar czf old.tgz ok.txt && zip -q old.zip ok.txt"), 0);
  for (const std::string archive : {"old.tar", "old.tgz", "old.zip", "new.tar", "new.tgz", "new.zip"}) {
    for (const char* from : {"0", "524288"}) {
      SCOPED_TRACE(archive + " failing from byte " + from);
      const fs::path path = scratch / archive;
      const bool existed = fs::exists(path);
      const std::string before = WholeFile(path);
      const TrueOutcome run = RunWithShell({"add", path.string(), (scratch / "src.bin").string()}, {},
                                   {"LD_PRELOAD=" BRONTAL_READ_FAILS_AT_FILE_SHIM, "BRONTAL_TEST_EIO_AT=src.bin",
                                    std::string("BRONTAL_TEST_EIO_FROM=") + from});
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(Says(run.err, "src.bin") && Says(run.err, "Input/output error")) << run.err;
      EXPECT_FALSE(Says(run.err, "changed while it was read")) << run.err;
      EXPECT_FALSE(Says(run.err, "File not found")) << run.err;
      EXPECT_EQ(fs::exists(path), existed);
      if (existed) EXPECT_TRUE(WholeFile(path) == before) << "the archive is as it was";
      EXPECT_FALSE(fs::exists(scratch / "src.bin.gz")) << "a TGZ add gzips beside it: never a cut .gz";
    }
  }
}

// An archive the disk fails to read, or this user may not read, is told so
// on every road, never as damage or as no archive at all.
TEST(TrueReasons, AnArchiveThatCannotBeReadIsToldWhy) {
  TrueScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && zip -q t.zip a.txt && tar cf t.tar a.txt && tar czf t.tgz a.txt && lha aq t.lzh a.txt"),
            0);
  const std::string prefix = AsUser(scratch);
  for (const std::string archive : {"t.zip", "t.tar", "t.tgz", "t.lzh"}) {
    for (const std::string command : {"list", "test", "extract"}) {
      std::vector<std::string> args = {command, dir + archive};
      if (command == "extract") args.push_back(dir + "out");
      SCOPED_TRACE(archive + ": " + command);
      const TrueOutcome failing = RunWithShell(args, {}, {"LD_PRELOAD=" BRONTAL_READ_FAILS_AT_FILE_SHIM,
                                                  "BRONTAL_TEST_EIO_AT=" + archive});
      EXPECT_EQ(failing.exitCode, 1) << failing.err;
      EXPECT_TRUE(Says(failing.err, "Input/output error")) << failing.err;
      for (const char* untrue : {"structure invalid", "Unexpected end", "administratorial", "not an archive"})
        EXPECT_FALSE(Says(failing.err, untrue)) << failing.err;
      if (prefix.empty()) continue;
      fs::permissions(scratch / archive, fs::perms::none);
      const TrueOutcome refused = RunWithShell(args, prefix);
      fs::permissions(scratch / archive, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(refused.exitCode, 1) << refused.err;
      EXPECT_TRUE(Says(refused.err, "Permission denied")) << refused.err;
      EXPECT_FALSE(Says(refused.err, "structure invalid")) << refused.err;
    }
  }
}

// A file or folder this user may not read is left out and named "Permission
// denied", the rest added, on every writer (GNU tar: "Cannot open: Permission
// denied"); a folder found inside a folder as well as one named.
TEST(TrueReasons, AnUnreadableSourceIsLeftOutAsRefused) {
  TrueScratch scratch;
  const std::string prefix = AsUser(scratch);
  if (prefix.empty()) GTEST_SKIP() << "no other user to run as";
  std::ofstream(scratch / "ok.txt") << "ok";
  std::ofstream(scratch / "unread.txt") << "secret";
  fs::permissions(scratch / "unread.txt", fs::perms::none);
  fs::create_directories(scratch / "d/locked");
  std::ofstream(scratch / "d/in.txt") << "in";
  std::ofstream(scratch / "d/locked/hidden.txt") << "hidden";
  fs::permissions(scratch / "d/locked", fs::perms::none);
  const std::string locked = (scratch / "d/locked").string() + ": Permission denied";
  for (const std::string archive : {"u.tar", "u.tgz", "u.zip"}) {
    SCOPED_TRACE(archive);
    const std::string path = (scratch / archive).string();
    const TrueOutcome run = RunWithShell({"add", path, (scratch / "ok.txt").string(), (scratch / "unread.txt").string(),
                                  (scratch / "d").string()},
                                 prefix);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Says(run.err, "unread.txt") && Says(run.err, "Permission denied")) << run.err;
    EXPECT_TRUE(Says(run.err, locked)) << run.err;
    EXPECT_FALSE(Says(run.err, "File not found")) << run.err;
    const std::string listing = archive == "u.zip" ? "unzip -Z1 '" + path + "'" : "tar tf '" + path + "'";
    EXPECT_EQ(System(listing + " | grep -q ok.txt"), 0) << "the rest is added";
    EXPECT_EQ(System(listing + " | grep -q in.txt"), 0) << "the rest is added";
    EXPECT_NE(System(listing + " | grep -q unread.txt"), 0);
    EXPECT_NE(System(listing + " | grep -q hidden.txt"), 0);
  }
  fs::permissions(scratch / "d/locked", fs::perms::owner_all);
}

// Too few file handles for a TAR add or extraction, or a ZIP extraction:
// "Too many open files", never a missing file, refused rights or a read-only
// destination. A process limit that refuses the workers' threads is no
// shortage of memory.
TEST(TrueReasons, LimitsOfTheSystemAreToldAsSuch) {
  TrueScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  std::ofstream(scratch / "b.txt") << "b";
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && zip -q t.zip a.txt b.txt && tar cf t.tar a.txt b.txt && tar czf t.tgz a.txt b.txt"),
            0);
#ifndef BRONTAL_SANITIZED
  const std::vector<std::vector<std::string>> roads = {
      {"add", dir + "t.tar", dir + "b.txt"},  {"add", dir + "t.tgz", dir + "b.txt"},
      {"extract", dir + "t.tar", dir + "o"}, {"extract", dir + "t.zip", dir + "o"},
      {"extract", dir + "t.tgz", dir + "o"},
  };
  for (const auto& args : roads) {
    int told = 0;
    for (int files = 4; files <= 16; ++files) {
      SCOPED_TRACE(args[0] + " " + args[1] + " with " + std::to_string(files) + " files");
      fs::remove_all(scratch / "o");
      const TrueOutcome run = RunWithShell(args, "ulimit -n " + std::to_string(files) + ";");
      for (const char* untrue : {"administratorial", "File not found", "ReadOnly"})
        EXPECT_FALSE(Says(run.err, untrue)) << run.err;
      if (Says(run.err, "Too many open files")) ++told;
      if (run.exitCode == 0) break;
    }
    EXPECT_GT(told, 0) << args[1];
  }
#endif
  // A process limit counts every process of the user, so the run is made as a
  // user no other process runs as (a test beside it may run as "nobody").
#ifdef BRONTAL_SANITIZED
  // The leak check at exit needs a thread of its own, which one process cannot have.
  const std::string limit = "env ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 prlimit --nproc=1";
#else
  const std::string limit = "prlimit --nproc=1";
#endif
  const std::string oneProcess = AsUser(scratch, limit, 200000 + static_cast<unsigned>(getpid()) % 100000);
  if (oneProcess.empty()) GTEST_SKIP() << "no other user to run as";
  for (const std::string archive : {"t.tgz", "t.zip"}) {
    SCOPED_TRACE(archive + " with one process");
    fs::remove_all(scratch / "o");
    const TrueOutcome run = RunWithShell({"extract", dir + archive, dir + "o"}, oneProcess);
    EXPECT_FALSE(Says(run.err, "Out of memory")) << run.err;
    if (run.exitCode != 0) EXPECT_TRUE(Says(run.err, "running programs")) << run.err;
  }
}

// Past the file size limit the program goes on: that file is named "File too
// large", the next entries are extracted, and no signal ends it.
TEST(TrueReasons, AFileSizeLimitNamesTheFileAndGoesOn) {
  TrueScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  {
    std::ofstream big(scratch / "big.bin", std::ios::binary);
    uint32_t x = 2463534242u;
    for (int i = 0; i < (64 << 10); ++i) big.put(static_cast<char>((x ^= x << 13, x ^= x >> 17, x ^= x << 5)));
  }
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && tar cf big.tar big.bin a.txt && zip -q big.zip big.bin a.txt && lha aq big.lzh big.bin a.txt"),
            0);
  for (const std::string archive : {"big.tar", "big.zip", "big.lzh"}) {
    SCOPED_TRACE(archive);
    fs::remove_all(scratch / "out");
    const TrueOutcome run = RunWithShell({"extract", dir + archive, dir + "out"}, "ulimit -f 32;");
    EXPECT_EQ(run.exitCode, 1) << "ended by a signal? " << run.err;
    EXPECT_TRUE(Says(run.err, "big.bin") && Says(run.err, "File too large")) << run.err;
    EXPECT_EQ(WholeFile(scratch / "out/a.txt"), "a") << "the entries after it are extracted";
  }
}

// A disk that fails partway through an archive, past its first blocks: every
// reader tells "Input/output error", naming the entry whose data it could not
// read, or the archive when its headers could not be read; never a cut or
// damaged archive. The archives are other tools' (zip, lha, arj, gcab, a RAR
// set and a compiled help file).
TEST(TrueReasons, ADiskThatFailsPartwayIsToldOnEveryReader) {
  TrueScratch scratch;
  {
    std::ofstream big(scratch / "big1.bin", std::ios::binary);
    uint32_t x = 2463534242u;
    for (int i = 0; i < 1000000; ++i) big.put(static_cast<char>((x ^= x << 13, x ^= x >> 17, x ^= x << 5)));
  }
  std::ofstream(scratch / "a.txt") << "a";
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && zip -q t.zip big1.bin a.txt && lha aq t.lzh big1.bin a.txt && "
                   "arj a -i t.arj big1.bin a.txt >/dev/null && gcab -c t.cab big1.bin a.txt"),
            0);
  for (const char* volume : {"rar3-vols.part1.rar", "rar3-vols.part2.rar", "rar3-vols.part3.rar"})
    scratch.Copy(kOutside / "rar-rarfile" / volume, volume);
  scratch.Copy(kSource / "platform/chm/tests/fixtures/big.chm", "t.chm");
  const struct {
    std::string archive;
    const char* from;  // the bad bytes: [from, to)
    const char* to;
    std::string entry;  // named as failed by a test or extraction; empty: the headers fail
  } cases[] = {
      {"t.zip", "400000", "400512", "big1.bin"}, {"t.lzh", "400000", "400512", "big1.bin"},
      {"t.arj", "400000", "400512", "big1.bin"}, {"t.cab", "400000", "400512", "big1.bin"},
      {"t.chm", "60000", "70000", "gen/page0117.html"}, {"rar3-vols.part1.rar", "50000", "60000", ""},
  };
  for (const auto& c : cases) {
    for (const std::string command : {"list", "test", "extract"}) {
      SCOPED_TRACE(c.archive + ": " + command);
      fs::remove_all(scratch / "out");
      std::vector<std::string> args = {command, dir + c.archive};
      if (command == "extract") args.push_back(dir + "out");
      const TrueOutcome run = RunWithShell(args, {},
                                   {"LD_PRELOAD=" BRONTAL_READ_FAILS_AT_FILE_SHIM, "BRONTAL_TEST_EIO_AT=" + c.archive,
                                    std::string("BRONTAL_TEST_EIO_FROM=") + c.from,
                                    std::string("BRONTAL_TEST_EIO_TO=") + c.to});
      for (const char* untrue : {"structure invalid", "Unexpected end", "administratorial", "not an archive", "'?'"})
        EXPECT_FALSE(Says(run.err, untrue)) << run.err;
      // A listing reads the headers alone, which may lie clear of the bad place.
      if (command == "list" && !c.entry.empty() && run.exitCode == 0) continue;
      EXPECT_EQ(run.exitCode, 1) << run.err;
      const std::string io = "Input/output error";
      if (!c.entry.empty()) EXPECT_TRUE(Says(run.err, "'" + c.entry + "': " + io)) << run.err;
      else if (command != "extract") EXPECT_TRUE(Says(run.err, "'" + dir + c.archive + "': " + io)) << run.err;
      else EXPECT_TRUE(Says(run.err, io)) << run.err;
    }
  }
}

// An append whose journal reaches the disk but whose archive's sync fails is
// put back, and the run says so: the I/O error, then the archive's fate. The
// archive is zip's, and unzip reads it as it was.
TEST(TrueReasons, AnAppendPutBackAfterItsArchivesSyncFailedTellsTheArchivesFate) {
  TrueScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  std::ofstream(scratch / "n.txt") << "n";
  const std::string dir = (scratch / "").string();
  ASSERT_EQ(System("cd '" + dir + "' && zip -q ap.zip a.txt"), 0);
  const std::string zip = dir + "ap.zip", before = WholeFile(zip);
  const TrueOutcome run = RunWithShell({"add", zip, dir + "n.txt"}, {},
                               {"LD_PRELOAD=" BRONTAL_FAILING_SYNC_SHIM, "BRONTAL_TEST_SYNC_FAILS_AT=ap.zip"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Says(run.err, "Input/output error")) << run.err;
  EXPECT_TRUE(Says(run.err, "The archive '" + zip + "' was not changed: it keeps its previous contents.")) << run.err;
  EXPECT_TRUE(WholeFile(zip) == before) << "the archive is as it was";
  EXPECT_EQ(System("unzip -tqq '" + zip + "' && unzip -Z1 '" + zip + "' | grep -qx a.txt"), 0);
}
