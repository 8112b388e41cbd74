// What archive-bench (the explorer's operations without a display) tells when it
// cannot do what was asked, or did it otherwise than the names said: the
// reason in words, promptly, never a hang or a bare code.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "NonFileArchivePaths.h"
#include "TerminatedProgram.h"
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

// A sanitizer's own start needs more memory and files than the limits some
// tests here set leave.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define BRONTAL_SANITIZED 1
#endif
#endif
#else
#define BRONTAL_SANITIZED 1
#endif

namespace {

// An idle machine answers in milliseconds; the bound only tells an answer from a hang.
constexpr std::chrono::seconds kReasonsPrompt{5};

class ReasonsScratch {
 public:
  ReasonsScratch() {
    path_ = fs::temp_directory_path() / ("bench-reasons-" + std::to_string(getpid()) + "-" + std::to_string(count_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ReasonsScratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string Copy(const fs::path& from, const std::string& name) const {
    fs::copy_file(from, path_ / name);
    return (path_ / name).string();
  }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

struct ReasonOutcome {
  std::optional<int> status;  // none: still running after kReasonsPrompt
  std::string err;
  int exitCode() const { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }
};

ReasonOutcome RunWithEnvironment(std::vector<std::string> args, std::vector<std::string> environment = {}) {
  args.insert(args.begin(), kBench);
  TerminatedProgram bench(args, std::move(environment));
  ReasonOutcome outcome;
  outcome.status = bench.WaitForEnd(kReasonsPrompt);
  outcome.err = bench.Errors();
  return outcome;
}

}  // namespace

// A folder, or a named pipe, where the archive should be: every command says so at
// once and exits 1; nothing spins, nothing waits on the pipe for a writer.
TEST(BenchReasons, AnArchivePathThatIsNoFileIsRefusedAtOnce) {
  ReasonsScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string file = (scratch / "a.txt").string(), out = (scratch / "out").string();
  for (const char* name : {"p.zip", "p.tar", "p.lzh"}) {
    const std::string path = (scratch / name).string();
    for (const NonFileArchivePath& kind : kNonFileArchivePaths) {
      ASSERT_TRUE(MakeNonFileAt(path, kind));
      const std::vector<std::vector<std::string>> commands = {
          {"add", path, file}, {"list", path}, {"test", path}, {"extract", path, out}, {"delete", path, "a.txt"}};
      for (const auto& command : commands) {
        SCOPED_TRACE(std::string(name) + " as a " + kind.kind + ": " + command[0]);
        // The kernel tells every open of the path: a pipe is never opened at all.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
        const ReasonOutcome outcome = RunWithEnvironment(command);
        ASSERT_TRUE(outcome.status) << "still running";
        EXPECT_EQ(outcome.exitCode(), 1);
        EXPECT_NE(outcome.err.find(kind.reason), std::string::npos) << outcome.err;
        char event[sizeof(inotify_event) + 256];
        if (std::string(kind.kind) == "pipe") {
          EXPECT_LT(read(watch, event, sizeof event), 0) << "opened";
        }
        close(watch);
      }
    }
    EXPECT_TRUE(fs::is_fifo(path)) << "left as it was";
  }
  EXPECT_FALSE(fs::exists(out));
}

// Types the suite reads but does not change, and ZIP layouts it reads but does
// not rewrite, say so in words.
TEST(BenchReasons, WhatCannotBeChangedSaysWhy) {
  ReasonsScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string file = (scratch / "a.txt").string();
  const std::string arj = scratch.Copy(kSource / "engine/arj/tests/fixtures/method0.arj", "m.arj");
  const std::string cab = scratch.Copy(kSource / "engine/cab/tests/fixtures/attributes.cab", "a.cab");
  const std::string tar = scratch.Copy(kSource / "engine/gziptar/tests/fixtures/tar_ustar.tar", "u.tar");
  const std::string lzh = scratch.Copy(kOutside / "lha-lhasa/lha_unix114i/h0_lh5.lzh", "h.lzh");
  const std::string sfx =
      scratch.Copy(kSource / "platform/zipkit/tests/fixtures/faults/zip_sfx_prefix.zip", "s.zip");
  const std::string readOnly = "The suite reads this type of archive but cannot change it";
  const std::string byPattern = "deleted by name pattern, not by exact name";
  const struct {
    std::vector<std::string> command;
    std::string reason;
  } cases[] = {
      {{"add", arj, file}, readOnly},
      {{"add", cab, file}, readOnly},
      {{"delete", arj, "x"}, readOnly},
      {{"delete", "--exact", tar, "x"}, byPattern},
      {{"delete", "--exact", lzh, "x"}, byPattern},
      {{"add", sfx, file}, "sits behind a program (a self-extractor)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    const ReasonOutcome outcome = RunWithEnvironment(c.command);
    EXPECT_EQ(outcome.exitCode(), 1);
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("not supported"), std::string::npos) << outcome.err;
  }
}

// What a file that does not open really is: an empty .gz is a cut GZIP file,
// not a type the suite does not read, and a later volume called as a first
// volume would be is never named as its own missing first volume.
TEST(BenchReasons, AFileThatDoesNotOpenIsNamedForWhatItIs) {
  ReasonsScratch scratch;
  std::ofstream(scratch / "empty.gz").flush();
  const std::string later = scratch.Copy(kOutside / "rar-rarfile/rar3-vols.part2.rar", "set.rar");
  const struct {
    std::vector<std::string> command;
    std::string reason, untrue;
  } cases[] = {
      {{"list", (scratch / "empty.gz").string()}, "Unexpected end of GZ archive", "not supported"},
      {{"test", (scratch / "empty.gz").string()}, "Unexpected end of GZ archive", "not supported"},
      {{"list", later}, "later volume", "'set.rar'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    const ReasonOutcome outcome = RunWithEnvironment(c.command);
    EXPECT_EQ(outcome.exitCode(), 1);
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(c.untrue), std::string::npos) << outcome.err;
  }
}

// Names that point outside land inside under their shortened names, as unzip
// puts them, and each is reported with where it went; the run still succeeds.
TEST(BenchReasons, EntriesNamedOutsideAreWrittenInsideWithAWarning) {
  ReasonsScratch scratch;
  const std::string zip = scratch.Copy(kSource / "platform/zipkit/tests/fixtures/hostile_names.zip", "h.zip");
  const fs::path out = scratch / "in/out";
  const ReasonOutcome outcome = RunWithEnvironment({"extract", zip, out.string()});
  EXPECT_EQ(outcome.exitCode(), 0) << outcome.err;
  const std::pair<const char*, const char*> moved[] = {
      {"../dotdot.txt", "dotdot.txt"}, {"/abs.txt", "abs.txt"}, {"a/../../up.txt", "a/up.txt"},
      {"C:/drive.txt", "drive.txt"}};
  for (const auto& [entry, landed] : moved) {
    EXPECT_TRUE(fs::is_regular_file(out / landed)) << landed;
    EXPECT_NE(outcome.err.find("warning: '" + std::string(entry) +
                               "' names a place outside the folder: written inside it as '" + landed + "'"),
              std::string::npos)
        << outcome.err;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "in"), fs::directory_iterator()), 1)
      << "nothing beside the folder";
}

// Something of the entry's name already in the chosen folder, of another kind
// than the entry needs: the entry fails with that reason, not a read-only
// destination, the rest is extracted, and what stood there is left as it was.
// The archives are GNU tar's and Info-ZIP's.
TEST(BenchReasons, AFileLinkOrFolderInTheWayIsNamedAsTheReason) {
  const std::string inTheWay = "A file, link or folder of the same name is in the way";
  const struct {
    const char* what;
    std::function<void(const fs::path& tree)> block;
    const char* blocker;  // what stands in the way, in the folder "tree"
    const char* failed;   // the entry that fails because of it
    std::string reason;
  } cases[] = {
      {"a file where a folder is needed", [](const fs::path& tree) { std::ofstream(tree / "sub") << "mine"; },
       "sub", "tree/sub/priv", inTheWay},
      // Not a thing of the entry's name: the link on its way is the reason.
      {"a link that leads to itself where a folder is needed",
       [](const fs::path& tree) { fs::create_symlink("sub", tree / "sub"); }, "sub", "tree/sub/priv",
       "A link stands where this entry's folder goes"},
      {"a folder where a file should go",
       [](const fs::path& tree) { fs::create_directories(tree / "a.txt" / "inner"); }, "a.txt", "tree/a.txt",
       inTheWay},
  };
  for (const char* fixture : {"fidelity.zip", "fidelity.tar"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(fixture) + ": " + c.what);
      ReasonsScratch scratch;
      const std::string archive = scratch.Copy(kSource / "bench/tests/fixtures" / fixture, fixture);
      const fs::path out = scratch / "out";
      fs::create_directories(out / "tree");
      c.block(out / "tree");
      const fs::file_type before = fs::symlink_status(out / "tree" / c.blocker).type();
      const ReasonOutcome outcome = RunWithEnvironment({"extract", archive, out.string()});
      EXPECT_EQ(outcome.exitCode(), 1) << outcome.err;
      EXPECT_NE(outcome.err.find("'" + std::string(c.failed) + "': " + c.reason), std::string::npos) << outcome.err;
      EXPECT_EQ(outcome.err.find("ReadOnly"), std::string::npos) << outcome.err;
      EXPECT_EQ(fs::symlink_status(out / "tree" / c.blocker).type(), before) << "left as it was";
      std::ifstream other(out / "tree/suid");
      std::string text;
      std::getline(other, text);
      EXPECT_EQ(text, "s") << "the other entries are extracted";
    }
    // A file where the chosen folder should be.
    ReasonsScratch scratch;
    const std::string archive = scratch.Copy(kSource / "bench/tests/fixtures" / fixture, fixture);
    std::ofstream(scratch / "out") << "mine";
    const ReasonOutcome outcome = RunWithEnvironment({"extract", archive, (scratch / "out").string()});
    EXPECT_EQ(outcome.exitCode(), 1) << outcome.err;
    EXPECT_NE(outcome.err.find(inTheWay + ": it was left as it is (code 65)"), std::string::npos) << outcome.err;
  }
}

namespace {

std::string PopenOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// The file names of a listing, one a line, without their folders; folders left out.
std::vector<std::string> ListedFiles(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.back() != '/') names.push_back(line.substr(line.rfind('/') + 1));
  std::sort(names.begin(), names.end());
  return names;
}

fs::path FindBelow(const fs::path& root, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename() == name) return entry.path();
  return {};
}

bool IsFifo(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

// What no archive of the kind holds (a named pipe, a socket; in LHA a link whose
// name has "|") is left out and named with the reason, the rest is added, and the
// run ends in failure, as GNU tar, zip and bsdtar name what they leave out. A
// tar's named pipe comes out as one, as GNU tar makes it.
TEST(BenchReasons, FilesAnAddCannotStoreAreNamedAndTheRestAdded) {
  ReasonsScratch scratch;
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  std::ofstream(tree / "a.txt") << "a";
  ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0640), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sockPath = (tree / "sock").string();
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  fs::create_symlink("tar|get", tree / "li|nk");

  struct Case {
    std::string archive;
    std::vector<std::string> leftOut;
    std::string lister;  // the outside tool's listing, names only
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"t.zip", {"fifo", "sock"}, "unzip -Z1", {"a.txt", "li|nk"}},
      {"t.tar", {"sock"}, "tar tf", {"a.txt", "fifo", "li|nk"}},
      {"t.lzh", {"fifo", "li|nk", "sock"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string archive = (scratch / c.archive).string();
    const ReasonOutcome add = RunWithEnvironment({"add", archive, tree.string()});
    EXPECT_EQ(add.exitCode(), 1) << add.err;
    for (const std::string& name : c.leftOut)
      EXPECT_NE(add.err.find("'" + (tree / name).string() + ": "), std::string::npos) << add.err;
    EXPECT_NE(add.err.find("Left out: the archive cannot hold"), std::string::npos) << add.err;
    if (!c.listed.empty()) {
      EXPECT_EQ(ListedFiles(PopenOutput(c.lister + " '" + archive + "'")), c.listed);
    }
  }
  // lhasa lists what the LHA archive kept: the file alone.
  const std::string lha = PopenOutput("lhasa l '" + (scratch / "t.lzh").string() + "'");
  EXPECT_NE(lha.find("tree/a.txt"), std::string::npos) << lha;
  EXPECT_EQ(lha.find("fifo"), std::string::npos) << lha;

  // GNU tar leaves the socket out too, and the same members remain.
  const std::string theirs = (scratch / "gnu.tar").string();
  PopenOutput("cd '" + scratch.operator/("").string() + "' && tar cf '" + theirs + "' tree 2>/dev/null");
  EXPECT_EQ(ListedFiles(PopenOutput("tar tf '" + theirs + "'")), cases[1].listed);
  const fs::path ours = scratch / "ours", gnu = scratch / "gnu";
  const ReasonOutcome extract = RunWithEnvironment({"extract", (scratch / "t.tar").string(), ours.string()});
  EXPECT_EQ(extract.exitCode(), 0) << extract.err;
  fs::create_directories(gnu);
  PopenOutput("tar xf '" + theirs + "' -C '" + gnu.string() + "'");
  const fs::path made = FindBelow(ours, "fifo");
  ASSERT_TRUE(IsFifo(gnu / "tree" / "fifo"));
  EXPECT_TRUE(IsFifo(made)) << made;
  EXPECT_EQ(fs::symlink_status(made).permissions(), fs::symlink_status(gnu / "tree" / "fifo").permissions());
}

// A file whose data is not what the add listed is stored as read and named with
// how it changed, the rest is added, and the run fails, as GNU tar ("File shrank
// by ... padding with zeros", exit 1) and zip ("file size changed while
// zipping") name it. The kernel's own files change for certain at the read: a
// /sys file lists as 4096 bytes and holds a few. A /proc file lists as empty
// and holds more: its size says nothing, so it is stored as read, whole and
// without a word, as zip stores it.
TEST(BenchReasons, AFileThatChangedWhileItWasReadIsNamedAndTheRestAdded) {
  const std::string shrinks = "/sys/devices/system/cpu/online", grows = "/proc/version";
  struct stat st;
  if (::stat(shrinks.c_str(), &st) != 0 || st.st_size != 4096 || ::stat(grows.c_str(), &st) != 0 ||
      st.st_size != 0)
    GTEST_SKIP() << "no /sys or /proc mounted";
  ReasonsScratch scratch;
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  std::ofstream(tree / "a.txt") << "a";
  const std::string gnu = (scratch / "gnu.tar").string();
  const int gnuStatus = std::system(("tar cf '" + gnu + "' '" + shrinks + "' 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(gnuStatus) && WEXITSTATUS(gnuStatus) == 1) << "GNU tar names it too";

  const struct {
    std::string archive, lister, tester;
  } cases[] = {
      {"t.zip", "unzip -Z1", "unzip -tq"},
      {"t.tar", "tar tf", "tar tf"},
      {"t.lzh", "", "lhasa t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string archive = (scratch / c.archive).string();
    const ReasonOutcome add = RunWithEnvironment({"add", archive, tree.string(), shrinks, grows});
    EXPECT_EQ(add.exitCode(), 1) << add.err;
    EXPECT_NE(add.err.find("'" + shrinks + ": shrank while it was read"), std::string::npos) << add.err;
    EXPECT_EQ(add.err.find(grows), std::string::npos) << add.err;
    EXPECT_NE(add.err.find("File changed while it was read"), std::string::npos) << add.err;
    const int tested = std::system((c.tester + " '" + archive + "' >/dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(tested) && WEXITSTATUS(tested) == 0) << c.tester;
    if (!c.lister.empty()) {
      EXPECT_EQ(ListedFiles(PopenOutput(c.lister + " '" + archive + "'")),
                (std::vector<std::string>{"a.txt", "online", "version"}));
    }
  }
  // The entries hold what was read: the zip's the few bytes there were, the
  // tar's those padded to the size listed, as GNU tar pads them.
  const std::string now = WholeFile(shrinks);
  EXPECT_EQ(PopenOutput("unzip -p '" + (scratch / "t.zip").string() + "' '*online'"), now);
  EXPECT_EQ(PopenOutput("tar xOf '" + (scratch / "t.tar").string() + "' --wildcards '*online'"),
            PopenOutput("tar xOf '" + gnu + "' --wildcards '*online'"));
  const std::string lha = PopenOutput("lhasa l '" + (scratch / "t.lzh").string() + "'");
  EXPECT_NE(lha.find("tree/a.txt"), std::string::npos) << lha;
  const std::string read = WholeFile(grows);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(PopenOutput("unzip -p '" + (scratch / "t.zip").string() + "' '*version'"), read);
  EXPECT_EQ(PopenOutput("tar xOf '" + (scratch / "t.tar").string() + "' --wildcards '*version'"), read);
  EXPECT_EQ(PopenOutput("cd '" + scratch.operator/("").string() + "' && lhasa pq t.lzh '*version' 2>/dev/null"), read);
}

// A disk that fails the sync of what was written: the add says so with the
// system's words, not as a read-only destination, and the archive there stays
// as it was.
TEST(BenchReasons, AnIoErrorOnSyncIsToldAsOneAndLeavesTheArchive) {
  ReasonsScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string file = (scratch / "a.txt").string();
  const std::string zip = scratch.Copy(kSource / "platform/zipkit/tests/fixtures/folders.zip", "old.zip");
  const std::string tar = scratch.Copy(kSource / "engine/gziptar/tests/fixtures/tar_ustar.tar", "old.tar");
  const std::string zipBefore = WholeFile(zip), tarBefore = WholeFile(tar);
  for (const std::string& archive : {(scratch / "new.zip").string(), zip, tar}) {
    SCOPED_TRACE(archive);
    const ReasonOutcome outcome = RunWithEnvironment({"add", archive, file}, {"LD_PRELOAD=" BRONTAL_FAILING_SYNC_SHIM});
    ASSERT_TRUE(outcome.status) << "still running";
    EXPECT_EQ(outcome.exitCode(), 1);
    EXPECT_NE(outcome.err.find("Input/output error"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("ReadOnly"), std::string::npos) << outcome.err;
  }
  EXPECT_FALSE(fs::exists(scratch / "new.zip"));
  EXPECT_EQ(WholeFile(zip), zipBefore);
  EXPECT_EQ(WholeFile(tar), tarBefore);
}

// Too few files left to this user: an append that cannot start its guard of the
// archive's tail says so, not that memory ran short, and leaves the archive.
TEST(BenchReasons, TooFewOpenFilesAreToldAsSuch) {
#ifdef BRONTAL_SANITIZED
  GTEST_SKIP() << "a sanitizer's own start needs more files than the limit leaves";
#endif
  ReasonsScratch scratch;
  std::ofstream(scratch / "a.txt") << "a";
  const std::string file = (scratch / "a.txt").string();
  const std::string zip = scratch.Copy(kSource / "platform/zipkit/tests/fixtures/folders.zip", "old.zip");
  int told = 0;
  for (int files = 4; files <= 12; ++files) {
    SCOPED_TRACE(files);
    const std::vector<std::string> command = {
        "/bin/sh", "-c", "ulimit -n " + std::to_string(files) + " && exec \"$0\" \"$@\"", kBench, "add", zip, file};
    TerminatedProgram bench(command);
    const std::optional<int> status = bench.WaitForEnd(kReasonsPrompt);
    ASSERT_TRUE(status) << "still running";
    const std::string err = bench.Errors();
    EXPECT_EQ(err.find("Out of memory"), std::string::npos) << err;
    if (err.find("Too many open files") != std::string::npos) ++told;
    if (err.empty()) break;  // enough files from here on: the add went through
  }
  EXPECT_GT(told, 0);
}

// A worker count the user set holds for the whole extraction: no entry is
// spread over every core besides, even with parallel decoding asked for.
TEST(BenchReasons, AChosenWorkerCountBoundsTheExtractionsThreads) {
  ReasonsScratch scratch;
  {
    // Text of a few letters: packed to about half, well above the size that
    // is decoded in parallel.
    std::ofstream out(scratch / "big.txt", std::ios::binary);
    uint32_t state = 12345;
    std::string block(1 << 16, ' ');
    for (int i = 0; i < 400; ++i) {
      for (char& c : block) c = static_cast<char>('a' + ((state = state * 1103515245 + 12345) >> 16) % 16);
      out << block;
    }
  }
  const std::string zip = (scratch / "big.zip").string();
  ASSERT_EQ(RunWithEnvironment({"add", zip, (scratch / "big.txt").string()}).exitCode(), 0);
  TerminatedProgram bench({kBench, "extract", zip, (scratch / "out").string()},
                          {"BRONTAL_ZIP_WORKERS=2", "BRONTAL_PARALLEL_INFLATE=1"});
  size_t most = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    const fs::directory_iterator tasks("/proc/" + std::to_string(bench.pid()) + "/task", ec);
    if (ec) break;
    most = std::max<size_t>(most, std::distance(fs::begin(tasks), fs::end(tasks)));
    if (bench.WaitForEnd(std::chrono::milliseconds(1))) break;
  }
  ASSERT_TRUE(bench.WaitForEnd(kReasonsPrompt));
  EXPECT_EQ(fs::file_size(scratch / "out/big.txt"), 400u << 16);
  // The program's own thread and the two workers.
  EXPECT_LE(most, 3u);
}

// Too little memory to read an archive (to load what reads it, to list it, to
// start the extraction's workers): the extraction says memory ran short, never
// that the archive could not be opened or is damaged, and never aborts.
TEST(BenchReasons, MemoryShortageIsToldAsMemory) {
#ifdef BRONTAL_SANITIZED
  GTEST_SKIP() << "a sanitizer's own reservations need more address space than the limit leaves";
#else
  ReasonsScratch scratch;
  int told = 0;
  const fs::path fixtures[] = {kSource / "engine/gziptar/tests/fixtures/tar_ustar.tar",
                                kSource / "engine/gziptar/tests/fixtures/tar_gnu.tar",
                                kSource / "platform/zipkit/tests/fixtures/folders.zip",
                                kOutside / "rar-rarfile/ctime0.rar"};
  for (const fs::path& fixture : fixtures) {
    const std::string archive = scratch.Copy(fixture, fixture.filename().string());
    for (int kilobytes = 12000; kilobytes <= 64000; kilobytes += 2000) {
      SCOPED_TRACE(fixture.filename().string() + " in " + std::to_string(kilobytes) + " KB");
      const std::string out = (scratch / ("out" + std::to_string(kilobytes))).string();
      const std::vector<std::string> command = {
          "/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"",
          kBench, "extract", archive, out};
      TerminatedProgram bench(command);
      const std::optional<int> status = bench.WaitForEnd(kReasonsPrompt);
      ASSERT_TRUE(status) << "still running";
      const std::string err = bench.Errors();
      EXPECT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << err;
      EXPECT_EQ(err.find("administratorial"), std::string::npos) << err;
      EXPECT_EQ(err.find("structure invalid"), std::string::npos) << err;
      if (err.find("Out of memory") != std::string::npos) ++told;
      std::error_code ec;
      fs::remove_all(out, ec);
    }
  }
  // A new archive made short of memory is not told as a read-only destination.
  std::ofstream(scratch / "a.txt") << "a";
  for (const char* name : {"new.zip", "new.tar"}) {
    for (int kilobytes = 12000; kilobytes <= 64000; kilobytes += 4000) {
      SCOPED_TRACE(std::string(name) + " in " + std::to_string(kilobytes) + " KB");
      const std::string archive = (scratch / name).string();
      std::error_code ec;
      fs::remove(archive, ec);
      TerminatedProgram bench({"/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"",
                               kBench, "add", archive, (scratch / "a.txt").string()});
      const std::optional<int> status = bench.WaitForEnd(kReasonsPrompt);
      ASSERT_TRUE(status) << "still running";
      const std::string err = bench.Errors();
      EXPECT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << err;
      EXPECT_EQ(err.find("ReadOnly"), std::string::npos) << err;
      if (err.find("Out of memory") != std::string::npos) ++told;
    }
  }
  EXPECT_GT(told, 0) << "no limit made memory run short";
#endif
}
