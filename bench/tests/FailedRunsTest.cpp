// How archive-bench (the explorer's operations without a display) ends a run
// that cannot go on: a full disk, too little memory, a change that failed. It
// ends at once with the reason, never with a signal, and says what became of
// the archive and of what it wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TerminatedProgram.h"
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

// A sanitizer's own reservations need more address space than the limits set here leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRONTAL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define BRONTAL_SANITIZED 1
#endif
#endif

namespace {

// An idle machine answers in well under a second; the bound only tells an answer from a hang.
constexpr std::chrono::seconds kFailedRunPrompt{20};

struct FailedRunScratch {
  fs::path path = fs::temp_directory_path() / ("failed-runs-" + std::to_string(getpid()));
  FailedRunScratch() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~FailedRunScratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct FailedOutcome {
  std::optional<int> status;
  std::string err;
  bool signalled() const { return status && WIFSIGNALED(*status); }
  int exitCode() const { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }
};

// archive-bench with `args`, under an address-space limit of `kilobytes` when not 0.
FailedOutcome RunLimited(const std::vector<std::string>& args, std::vector<std::string> environment = {}, int kilobytes = 0) {
  std::vector<std::string> command = {kBench};
  if (kilobytes > 0)
    command = {"/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"", kBench};
  command.insert(command.end(), args.begin(), args.end());
  TerminatedProgram bench(command, std::move(environment));
  FailedOutcome outcome;
  outcome.status = bench.WaitForEnd(kFailedRunPrompt);
  outcome.err = bench.Errors();
  return outcome;
}

bool Succeeds(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The disk fills up at one file: the extraction ends there with "Disk is
// full", whatever the road (ZIP on several workers or one, TAR), keeps every
// file before it and makes none after it. The archives are Info-ZIP's and GNU tar's.
TEST(FailedRuns, AFullDiskEndsAnExtractionAtOnceKeepingWhatWasWritten) {
  FailedRunScratch scratch;
  const fs::path tree = scratch.path / "tree";
  fs::create_directories(tree);
  // 40 files of 100 KB: several batches of work, each file its own content.
  constexpr int kFiles = 40, kFullAt = 14;
  const auto name = [](int i) { return (i < 10 ? "f0" : "f") + std::to_string(i); };
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream out(tree / name(i), std::ios::binary);
    for (int line = 0; line < 2000; ++line) out << name(i) << " line " << line << " of 50 bytes, give or take....\n";
  }
  // Named one by one: the archives hold them in that order.
  std::string names;
  for (int i = 0; i < kFiles; ++i) names += " tree/" + name(i);
  const std::string zip = (scratch.path / "t.zip").string(), tar = (scratch.path / "t.tar").string(),
                    lzh = (scratch.path / "t.lzh").string();
  ASSERT_TRUE(Succeeds("cd '" + scratch.path.string() + "' && zip -q t.zip" + names + " && tar cf t.tar" + names +
                       " && lha aq t.lzh" + names));
  const struct {
    const char* road;
    std::string archive;
    std::vector<std::string> environment;
  } roads[] = {
      {"ZIP, 4 workers", zip, {"BRONTAL_ZIP_WORKERS=4"}},
      {"ZIP, 1 worker", zip, {"BRONTAL_ZIP_WORKERS=1"}},
      {"TAR", tar, {}},
      // Its files are decoded on several workers: one after the full disk may finish first.
      {"LHA, first run", lzh, {}},
      {"LHA, second run", lzh, {}},
      {"LHA, third run", lzh, {}},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    const fs::path out = scratch.path / "out";
    fs::remove_all(out);
    std::vector<std::string> environment = road.environment;
    environment.push_back("LD_PRELOAD=" BRONTAL_FULL_DISK_SHIM);
    environment.push_back("BRONTAL_TEST_FULL_AT=" + name(kFullAt));
    const FailedOutcome outcome = RunLimited({"extract", road.archive, out.string()}, environment);
    ASSERT_TRUE(outcome.status) << "still running";
    EXPECT_EQ(outcome.exitCode(), 1) << outcome.err;
    EXPECT_NE(outcome.err.find("Disk is full! (code 50)"), std::string::npos) << outcome.err;
    for (int i = 0; i < kFiles; ++i) {
      const fs::path file = out / "tree" / name(i);
      if (i < kFullAt)
        EXPECT_EQ(WholeFile(file), WholeFile(tree / name(i))) << name(i) << " was written before the disk filled up";
      else
        EXPECT_FALSE(fs::exists(file)) << name(i) << " came after the disk filled up";
    }
  }
}

// Every address-space limit from the lowest at which the program starts: each
// command either does its work or ends with "Out of memory" naming what it was
// doing, never with a signal; a change that ends so leaves the archive as it
// was, and says so.
TEST(FailedRuns, NoMemoryLimitEndsARunWithASignal) {
#ifdef BRONTAL_SANITIZED
  GTEST_SKIP() << "a sanitizer's own reservations need more address space than the limits leave";
#else
  FailedRunScratch scratch;
  const fs::path tree = scratch.path / "tree";
  fs::create_directories(tree);
  // Enough files for the add's and the extraction's workers, one big enough to be packed in pieces.
  for (int i = 0; i < 24; ++i) std::ofstream(tree / ("f" + std::to_string(i))) << std::string(30000, 'a' + i % 26);
  {
    std::ofstream big(tree / "big", std::ios::binary);
    for (int i = 0; i < 300000; ++i) big << i << ' ';
  }
  ASSERT_TRUE(Succeeds("cd '" + scratch.path.string() + "' && zip -qr old.zip tree && tar cf old.tar tree"));
  const auto at = [&](const std::string& name) { return (scratch.path / name).string(); };
  const std::string zipBytes = WholeFile(at("old.zip")), tarBytes = WholeFile(at("old.tar"));
  const std::string added = at("added");
  std::ofstream(added) << "added";
  // Each command its own archive, so all run at once.
  struct Command {
    std::vector<std::string> args;
    std::string archive, before;  // a change's archive and its bytes before; empty for none
  };
  const std::vector<Command> commands = {
      {{"list", at("old.zip")}, "", ""},
      {{"extract", at("old.zip"), at("outz")}, "", ""},
      {{"add", at("add.zip"), added, tree.string()}, at("add.zip"), zipBytes},
      {{"add", at("new.zip"), tree.string()}, at("new.zip"), ""},
      {{"delete", at("delete.zip"), "tree/f1"}, at("delete.zip"), zipBytes},
      {{"list", at("old.tar")}, "", ""},
      {{"extract", at("old.tar"), at("outt")}, "", ""},
      {{"add", at("add.tar"), added}, at("add.tar"), tarBytes},
      {{"add", at("new.tar"), tree.string()}, at("new.tar"), ""},
  };
  const auto doing = [](const std::string& command) {
    return command == "list" ? "listing '" : command == "extract" ? "extracting '"
           : command == "add" ? "adding to '" : "deleting from '";
  };
  int told = 0, done = 0;
  // From below the lowest limit at which the program starts up to where every command has room.
  for (const int kilobytes : {7000, 9000, 10000, 12000, 14000, 18000, 24000, 32000, 44000, 64000}) {
    std::vector<std::unique_ptr<TerminatedProgram>> runs;
    std::error_code ec;
    fs::remove_all(at("outz"), ec);
    fs::remove_all(at("outt"), ec);
    for (const Command& c : commands) {
      if (!c.before.empty()) std::ofstream(c.archive, std::ios::binary) << c.before;
      else if (!c.archive.empty()) fs::remove(c.archive, ec);
      std::vector<std::string> command = {
          "/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\" >/dev/null", kBench};
      command.insert(command.end(), c.args.begin(), c.args.end());
      runs.push_back(std::make_unique<TerminatedProgram>(command));
    }
    for (size_t i = 0; i < commands.size(); ++i) {
      const Command& c = commands[i];
      SCOPED_TRACE(c.args[0] + " " + c.args[1] + " in " + std::to_string(kilobytes) + " KB");
      FailedOutcome outcome;
      outcome.status = runs[i]->WaitForEnd(kFailedRunPrompt);
      outcome.err = runs[i]->Errors();
      ASSERT_TRUE(outcome.status) << "still running";
      // Below this the dynamic loader cannot map the program's own libraries: it never started.
      if (outcome.exitCode() == 127 || outcome.err.find("error while loading shared libraries") != std::string::npos)
        continue;
      EXPECT_FALSE(outcome.signalled()) << "ended by a signal: " << outcome.err;
      EXPECT_EQ(outcome.err.find("terminate called"), std::string::npos) << outcome.err;
      if (outcome.exitCode() == 0) {
        ++done;
        continue;
      }
      EXPECT_NE(outcome.err.find("Out of memory"), std::string::npos) << outcome.err;
      if (outcome.err.find("Out of memory") == std::string::npos) continue;
      ++told;
      EXPECT_NE(outcome.err.find(doing(c.args[0]) + c.args[1] + "'"), std::string::npos)
          << "names what it was doing: " << outcome.err;
      if (c.archive.empty()) continue;
      if (c.before.empty()) {
        EXPECT_FALSE(fs::exists(c.archive)) << "no new archive";
      } else {
        EXPECT_EQ(WholeFile(c.archive), c.before) << "the archive is kept";
      }
    }
  }
  EXPECT_GT(told, 0) << "no limit made memory run short";
  EXPECT_GT(done, 0) << "no limit left enough memory";
#endif
}

// A change that fails says what became of the archive, in every writer: the
// old one keeps its contents, a new one is not written. Here the disk fails
// the sync of what was written.
TEST(FailedRuns, AFailedChangeSaysWhatBecameOfTheArchive) {
  FailedRunScratch scratch;
  const std::string file = (scratch.path / "a.txt").string();
  std::ofstream(file) << "a";
  const auto copy = [&](const fs::path& from, const std::string& name) {
    fs::copy_file(from, scratch.path / name);
    return (scratch.path / name).string();
  };
  const std::string zip = copy(kSource / "platform/zipkit/tests/fixtures/folders.zip", "old.zip");
  const std::string tar = copy(kSource / "engine/gziptar/tests/fixtures/tar_ustar.tar", "old.tar");
  const std::string lzh = copy(fs::path(BRONTAL_OUTSIDE_FIXTURES) / "lha-lhasa/lha_unix114i/h0_lh5.lzh", "old.lzh");
  const std::string kept = "' was not changed: it keeps its previous contents.";
  const struct {
    std::vector<std::string> command;
    std::string archive;
    bool existed;
  } cases[] = {
      {{"add", zip, file}, zip, true},
      {{"delete", zip, "*"}, zip, true},
      {{"add", tar, file}, tar, true},
      {{"add", lzh, file}, lzh, true},
      {{"add", (scratch.path / "new.zip").string(), file}, (scratch.path / "new.zip").string(), false},
      {{"add", (scratch.path / "new.tar").string(), file}, (scratch.path / "new.tar").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.archive);
    const std::string before = c.existed ? WholeFile(c.archive) : "";
    const FailedOutcome outcome = RunLimited(c.command, {"LD_PRELOAD=" BRONTAL_FAILING_SYNC_SHIM});
    ASSERT_TRUE(outcome.status) << "still running";
    EXPECT_EQ(outcome.exitCode(), 1) << outcome.err;
    if (c.existed) {
      EXPECT_EQ(WholeFile(c.archive), before);
      EXPECT_NE(outcome.err.find("The archive '" + c.archive + kept), std::string::npos) << outcome.err;
    } else {
      EXPECT_FALSE(fs::exists(c.archive));
      EXPECT_NE(outcome.err.find("The archive '" + c.archive + "' was not written."), std::string::npos)
          << outcome.err;
    }
  }
}

// A run with more failures than it names says how many more there were: here
// 600 links that lead outside the folder, each refused.
TEST(FailedRuns, ARunThatStopsNamingFailuresSaysHowManyMore) {
  FailedRunScratch scratch;
  const std::string tar = (scratch.path / "links.tar").string();
  fs::create_directories(scratch.path / "l");
  for (int i = 1; i <= 600; ++i) fs::create_symlink("/etc/hostname", scratch.path / "l" / std::to_string(i));
  ASSERT_TRUE(Succeeds("cd '" + scratch.path.string() + "' && tar cf links.tar l"));
  const FailedOutcome outcome = RunLimited({"extract", tar, (scratch.path / "out").string()});
  ASSERT_TRUE(outcome.status) << "still running";
  EXPECT_EQ(outcome.exitCode(), 1) << outcome.err;
  EXPECT_NE(outcome.err.find("archive-bench: 'l/"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("archive-bench: ... and 100 more\n"), std::string::npos) << outcome.err.substr(outcome.err.size() > 500 ? outcome.err.size() - 500 : 0);
}

namespace {

// One 512-byte ustar header block.
std::string UstarHeader(const std::string& name, char type, size_t size) {
  std::string block(512, '\0');
  block.replace(0, name.size(), name);
  block.replace(100, 7, "0000644");
  char octal[12];
  std::snprintf(octal, sizeof octal, "%011zo", size);
  block.replace(124, 11, octal);
  block.replace(136, 11, "00000000000");
  block[156] = type;
  block.replace(257, 8, std::string("ustar\0" "00", 8));
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const char c : block) sum += static_cast<unsigned char>(c);
  std::snprintf(octal, sizeof octal, "%06o", sum);
  block.replace(148, 7, std::string(octal, 6) + '\0');
  return block;
}

std::string BlockPadded(std::string data) {
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

// A TAR of one file `depth` folders deep, its name in a pax record.
[[maybe_unused]] void WriteDeepTar(const fs::path& file, int depth) {
  std::string name;
  for (int i = 0; i < depth; ++i) name += "a/";
  name += "f.txt";
  const std::string body = " path=" + name + "\n";
  // A record's length counts its own digits.
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length) length = std::to_string(length).size() + body.size();
  const std::string record = std::to_string(length) + body;
  std::ofstream out(file, std::ios::binary);
  out << UstarHeader("PaxHeader", 'x', record.size()) << BlockPadded(record) << UstarHeader("f.txt", '0', 3)
      << BlockPadded("hi\n") << std::string(1024, '\0');
}

}  // namespace

// libarchive ends the whole program when a name it converts finds no memory:
// a TAR whose one name is 222,370 folders deep, under 40-55 MB of address
// space, ends with the suite's own memory text, never the library's exit.
TEST(FailedRuns, ADeepTarUnderAMemoryLimitIsToldAsMemory) {
#ifdef BRONTAL_SANITIZED
  GTEST_SKIP() << "a sanitizer's own reservations need more address space than the limits leave";
#else
  FailedRunScratch scratch;
  const fs::path tar = scratch.path / "deep.tar";
  WriteDeepTar(tar, 222370);
  ASSERT_TRUE(Succeeds("tar tf '" + tar.string() + "' | grep -q 'a/a/a/.*/f.txt$'")) << "GNU tar reads it";
  for (const int kilobytes : {40000, 45000, 50000, 55000}) {
    SCOPED_TRACE(std::to_string(kilobytes) + " KB");
    const FailedOutcome outcome = RunLimited({"extract", tar.string(), (scratch.path / "out").string()}, {}, kilobytes);
    ASSERT_TRUE(outcome.status) << "still running";
    EXPECT_EQ(outcome.err.find("libarchive"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.exitCode(), 1) << outcome.err;
    EXPECT_NE(outcome.err.find("Out of memory"), std::string::npos) << outcome.err;
    std::error_code ec;
    fs::remove_all(scratch.path / "out", ec);
  }
#endif
}
