// The sentences of the README's "What it does not do" and of the full list in
// docs/limits.md that name a behaviour a program can be asked for are tried on
// the programs: each check stands behind its sentence, and a sentence that
// changes or goes takes its check's attention with it (the quoted words must
// still be there).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include "SourceTree.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// Each check runs this program through the shell; BRONTAL_BIN_DIR is expected to be defined when
// the test is built.
const std::string kBench = std::string(BRONTAL_BIN_DIR) + "/archive-bench";

// The README's section and the full list it links, their lines joined with single spaces.
std::string LimitsSection() {
  const std::string readme = WholeFile(kRoot / "README.md");
  const size_t start = readme.find("## What it does not do");
  // When the heading is absent, both positions are npos. When no later "## " heading follows, find
  // returns npos and substr keeps the rest of the README.
  const size_t end = start == std::string::npos ? start : readme.find("\n## ", start + 1);
  std::string section = start == std::string::npos ? std::string() : readme.substr(start, end - start);
  // docs/limits.md is appended only when the README section was found, so a missing heading leaves
  // the result empty and fails the test's first assertion.
  if (!section.empty()) section += "\n" + WholeFile(kRoot / "docs/limits.md");
  std::string joined;
  for (const char c : section) {
    const bool space = c == '\n' || c == ' ';
    // Folds each run of spaces and newlines into one space and drops leading ones, so a sentence
    // wrapped in the markdown matches a one-line string. For example, "read\n  as" becomes "read
    // as". Tabs are kept as they are.
    if (!(space && (joined.empty() || joined.back() == ' '))) joined += space ? ' ' : c;
  }
  return joined;
}

struct BenchRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

// archive-bench with arguments that are paths of this test's own folder.
BenchRun Bench(const std::string& arguments) {
  BenchRun run;
  // " 2>&1" merges standard error into the pipe, so messages printed there are searchable too. If
  // popen fails, the run keeps status -1 and empty output.
  if (FILE* pipe = ::popen((kBench + " " + arguments + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A program ended by a signal gets -1, so the checks count it as a non-zero status, like an
    // ordinary failure.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

// Single quotes make the shell pass a path containing spaces as one argument.
std::string QuotedPath(const fs::path& path) { return "'" + path.string() + "'"; }

class ReadmeLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runners apart. Removing first clears what an
    // earlier run with the same id left.
    work_ = fs::temp_directory_path() / ("readme-limits-" + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }
  fs::path work_;
};

}  // namespace

TEST_F(ReadmeLimits, EachCheckableSentenceHoldsOnThePrograms) {
  const std::string limits = LimitsSection();
  ASSERT_FALSE(limits.empty());
  const struct {
    const char* sentence;  // words of the README's section, as written there
    std::function<void(const fs::path&)> check;
  } claims[] = {
      {"symlinks inside folders being added are stored as links, not followed",
       [](const fs::path& work) {
         // The link's target is relative ("a.txt"), so it resolves inside src.
         fs::create_directories(work / "src");
         std::ofstream(work / "src/a.txt") << "the linked file's text";
         fs::create_symlink("a.txt", work / "src/link");
         // An ASSERT inside the lambda returns only from the lambda, so the remaining claims still
         // run.
         ASSERT_EQ(Bench("add " + QuotedPath(work / "l.lzh") + " " + QuotedPath(work / "src")).status, 0);
         const BenchRun list = Bench("list " + QuotedPath(work / "l.lzh"));
         // A link entry (attribute L) of no size: the file behind it was not read into it.
         EXPECT_NE(list.output.find("src/link\t0\t"), std::string::npos) << list.output;
         EXPECT_NE(list.output.find("-LA---"), std::string::npos) << list.output;
       }},
      {"A later volume (`x.part2.rar`, or `x.r00`, `x.r01` ... of a set that starts with `x.rar`) opened "
       "in the explorer or given to `archive-bench` is read as the whole set from its first volume "
       "beside it, and says so when that first volume is missing",
       [](const fs::path& work) {
         // Only the second volume is copied first, so the error for a missing first volume must
         // appear. Then all three volumes are present, and testing from part2 must succeed.
         fs::copy_file(kRoot / "tests/fixtures/outside/rar-rarfile/rar3-vols.part2.rar", work / "v.part2.rar");
         const BenchRun alone = Bench("list " + QuotedPath(work / "v.part2.rar"));
         EXPECT_NE(alone.status, 0);
         EXPECT_NE(alone.output.find("first volume is missing"), std::string::npos) << alone.output;
         fs::copy_file(kRoot / "tests/fixtures/outside/rar-rarfile/rar3-vols.part1.rar", work / "v.part1.rar");
         fs::copy_file(kRoot / "tests/fixtures/outside/rar-rarfile/rar3-vols.part3.rar", work / "v.part3.rar");
         EXPECT_EQ(Bench("test " + QuotedPath(work / "v.part2.rar")).status, 0) << "the whole set from its first";
       }},
      {"one that starts as an archive but is damaged is reported as a damaged archive of that kind "
       "(\"RAR archive structure invalid\")",
       [](const fs::path& work) {
         // The std::string with an explicit length of 7 keeps the embedded zero byte. The 64 bytes
         // of 0x01 follow it, so the file begins like an archive but is not a valid one.
         std::ofstream(work / "notes.rar") << std::string("Rar!\x1a\x07\0", 7) << std::string(64, '\x01');
         const BenchRun list = Bench("list " + QuotedPath(work / "notes.rar"));
         EXPECT_NE(list.status, 0);
         EXPECT_NE(list.output.find("RAR archive structure invalid"), std::string::npos) << list.output;
       }},
      {"adding to a GZIP archive writes one `.gz` per file beside it",
       [](const fs::path& work) {
         fs::create_directories(work / "in");
         std::ofstream(work / "in/r.txt") << "report";
         fs::copy_file(kRoot / "engine/gziptar/tests/fixtures/gzip_named.gz", work / "open.gz");
         // The archive's bytes are kept so the check can show that adding left it unchanged, while
         // r.txt.gz appears in the same folder.
         const std::string before = WholeFile(work / "open.gz");
         EXPECT_EQ(Bench("add " + QuotedPath(work / "open.gz") + " " + QuotedPath(work / "in/r.txt")).status, 0);
         EXPECT_TRUE(fs::exists(work / "r.txt.gz"));
         EXPECT_EQ(WholeFile(work / "open.gz"), before);
       }},
      {"an archive behind other data (a self-extractor) is read, tested and extracted but not changed "
       "(adding, deleting and commenting are refused with that reason",
       [](const fs::path& work) {
         // The fixture holds data in front of the ZIP: testing must succeed, while adding must
         // fail and give "self-extractor" as the reason.
         fs::copy_file(kRoot / "platform/zipkit/tests/fixtures/faults/zip_sfx_prefix.zip", work / "s.zip");
         std::ofstream(work / "a.txt") << "a";
         EXPECT_EQ(Bench("test " + QuotedPath(work / "s.zip")).status, 0);
         const BenchRun add = Bench("add " + QuotedPath(work / "s.zip") + " " + QuotedPath(work / "a.txt"));
         EXPECT_NE(add.status, 0);
         EXPECT_NE(add.output.find("self-extractor"), std::string::npos) << add.output;
       }},
      {"Names that contain `*` or `?` cannot be deleted from a TAR or LHA archive on their own",
       [](const fs::path& work) {
         fs::copy_file(kRoot / "engine/gziptar/tests/fixtures/tar_gnu.tar", work / "g.tar");
         // --exact asks for removal by exact name; the TAR handler must refuse and say it deletes
         // only by pattern.
         const BenchRun exact = Bench("delete --exact " + QuotedPath(work / "g.tar") + " x");
         EXPECT_NE(exact.status, 0);
         EXPECT_NE(exact.output.find("by name pattern, not by exact name"), std::string::npos) << exact.output;
       }},
      {"Symlinks in archives that point outside the destination folder are not created (the extraction "
       "reports an error)",
       [](const fs::path& work) {
         const BenchRun extract = Bench("extract " + QuotedPath(kRoot / "engine/gziptar/tests/fixtures/hostile_links.tar") +
                                   " " + QuotedPath(work / "out"));
         // Extraction must fail overall, but entries it did create may remain in out.
         EXPECT_NE(extract.status, 0) << extract.output;
         for (const auto& entry : fs::recursive_directory_iterator(work / "out"))
           if (entry.is_symlink()) {
             // Resolves each created link against its own folder. rfind(prefix, 0) == 0 then
             // requires the result to start with the out folder's path.
             const fs::path target = fs::weakly_canonical(entry.path().parent_path() / fs::read_symlink(entry.path()));
             EXPECT_EQ(target.string().rfind((work / "out").string(), 0), 0u) << entry.path();
           }
       }},
  };
  for (const auto& claim : claims) {
    SCOPED_TRACE(claim.sentence);
    // The sentence must appear word for word in the joined text, backticks and quotes included.
    // The check below runs even when this expectation fails.
    EXPECT_NE(limits.find(claim.sentence), std::string::npos) << "neither README's limits nor docs/limits.md says this";
    // &claim - claims is the claim's index, so each claim writes into its own numbered folder, and
    // names such as a.txt never collide between claims.
    const fs::path work = work_ / std::to_string(&claim - claims);
    fs::create_directories(work);
    claim.check(work);
  }
}
