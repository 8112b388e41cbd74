// The exported calls as a caller of the library sees them: command strings
// with quoted names, "--" before names that look like switches, find calls
// with a pattern, taking members out, and bad handles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "UnLha32.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a new temp directory holding one file whose name has a blank and one starting
// with a dash, plus an archive path that itself contains a blank.
class UnLha32Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "unlha32-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer and returns it, which is why templ is
    // passed through data().
    dir_ = ::mkdtemp(templ.data());
    std::ofstream(dir_ / "with blank.txt") << "blank name";
    std::ofstream(dir_ / "-dash.txt") << "dash name";
    archive_ = (dir_ / "my archive.lzh").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Extracts to a 256-byte buffer from a command string and returns only the bytes reported as
  // written; the call's status goes out through rc.
  std::string Take(const std::string& command, int* rc) {
    char buffer[256] = {};
    uint32_t written = 0;
    *rc = UnlhaExtractMem(nullptr, command.c_str(), buffer, sizeof buffer, nullptr, nullptr, &written);
    return std::string(buffer, written);
  }

  fs::path dir_;
  std::string archive_;
};

TEST_F(UnLha32Entry, CommandStringsAndVectorsReachTheSameArchive) {
  char output[64];
  // The quotes keep the blanks in both paths from splitting them into separate arguments.
  const std::string add = "a \"" + archive_ + "\" \"" + (dir_ / "with blank.txt").string() + "\"";
  ASSERT_EQ(Unlha(nullptr, add.c_str(), output, sizeof output), UNLHA_OK);
  EXPECT_STREQ(output, "ok");
  const std::string dash = (dir_ / "-dash.txt").string();
  // Here "--" comes before the archive, so the archive and the dash-led file name are both taken
  // as plain arguments.
  const char* argv[] = {"a", "--", archive_.c_str(), dash.c_str()};
  ASSERT_EQ(UnlhaCommandV(4, argv, nullptr, 0), UNLHA_OK);
  EXPECT_EQ(UnlhaGetFileCount(archive_.c_str()), 2);

  int rc = 0;
  // The name is given in capitals but still finds "with blank.txt", so name matching here ignores
  // case.
  EXPECT_EQ(Take("\"" + archive_ + "\" \"WITH BLANK.TXT\" -p2 -+ -n1 -n2", &rc), "blank name");
  EXPECT_EQ(rc, UNLHA_OK);
  Take("\"" + archive_ + "\" nothing", &rc);
  EXPECT_EQ(rc, UNLHA_ERROR_NO_MATCH);
  Take("\"" + archive_ + "\" \"with blank.txt\" -q", &rc);
  EXPECT_EQ(rc, UNLHA_ERROR_SYNTAX);
  const char* take[] = {"-i1", "--", archive_.c_str(), "-dash.txt"};
  char buffer[64] = {};
  uint32_t written = 0;
  // The member is 9 bytes, so a 4-byte buffer gives UNLHA_ERROR_BUFFER. The same call with the
  // full buffer then succeeds.
  ASSERT_EQ(UnlhaExtractMemV(4, take, buffer, 4, nullptr, nullptr, &written), UNLHA_ERROR_BUFFER);
  ASSERT_EQ(UnlhaExtractMemV(4, take, buffer, sizeof buffer, nullptr, nullptr, &written), UNLHA_OK);
  EXPECT_EQ(std::string(buffer, written), "dash name");

  HARC harc = UnlhaOpenArchive(nullptr, archive_.c_str(), 0x800002);
  ASSERT_NE(harc, nullptr);
  INDIVIDUALINFO info{};
  // "*.TXT" matches lower-case names. Members come back in stored order, with dwIndex counting
  // from 0.
  ASSERT_EQ(UnlhaFindFirst(harc, "*.TXT", &info), UNLHA_OK);
  EXPECT_STREQ(info.szFileName, "with blank.txt");
  EXPECT_STREQ(info.szMode, "-lh0-");
  EXPECT_EQ(info.dwIndex, 0u);
  ASSERT_EQ(UnlhaFindNext(harc, &info), UNLHA_OK);
  EXPECT_STREQ(info.szFileName, "-dash.txt");
  EXPECT_EQ(UnlhaFindNext(harc, &info), UNLHA_END_OF_LIST);
  // "w*" matches only the first member, so the next find ends the list.
  EXPECT_EQ(UnlhaFindFirst(harc, "w*", &info), UNLHA_OK);
  EXPECT_EQ(UnlhaFindNext(harc, &info), UNLHA_END_OF_LIST);
  EXPECT_EQ(UnlhaCloseArchive(harc), UNLHA_OK);
  // After a close, the handle is refused both by a second close and by a find.
  EXPECT_EQ(UnlhaCloseArchive(harc), UNLHA_ERROR_HANDLE);
  EXPECT_EQ(UnlhaFindNext(harc, &info), UNLHA_ERROR_HANDLE);

  EXPECT_EQ(Unlha(nullptr, ("d \"" + archive_ + "\" \"with blank.txt\"").c_str(), nullptr, 0), UNLHA_OK);
  EXPECT_EQ(UnlhaGetFileCount(archive_.c_str()), 1);
  // A plain text file is not an archive, so opening it gives no handle.
  EXPECT_EQ(UnlhaOpenArchive(nullptr, (dir_ / "with blank.txt").c_str(), 0), nullptr);
}

}  // namespace
