// An add appended in place whose writer and keeper both die (a group kill, an
// out-of-memory kill, a power loss) leaves a journal beside the archive; the
// suite's next look at the archive puts the old one back from it, byte for
// byte, says so, and removes the journal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "AbandonedAppend.h"
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

struct CapturedRun {
  int exitCode = -1;
  std::string out, err;
};

CapturedRun RunCaptured(const std::vector<std::string>& args) {
  std::string command = "'" + kBench + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  char errPath[] = "/tmp/abandoned-append-err-XXXXXX";
  close(mkstemp(errPath));
  CapturedRun run;
  if (FILE* pipe = popen((command + " 2>'" + errPath + "'").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.err = WholeFile(errPath);
  unlink(errPath);
  return run;
}

class AbandonedAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/abandoned-append-XXXXXX";
    folder_ = mkdtemp(pattern);
    archive_ = (folder_ / "k.zip").string();
    journal_ = folder_ / ".k.zip.brontal-journal";
    // Three blocks of new data, so the append makes several writes.
    std::mt19937 random(11);
    std::string noise(3 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::ofstream(folder_ / "big.bin", std::ios::binary) << noise;
    // The old archive as another tool writes it, with a comment.
    ASSERT_EQ(std::system(("python3 -c 'import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                           "  z.comment = b\"old comment\"\n"
                           "  z.writestr(\"one.txt\", \"one \" * 400, zipfile.ZIP_DEFLATED)\n"
                           "  z.writestr(\"two.bin\", bytes(range(256)))\n' '" +
                           archive_ + "'")
                              .c_str()),
              0);
    original_ = WholeFile(archive_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Where the old directory begins: the journal saves from there on.
  uint64_t DirectoryOffset() const {
    const size_t end = original_.rfind(std::string("PK\x05\x06", 4));
    uint64_t offset = 0;
    for (int i = 3; i >= 0; --i) offset = offset << 8 | static_cast<uint8_t>(original_[end + 16 + i]);
    return offset;
  }

  fs::path folder_;
  std::string archive_;
  fs::path journal_;
  std::string original_;
};

// Killed before each write into the archive (the new entry's blocks, the old
// records, the new ones, the end records, the moment before the change is
// declared complete): archive-bench's listing finds the old archive.
TEST_F(AbandonedAppendTest, AGroupKillOfWriterAndKeeperIsUndoneByTheNextLook) {
  int abandoned = 0;
  for (int stopAt = 1;; ++stopAt) {
    SCOPED_TRACE("killed before write " + std::to_string(stopAt));
    ASSERT_LT(stopAt, 50);
    const AppendEnd end = AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), stopAt);
    ASSERT_NE(end, AppendEnd::Failed);
    if (end == AppendEnd::Completed) {
      EXPECT_FALSE(fs::exists(journal_));
      const CapturedRun list = RunCaptured({"list", archive_});
      EXPECT_NE(list.out.find("big.bin"), std::string::npos) << list.out;
      break;
    }
    ++abandoned;
    EXPECT_TRUE(fs::exists(journal_));
    const CapturedRun list = RunCaptured({"list", archive_});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out.find("big.bin"), std::string::npos) << list.out;
    EXPECT_NE(list.err.find("an add that did not finish was undone"), std::string::npos) << list.err;
    EXPECT_TRUE(WholeFile(archive_) == original_);
    EXPECT_FALSE(fs::exists(journal_));
  }
  EXPECT_GE(abandoned, 6);
  // The completed add is read by another tool.
  EXPECT_EQ(std::system(("unzip -tq '" + archive_ + "' >/dev/null").c_str()), 0);
}

// A power loss while the new entry was written: the archive on the disk holds
// what reached it (here zeros past the old directory, and a length the file
// had grown to), the journal what was synced before the first write. Both are
// put right by the next change; a journal whose sync never completed, beside
// an archive not yet touched, is dropped without a word.
TEST_F(AbandonedAppendTest, APowerLossDuringTheAppendIsUndoneByTheNextLook) {
  ASSERT_EQ(AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), 3), AppendEnd::Abandoned);
  ASSERT_TRUE(fs::exists(journal_));
  {
    std::fstream file(archive_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(DirectoryOffset()));
    const std::string zeros(fs::file_size(archive_) + 4096 - DirectoryOffset(), '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  ASSERT_NE(std::system(("unzip -tq '" + archive_ + "' >/dev/null 2>&1").c_str()), 0) << "no longer readable";
  const CapturedRun test = RunCaptured({"test", archive_});
  EXPECT_EQ(test.exitCode, 0) << test.err;
  EXPECT_NE(test.err.find("an add that did not finish was undone"), std::string::npos) << test.err;
  EXPECT_TRUE(WholeFile(archive_) == original_);
  EXPECT_FALSE(fs::exists(journal_));

  // A journal that is not a complete one of the suite (cut short, or a user's
  // file of that name) is left as it is, and so is the archive.
  ASSERT_EQ(AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), 1), AppendEnd::Abandoned);
  fs::resize_file(journal_, fs::file_size(journal_) - 10);
  const std::string cut = WholeFile(journal_);
  const CapturedRun list = RunCaptured({"list", archive_});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.err.find("undone"), std::string::npos) << list.err;
  EXPECT_TRUE(WholeFile(archive_) == original_);
  EXPECT_TRUE(WholeFile(journal_) == cut);
}

// What stood at the archive's name after the kill decides: the archive the
// journal was written for is rolled back, on whatever device it now is and
// through a copy made with both; any other is left byte for byte, the journal
// set aside under a name that says so, and one line says why.
TEST_F(AbandonedAppendTest, AJournalRollsBackOnlyTheArchiveItWasWrittenFor) {
  const std::string restored = [&] {
    const fs::path other = folder_ / "r.zip";
    EXPECT_EQ(std::system(("cd '" + folder_.string() + "' && zip -q r.zip big.bin").c_str()), 0);
    std::string bytes = WholeFile(other);
    fs::remove(other);
    return bytes;
  }();
  const std::string pythonAppend = "python3 -c 'import sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.argv[1], \"a\") as z:\n"
                                   "  z.writestr(\"python.txt\", \"from python\")\n' '" +
                                   archive_ + "'";
  struct Case {
    const char* what;
    int stopAt;
    const char* device;  // the device the journal names, if not the archive's
    std::function<void()> afterKill;
    bool rolledBack;
  };
  const Case cases[] = {
      {"unchanged", 3, nullptr, [] {}, true},
      {"on another device number", 3, "12345", [] {}, true},
      {"another archive copied over the name", 3, nullptr,
       [&] { std::ofstream(archive_, std::ios::binary | std::ios::trunc) << restored; }, false},
      {"appended to by another program", 1, nullptr,
       [&] { ASSERT_EQ(std::system(pythonAppend.c_str()), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(archive_, std::ios::binary | std::ios::trunc) << original_;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().find("journal") != std::string::npos) fs::remove(entry.path());
    if (c.device != nullptr) setenv("BRONTAL_TEST_JOURNAL_DEVICE", c.device, 1);
    ASSERT_EQ(AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), c.stopAt), AppendEnd::Abandoned);
    unsetenv("BRONTAL_TEST_JOURNAL_DEVICE");
    ASSERT_TRUE(fs::exists(journal_));
    c.afterKill();
    const std::string before = WholeFile(archive_);
    const std::string journal = WholeFile(journal_);
    const CapturedRun list = RunCaptured({"list", archive_});
    EXPECT_FALSE(fs::exists(journal_));
    if (c.rolledBack) {
      EXPECT_NE(list.err.find("an add that did not finish was undone"), std::string::npos) << list.err;
      EXPECT_TRUE(WholeFile(archive_) == original_);
      continue;
    }
    EXPECT_TRUE(WholeFile(archive_) == before);
    EXPECT_NE(list.err.find("does not fit the archive as it is now"), std::string::npos) << list.err;
    EXPECT_NE(list.err.find("set aside as '.k.zip.brontal-journal-unmatched'"), std::string::npos) << list.err;
    EXPECT_TRUE(WholeFile(folder_ / ".k.zip.brontal-journal-unmatched") == journal);
    EXPECT_EQ(std::system(("unzip -tq '" + archive_ + "' >/dev/null").c_str()), 0);
  }

  // Archive and journal copied together: the copy is the half-finished
  // archive, and is put right as the original would be.
  std::ofstream(archive_, std::ios::binary | std::ios::trunc) << original_;
  ASSERT_EQ(AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), 3), AppendEnd::Abandoned);
  const fs::path copy = folder_ / "copy";
  fs::create_directory(copy);
  fs::copy_file(archive_, copy / "k.zip");
  fs::copy_file(journal_, copy / ".k.zip.brontal-journal");
  EXPECT_NE(RunCaptured({"test", (copy / "k.zip").string()}).err.find("was undone"), std::string::npos);
  EXPECT_TRUE(WholeFile(copy / "k.zip") == original_);
}

// Without write access to the archive or its folder the journal cannot be
// applied: every look names the archive half-changed and changes nothing, and
// its test fails even when every entry reads well (killed just before the add
// was declared complete); the first look with write access rolls it back.
TEST_F(AbandonedAppendTest, AJournalThatCannotBeAppliedNowIsNamed) {
  int lastAbandoned = 0;
  for (int stopAt = 1; lastAbandoned == stopAt - 1; ++stopAt) {
    ASSERT_LT(stopAt, 50);
    std::ofstream(archive_, std::ios::binary | std::ios::trunc) << original_;
    fs::remove(journal_);
    const AppendEnd end = AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), stopAt);
    ASSERT_NE(end, AppendEnd::Failed);
    if (end == AppendEnd::Abandoned) lastAbandoned = stopAt;
  }
  std::ofstream(archive_, std::ios::binary | std::ios::trunc) << original_;
  fs::remove(journal_);
  ASSERT_EQ(AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), lastAbandoned), AppendEnd::Abandoned);
  const std::string half = WholeFile(archive_);
  // Root may write anything: it looks as another user, who may only read.
  const bool root = geteuid() == 0;
  fs::permissions(folder_, root ? fs::perms(0755) : fs::perms(0555));
  fs::permissions(archive_, fs::perms(0444));
  const std::string asReader = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const char* command : {"list", "test"}) {
    SCOPED_TRACE(command);
    const std::string run = asReader + "'" + kBench + "' " + command + " '" + archive_ + "' 2>&1";
    std::string out;
    int status = -1;
    if (FILE* pipe = popen(run.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      status = pclose(pipe);
    }
    EXPECT_NE(out.find("is half-changed: an add to it did not finish; it will be undone at the next look with "
                       "write access"),
              std::string::npos)
        << out;
    // The listing shows what the archive holds now; the test does not call it sound.
    if (std::string(command) == "list") EXPECT_NE(out.find("big.bin"), std::string::npos) << out;
    if (std::string(command) == "test") {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << out;
      EXPECT_NE(out.find("code 3"), std::string::npos) << out;
    }
    EXPECT_TRUE(WholeFile(archive_) == half);
    EXPECT_TRUE(fs::exists(journal_));
  }
  // Another tool reads every entry: only the journal tells the add is unfinished.
  EXPECT_EQ(std::system(("unzip -tq '" + archive_ + "' >/dev/null 2>&1").c_str()), 0);
  fs::permissions(folder_, fs::perms(0700));
  fs::permissions(archive_, fs::perms(0644));
  EXPECT_NE(RunCaptured({"list", archive_}).err.find("was undone"), std::string::npos);
  EXPECT_TRUE(WholeFile(archive_) == original_);
}

// Whatever stands at the journal's name and is not a journal of the suite is
// left as it is; the add still goes in, the archive written anew.
TEST_F(AbandonedAppendTest, SomethingElseAtTheJournalsNameIsLeftAlone) {
  const fs::path elsewhere = folder_ / "elsewhere.txt";
  std::ofstream(elsewhere) << "the user's";
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"symlink", [&] { fs::create_symlink(elsewhere, journal_); }},
      {"fifo", [&] { ASSERT_EQ(mkfifo(journal_.c_str(), 0600), 0); }},
      {"folder", [&] { fs::create_directory(journal_); }},
      {"a user's file", [&] { std::ofstream(journal_) << "notes"; }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    std::ofstream(archive_, std::ios::binary | std::ios::trunc) << original_;
    make();
    const auto status = fs::symlink_status(journal_);
    const CapturedRun add = RunCaptured({"add", archive_, (folder_ / "big.bin").string()});
    EXPECT_EQ(add.exitCode, 0) << add.err;
    EXPECT_EQ(std::system(("unzip -tq '" + archive_ + "' >/dev/null").c_str()), 0);
    EXPECT_NE(RunCaptured({"list", archive_}).out.find("big.bin"), std::string::npos);
    EXPECT_EQ(fs::symlink_status(journal_).type(), status.type());
    EXPECT_EQ(WholeFile(elsewhere), "the user's");
    fs::remove(journal_);
  }
}

// A crash at any point of the append, replayed: the state the disk may hold
// after each write into the archive (everything after the journal's sync is
// unsynced until the end), with that write kept, dropped, torn at a sector
// (its second half the old bytes), or its second half zeros where the file
// had grown. The next look finds the archive as it was, byte for byte; and the
// same state with the archive then replaced in place is left as it is.
TEST_F(AbandonedAppendTest, EveryCrashPointOfAnAppendIsBeforeOrAfterAtTheNextLook) {
  std::vector<std::string> states = {original_};
  std::string journal;
  for (int stopAt = 1;; ++stopAt) {
    ASSERT_LT(stopAt, 50);
    std::ofstream(archive_, std::ios::binary | std::ios::trunc) << original_;
    const AppendEnd end = AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), stopAt);
    ASSERT_NE(end, AppendEnd::Failed);
    if (end == AppendEnd::Completed) break;
    journal = WholeFile(journal_);
    fs::remove(journal_);
    if (stopAt > 1) states.push_back(WholeFile(archive_));  // after write stopAt - 1
  }
  ASSERT_GE(states.size(), 6u);
  const std::string other = states.back().substr(0, DirectoryOffset()) + "not the archive the journal was for";
  int replayed = 0;
  for (size_t k = 1; k < states.size(); ++k) {
    const std::string& before = states[k - 1];
    const std::string& after = states[k];
    size_t from = 0;
    while (from < before.size() && from < after.size() && before[from] == after[from]) ++from;
    from -= from % 512;
    const size_t half = from + (after.size() - from) / 2 / 512 * 512;
    std::string torn = before;
    torn.resize(std::max(before.size(), half));
    torn.replace(from, half - from, after, from, half - from);
    std::string zeroed = after;
    if (after.size() > before.size()) std::fill(zeroed.begin() + static_cast<long>(std::max(half, before.size())), zeroed.end(), '\0');
    for (const auto& [what, state] : std::vector<std::pair<const char*, const std::string*>>{
             {"kept", &after}, {"dropped", &before}, {"torn", &torn}, {"zeros", &zeroed}}) {
      SCOPED_TRACE("write " + std::to_string(k) + ", " + what);
      for (const bool replaced : {false, true}) {
        std::ofstream(journal_, std::ios::binary | std::ios::trunc) << journal;
        std::ofstream(archive_, std::ios::binary | std::ios::trunc) << (replaced ? other : *state);
        const CapturedRun list = RunCaptured({"list", archive_});
        EXPECT_TRUE(WholeFile(archive_) == (replaced ? other : original_)) << list.err;
        EXPECT_FALSE(fs::exists(journal_));
        fs::remove(folder_ / ".k.zip.brontal-journal-unmatched");
        ++replayed;
      }
    }
  }
  EXPECT_GE(replayed, 40);
}

}  // namespace
