// Entries that are no plain file, and names that are no plain text, told as
// what they are: a TAR's hard link to a folder or on through one of its links,
// its pipes, devices and links listed by their type, a ZIP's devices named as
// left out, a name holding a double quote deleted, and a .gz add that says
// where it wrote. The archives are made by Python's tarfile and zipfile
// (bench/tests/fixtures/make-special-fixtures.sh).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchPaths.h"
#include "BenchRun.h"
#include "WholeFile.h"

namespace fs = std::filesystem;
using namespace bench_run;

namespace {

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(SpecialEntries, ATarHardLinkToAFolderOrThroughALinkIsRefusedForWhatItIs) {
  Scratch scratch("special-entries");
  const Outcome extracted = Bench(scratch.path(), {"extract", (kFixtures / "folder-links.tar").string(), "out"});
  EXPECT_EQ(extracted.exitCode, 1) << extracted.text;
  EXPECT_TRUE(Mentions(extracted.text, "'h': A hard link to a folder cannot be made: left out")) << extracted.text;
  EXPECT_TRUE(Mentions(extracted.text, "'through': A link leading outside the destination (or on through another link)"))
      << extracted.text;
  EXPECT_FALSE(Mentions(extracted.text, "File not found")) << extracted.text;
  EXPECT_FALSE(fs::exists(scratch / "out/h"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "out/through")));
  // The sound hard link beside them is made: one file under two names.
  struct stat file, link;
  ASSERT_EQ(lstat((scratch / "out/dir/f").c_str(), &file), 0);
  ASSERT_EQ(lstat((scratch / "out/ok").c_str(), &link), 0);
  EXPECT_EQ(file.st_ino, link.st_ino);
}

TEST(SpecialEntries, ATarListsEachEntryWithItsTypeAndMode) {
  Scratch scratch("special-entries");
  const Outcome listing = Bench(scratch.path(), {"list", (kFixtures / "special-entries.tar").string()});
  ASSERT_EQ(listing.exitCode, 0) << listing.text;
  // As `tar tv` shows them; a hard link as the file it is.
  const struct {
    const char* name;
    const char* mode;
  } expected[] = {{"a.txt", "-rw-r--r--"}, {"pipe", "prw-r-----"}, {"tty", "crw--w----"},
                  {"disk", "brw-rw----"},  {"link", "lrwxrwxrwx"}, {"same", "-rw-r--r--"}};
  for (const auto& entry : expected) {
    const std::string line = ListedLine(listing.text, entry.name);
    EXPECT_TRUE(line.ends_with(std::string("\t") + entry.mode)) << entry.name << ": " << line;
  }
}

TEST(SpecialEntries, AZipsDevicesPipesAndSocketsAreNamedAsLeftOut) {
  Scratch scratch("special-entries");
  const Outcome extracted = Bench(scratch.path(), {"extract", (kFixtures / "special-entries.zip").string(), "out"});
  EXPECT_EQ(extracted.exitCode, 1) << extracted.text;
  for (const char* name : {"tty", "pipe", "sock"}) {
    EXPECT_TRUE(Mentions(extracted.text, std::string("'") + name + "': A device entry is left out")) << extracted.text;
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / ("out/" + std::string(name))))) << name;
  }
  EXPECT_EQ(WholeFile(scratch / "out/a.txt"), "a\n");
}

// A name with a double quote in it is matched as it is, as the listing shows it.
TEST(SpecialEntries, ANameHoldingAQuoteIsDeleted) {
  for (const char* archive : {"pat.tar", "pat.zip"}) {
    SCOPED_TRACE(archive);
    Scratch scratch("special-entries");
    std::ofstream(scratch / "q\"uote.txt") << "q";
    std::ofstream(scratch / "other.txt") << "o";
    ASSERT_EQ(Bench(scratch.path(), {"add", archive, "q\"uote.txt", "other.txt"}).exitCode, 0);
    const Outcome deleted = Bench(scratch.path(), {"delete", archive, "q\"uote.txt"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.text;
    const Outcome listing = Bench(scratch.path(), {"list", archive});
    EXPECT_TRUE(ListedLine(listing.text, "q\"uote.txt").empty()) << listing.text;
    EXPECT_FALSE(ListedLine(listing.text, "other.txt").empty()) << listing.text;
  }
}

// Names a delete matched nothing for are told in one warning line, as zip
// tells them, and the entries the other names match are deleted.
TEST(SpecialEntries, ADeleteNamesWhatMatchedNothingAndDeletesTheRest) {
  for (const std::string archive : {"d.tar", "d.zip", "d.lzh"}) {
    SCOPED_TRACE(archive);
    Scratch scratch("special-entries");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(scratch / name) << name;
    ASSERT_EQ(Bench(scratch.path(), {"add", archive, "a.txt", "b.txt", "c.txt"}).exitCode, 0);
    const Outcome deleted = Bench(scratch.path(), {"delete", archive, "a.txt", "nope.txt", "c.txt", "gone*"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.text;
    EXPECT_TRUE(Mentions(deleted.text, "warning: Names not matched, nothing was deleted for them: 'nope.txt', 'gone*'\n"))
        << deleted.text;
    const Outcome listing = Bench(scratch.path(), {"list", archive});
    EXPECT_TRUE(ListedLine(listing.text, "a.txt").empty()) << listing.text;
    EXPECT_TRUE(ListedLine(listing.text, "c.txt").empty()) << listing.text;
    EXPECT_FALSE(ListedLine(listing.text, "b.txt").empty()) << listing.text;
    // Every name matched: nothing to tell.
    const Outcome all = Bench(scratch.path(), {"delete", archive, "b.txt"});
    EXPECT_EQ(all.exitCode, 0) << all.text;
    EXPECT_FALSE(Mentions(all.text, "warning")) << all.text;
  }
}

// A GZIP file is named after the one file it holds: an add naming another
// archive says where the file went.
TEST(SpecialEntries, AGzipAddSaysWhereItWrote) {
  Scratch scratch("special-entries");
  fs::create_directories(scratch / "gzd");
  std::ofstream(scratch / "file") << "hello\n";
  const Outcome added = Bench(scratch.path(), {"add", "gzd/n1.gz", "file"});
  EXPECT_EQ(added.exitCode, 0) << added.text;
  EXPECT_TRUE(fs::exists(scratch / "gzd/file.gz"));
  EXPECT_TRUE(Mentions(added.text, "was compressed into 'gzd/file.gz'")) << added.text;
  // Named as it is written: nothing to tell.
  fs::remove(scratch / "gzd/file.gz");
  const Outcome same = Bench(scratch.path(), {"add", "gzd/file.gz", "file"});
  EXPECT_EQ(same.exitCode, 0) << same.text;
  EXPECT_FALSE(Mentions(same.text, "warning")) << same.text;
}
