// An add appended in place whose writer and keeper both die (a group kill, an
// out-of-memory kill, a power loss) leaves a journal beside the archive; the
// suite's next look at the archive puts the old one back from it, byte for
// byte, says so, and removes the journal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "AbandonedAppend.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kBench = (fs::path(BRONTAL_BIN_DIR) / "archive-bench").string();

struct BenchRun {
  int exitCode = -1;
  std::string out, err;
};

BenchRun RunBench(const std::vector<std::string>& args) {
  std::string command = "'" + kBench + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  char errPath[] = "/tmp/abandoned-append-err-XXXXXX";
  close(mkstemp(errPath));
  BenchRun run;
  if (FILE* pipe = popen((command + " 2>'" + errPath + "'").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream in(errPath);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  unlink(errPath);
  return run;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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
    original_ = Slurp(archive_);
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
      const BenchRun list = RunBench({"list", archive_});
      EXPECT_NE(list.out.find("big.bin"), std::string::npos) << list.out;
      break;
    }
    ++abandoned;
    EXPECT_TRUE(fs::exists(journal_));
    const BenchRun list = RunBench({"list", archive_});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out.find("big.bin"), std::string::npos) << list.out;
    EXPECT_NE(list.err.find("an add that did not finish was undone"), std::string::npos) << list.err;
    EXPECT_TRUE(Slurp(archive_) == original_);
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
  const BenchRun test = RunBench({"test", archive_});
  EXPECT_EQ(test.exitCode, 0) << test.err;
  EXPECT_NE(test.err.find("an add that did not finish was undone"), std::string::npos) << test.err;
  EXPECT_TRUE(Slurp(archive_) == original_);
  EXPECT_FALSE(fs::exists(journal_));

  // Cut short: the power went before the journal was synced, so before any write.
  ASSERT_EQ(AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), 1), AppendEnd::Abandoned);
  fs::resize_file(journal_, fs::file_size(journal_) - 10);
  const BenchRun list = RunBench({"list", archive_});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.err.find("undone"), std::string::npos) << list.err;
  EXPECT_TRUE(Slurp(archive_) == original_);
  EXPECT_FALSE(fs::exists(journal_));

  // A journal of another archive that took this one's name is not used.
  ASSERT_EQ(AbandonAppend(kBench, archive_, (folder_ / "big.bin").string(), 3), AppendEnd::Abandoned);
  const std::string broken = Slurp(archive_);
  fs::copy_file(archive_, folder_ / "other.zip");
  fs::rename(folder_ / "other.zip", archive_);
  EXPECT_EQ(RunBench({"list", archive_}).err.find("undone"), std::string::npos);
  EXPECT_TRUE(Slurp(archive_) == broken);
  EXPECT_TRUE(fs::exists(journal_));
}

}  // namespace
