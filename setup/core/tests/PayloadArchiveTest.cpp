/*
 * Drives CPayloadArchive through archives that PayloadMaker builds byte by byte. Each test writes
 * its payload into its own temporary root and extracts into root/deep/target. The tests cover
 * opening (the end-record search and damaged directories) and extracting (times, modes, links,
 * hostile names, overwrite answers and passwords given through a callback), plus lookup by name
 * and piecewise reading. The return codes they pin are: Open gives 0 on success and 1 on failure,
 * while ExtractFile gives 1 when done, 0 on failure, -1 when stopped and -2 for an entry it
 * refuses. Byte offsets patched here follow the field order that PayloadMaker::Make writes.
 */
#include "PayloadArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "PayloadMaker.h"
#include "ResultCodes.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// Fixture that names each root after the process id and the test name, so separate processes and
// separate tests never share a folder.
class PayloadArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("payload-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that had the same process id and test name before the
    // folders are made.
    fs::remove_all(root_);
    // The target sits two levels below the root, so a name that climbs one or two levels out of it
    // lands inside the root, where StraysOutsideTarget finds it.
    fs::create_directories(root_ / "deep" / "target");
    target_ = (root_ / "deep" / "target").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the bytes in binary to root/name, replacing any earlier file, and returns the path. The
  // default name is the one StraysOutsideTarget skips.
  std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "setup.bin") {
    const fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // Every file below the temporary root other than the payload itself and what
  // landed in the target folder.
  std::vector<std::string> StraysOutsideTarget() const {
    std::vector<std::string> strays;
    for (const auto& item : fs::recursive_directory_iterator(root_)) {
      const std::string p = item.path().string();
      // rfind(target_, 0) == 0 is a prefix test: every path that starts with the target string
      // counts as inside it.
      if (p.rfind(target_, 0) == 0 || item.path().filename() == "setup.bin") continue;
      // Plain folders such as root/deep are not strays, but a symlink to a folder is.
      if (item.is_directory() && !item.is_symlink()) continue;
      strays.push_back(p);
    }
    return strays;
  }

  fs::path root_;
  std::string target_;
};

// The long run of 'x' lets deflate shrink the data. It also keeps offset 20 inside the stored
// bytes for both methods, which the byte-flip cases rely on.
const std::string kText = "Brontal payload text, repeated. " + std::string(3000, 'x');

TEST_F(PayloadArchiveTest, ReadsAnArchiveBehindAProgramImageWithTimesAndModes) {
  // The prefix puts filler before the archive. Offsets inside the archive count from the archive's
  // start, so Open has to locate it through its end record. The modes cover a folder, a set-uid
  // program and a read-only file.
  const PayloadLayout layout = PayloadMaker::Make(
      {{.name = "bin/", .data = "", .method = 0, .unixMode = 040755},
       {.name = "bin/BrontalExplorer", .data = kText, .method = 8, .unixMode = 0104755},
       {.name = "two.txt", .data = "hi", .method = 0, .unixMode = 0100444}},
      0xE8000);
  CPayloadArchive archive;
  ASSERT_EQ(archive.Open(Write(layout.bytes)), 0) << archive.LastErrorText();
  ASSERT_EQ(archive.GetCount(), 3);
  EXPECT_TRUE(archive.IsFileDirectory(0));
  // Entry 0 is the folder, and extracting it also returns 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(archive.ExtractFile(i, target_), 1) << archive.LastErrorText();

  const fs::path program = fs::path(target_) / "bin" / "BrontalExplorer";
  EXPECT_EQ(WholeFile(program), kText);
  struct stat st;
  // umask(0) returns the mask in force, and the next line puts it back. The expected modes below
  // apply that mask.
  const mode_t mask = umask(0);  // the modes stored, through the umask in force
  umask(mask);
  ASSERT_EQ(stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u & ~mask) << "the set-uid bit is dropped";
  // This is the default DOS stamp, 2025-01-01 12:00:00. tm_year counts from 1900, giving 125, and
  // tm_isdst = -1 lets mktime choose daylight saving, so the stamp is expected to be read as local
  // time.
  struct tm expected = {};
  expected.tm_year = 125, expected.tm_mon = 0, expected.tm_mday = 1, expected.tm_hour = 12;
  expected.tm_isdst = -1;
  EXPECT_EQ(st.st_mtime, mktime(&expected));
  EXPECT_EQ(WholeFile(fs::path(target_) / "two.txt"), "hi");
  ASSERT_EQ(stat((fs::path(target_) / "two.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u & ~mask);

  // A read-only file from an earlier run is replaced.
  EXPECT_EQ(archive.ExtractFile(2, target_), 1);
}

TEST_F(PayloadArchiveTest, OpensAtTheLimitsOfTheEndRecordSearch) {
  CPayloadArchive archive;
  // A 65535-byte comment, the most a 16-bit length field holds, puts the end record 65535 + 22
  // bytes before the end of the file. That is the farthest point the search must reach.
  ASSERT_EQ(archive.Open(Write(PayloadMaker::Make({{.name = "a", .data = "b"}}, 0,
                                                  std::string(65535, 'c')).bytes)), 0);
  EXPECT_EQ(archive.GetCount(), 1);
  archive.Close();

  // With no entries the archive is only the 22-byte end record, and it still opens with a count of
  // 0.
  ASSERT_EQ(archive.Open(Write(PayloadMaker::Make({}).bytes)), 0);
  EXPECT_EQ(archive.GetCount(), 0);
  EXPECT_EQ(archive.Open(Write(PayloadMaker::Make({}).bytes)), 1) << "already open";
}

TEST_F(PayloadArchiveTest, DamagedDirectoriesDoNotOpen) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // 0 entries but a directory size.
  std::vector<uint8_t> sized = PayloadMaker::Make({}).bytes;
  // The empty archive is just the end record. Offset 12 in it is the central-directory size field,
  // which follows the 4-byte signature and four 16-bit fields.
  sized[12] = 46;
  cases.push_back({"zero entries with a size", sized});
  // Cut inside the central directory and inside the end record.
  const PayloadLayout full = PayloadMaker::Make({{.name = "a.txt", .data = kText}});
  // Keeps only the first 10 bytes of the single central header.
  cases.push_back({"cut in the directory",
                   {full.bytes.begin(), full.bytes.begin() + static_cast<long>(full.centralOffset + 10)}});
  // Drops the last 5 bytes of the 22-byte end record, which include the comment-length field.
  cases.push_back({"cut in the end record", {full.bytes.begin(), full.bytes.end() - 5}});
  // More entries declared than the directory holds.
  std::vector<uint8_t> counted = full.bytes;
  // The end record starts at size - 22, so size - 14 and size - 12 are its entries-on-this-disk
  // and total-entries fields (offsets 8 and 10). Both now claim 9 entries while the directory
  // holds one.
  counted[counted.size() - 12] = 9, counted[counted.size() - 14] = 9;
  cases.push_back({"count beyond the directory", counted});
  // 4096 bytes of 0x41 hold no end-record signature anywhere.
  cases.push_back({"no archive at all", std::vector<uint8_t>(4096, 0x41)});
  // Spanned over several files.
  std::vector<uint8_t> spanned = full.bytes;
  // size - 18 is offset 4 of the end record, the number of this disk. A value of 1 makes the
  // archive look spanned.
  spanned[spanned.size() - 18] = 1;
  cases.push_back({"spanned", spanned});
  // ZIP64: a size the record leaves to the ZIP64 field.
  std::vector<uint8_t> wide = full.bytes;
  // Offset 24 of the central header is the uncompressed size. Setting it to all ones defers the
  // size to a ZIP64 extra field that this entry lacks.
  for (int i = 0; i < 4; ++i) wide[full.centralOffset + 24 + i] = 0xFF;
  cases.push_back({"zip64 size", wide});

  // For every case Open must return 1, set an error and leave the archive closed.
  for (const Case& c : cases) {
    CPayloadArchive archive;
    EXPECT_EQ(archive.Open(Write(c.bytes)), 1) << c.what;
    EXPECT_NE(archive.LastError(), 0) << c.what;
    EXPECT_FALSE(archive.IsOpen()) << c.what;
  }
  CPayloadArchive archive;
  EXPECT_EQ(archive.Open((root_ / "missing.bin").string()), 1);
}

// Each damaged entry still opens, because the damage lies in its local header or its data.
// Extraction must then fail, set an error and leave the target folder empty, so no partial file
// survives.
TEST_F(PayloadArchiveTest, DamagedEntriesFailAndLeaveNoFile) {
  struct Case {
    const char* what;
    PayloadEntrySpec entry;
    std::function<void(PayloadLayout&)> damage;
    int result;
  };
  // A flipped data byte must give 0, while header disagreements and refused features give -2. In
  // the local header the flags are at offset 6, the uncompressed size at 22 and the name length at
  // 26.
  const std::vector<Case> cases = {
      {"flipped deflated byte", {.name = "f", .data = kText},
       [](PayloadLayout& l) { l.bytes[l.dataOffsets[0] + 20] ^= 0x55; }, 0},
      {"flipped stored byte", {.name = "f", .data = kText, .method = 0},
       [](PayloadLayout& l) { l.bytes[l.dataOffsets[0] + 20] ^= 0x55; }, 0},
      {"local flags differ", {.name = "f", .data = kText},
       [](PayloadLayout& l) { l.bytes[l.localOffsets[0] + 6] = 8; }, -2},
      {"local size differs", {.name = "f", .data = kText},
       [](PayloadLayout& l) { l.bytes[l.localOffsets[0] + 22] ^= 1; }, -2},
      {"local name length differs", {.name = "f", .data = kText},
       [](PayloadLayout& l) { l.bytes[l.localOffsets[0] + 26] = 2; }, -2},
      {"unsupported method", {.name = "f", .data = kText, .method = 12}, nullptr, -2},
      {"strong cipher", {.name = "f", .data = kText, .password = "p"},
       [](PayloadLayout& l) {
         // Bit 0x40 is set in both the local and the central flags, so the two headers still agree
         // and only the flag itself causes the refusal.
         l.bytes[l.localOffsets[0] + 6] |= 0x40;
         l.bytes[l.centralOffset + 8] |= 0x40;
       },
       -2},
  };
  for (const Case& c : cases) {
    PayloadLayout layout = PayloadMaker::Make({c.entry});
    if (c.damage) c.damage(layout);
    CPayloadArchive archive;
    ASSERT_EQ(archive.Open(Write(layout.bytes)), 0) << c.what;
    EXPECT_EQ(archive.ExtractFile(0, target_), c.result) << c.what;
    EXPECT_NE(archive.LastError(), 0) << c.what;
    EXPECT_TRUE(fs::is_empty(target_)) << c.what;
  }
}

TEST_F(PayloadArchiveTest, CutEntryDataFails) {
  const PayloadLayout layout = PayloadMaker::Make({{.name = "f", .data = kText, .method = 0}});
  // Keep the directory but claim a larger stored size than the data holds.
  std::vector<uint8_t> bytes = layout.bytes;
  const size_t central = layout.centralOffset;
  // The compressed-size fields (central +20, local +18) become 0x000FFFFF, or 1048575 bytes, since
  // the fourth byte was already 0 for a 3032-byte text. Both headers change alike, so they still
  // agree and the read runs into the end of the file.
  bytes[central + 20] = 0xFF, bytes[central + 21] = 0xFF, bytes[central + 22] = 0x0F;
  bytes[layout.localOffsets[0] + 18] = 0xFF, bytes[layout.localOffsets[0] + 19] = 0xFF;
  bytes[layout.localOffsets[0] + 20] = 0x0F;
  CPayloadArchive archive;
  ASSERT_EQ(archive.Open(Write(bytes)), 0);
  EXPECT_LE(archive.ExtractFile(0, target_), 0);
  EXPECT_TRUE(fs::is_empty(target_));
}

struct PasswordScript {
  std::vector<std::string> answers;
  int asked = 0;
};
// The callback reaches its answers only through this pointer. It must point at a live script
// during ExtractFile and is reset after the loop.
PasswordScript* g_script = nullptr;

// Returns 0 for any query other than a password. Each password query is counted, even one that
// finds no answer left, and in that case the function returns 1 to cancel. Otherwise it copies the
// answer into the buffer, bounded by kPayloadPasswordBufferSize.
int AnswerPassword(int code, const char*, char* buffer, uint32_t, uint32_t, uint32_t, uint32_t,
                   void*) {
  if (code != PAYLOAD_QUERY_PASSWORD) return 0;
  const size_t turn = static_cast<size_t>(g_script->asked++);
  if (turn >= g_script->answers.size()) return 1;
  snprintf(buffer, kPayloadPasswordBufferSize, "%s", g_script->answers[turn].c_str());
  return 0;
}

TEST_F(PayloadArchiveTest, PasswordsAreAskedAtMostThreeTimes) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    int result;
    int asked;
  };
  // "always wrong" offers five answers, but only three may be asked for. "empty" expects one empty
  // answer to end the asking at once. "cancelled" still counts one query, because asked is raised
  // before the check.
  const std::vector<Case> cases = {
      {"right at once", {"secret"}, 1, 1},
      {"right on the third try", {"a", "b", "secret"}, 1, 3},
      {"always wrong", {"a", "b", "c", "d", "secret"}, -2, 3},
      {"empty", {""}, -2, 1},
      {"cancelled", {}, -2, 1},
  };
  const PayloadLayout layout =
      PayloadMaker::Make({{.name = "s.txt", .data = kText, .password = "secret"}});
  const std::string path = Write(layout.bytes);
  for (const Case& c : cases) {
    // Removes the whole target folder, so a successful case also needs ExtractFile to create it
    // again, and an earlier success cannot leave s.txt behind for the next case.
    fs::remove_all(target_);
    PasswordScript script{c.answers};
    g_script = &script;
    CPayloadArchive archive;
    ASSERT_EQ(archive.Open(path), 0);
    archive.SetCallback(AnswerPassword);
    EXPECT_EQ(archive.ExtractFile(0, target_), c.result) << c.what;
    EXPECT_EQ(script.asked, c.asked) << c.what;
    EXPECT_EQ(fs::exists(fs::path(target_) / "s.txt"), c.result == 1) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(WholeFile(fs::path(target_) / "s.txt"), kText);
    }
  }
  g_script = nullptr;

  // An encrypted entry shorter than its 12-byte header.
  PayloadLayout shortOne = PayloadMaker::Make({{.name = "s", .data = "x", .method = 0, .password = "p"}});
  const size_t packed = 5;
  // The stored "x" encrypts to 12 + 1 = 13 bytes. Only the low byte of both compressed-size fields
  // is set, to 5, which is shorter than the 12-byte header.
  shortOne.bytes[shortOne.localOffsets[0] + 18] = packed;
  shortOne.bytes[shortOne.centralOffset + 20] = packed;
  CPayloadArchive archive;
  // The password is set before Open, so no callback is installed for this entry.
  archive.SetPassword("p");
  ASSERT_EQ(archive.Open(Write(shortOne.bytes)), 0);
  EXPECT_EQ(archive.ExtractFile(0, target_), -2);
}

TEST_F(PayloadArchiveTest, HostileNamesStayInsideTheFolder) {
  // The three climbing or absolute names must be brought to a path inside the target. A link whose
  // target leads outside is refused, and a link to a sibling name is made.
  const PayloadLayout layout = PayloadMaker::Make({
      {.name = "../x", .data = "up"},
      {.name = "/abs", .data = "abs"},
      {.name = "../../../escape/y", .data = "far"},
      {.name = "link", .data = "../../../outside", .method = 0, .unixMode = 0120777},
      {.name = "inner", .data = "two.txt", .method = 0, .unixMode = 0120777},
  });
  CPayloadArchive archive;
  ASSERT_EQ(archive.Open(Write(layout.bytes)), 0);
  EXPECT_EQ(archive.ExtractFile(0, target_), 1);
  EXPECT_EQ(archive.ExtractFile(1, target_), 1);
  EXPECT_EQ(archive.ExtractFile(2, target_), 1);
  EXPECT_EQ(archive.ExtractFile(3, target_), 0) << "a link leading out is refused";
  EXPECT_EQ(archive.ExtractFile(4, target_), 1) << "a link inside is made";
  EXPECT_EQ(WholeFile(fs::path(target_) / "x"), "up");
  EXPECT_EQ(WholeFile(fs::path(target_) / "abs"), "abs");
  EXPECT_TRUE(fs::is_symlink(fs::path(target_) / "inner"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(target_) / "link")));
  // Nothing may appear under the root beside the payload and the target folder.
  EXPECT_EQ(StraysOutsideTarget(), std::vector<std::string>{});
}

TEST_F(PayloadArchiveTest, FindFileComparesNamesExactly) {
  // "A.txt" and "a.txt" differ only in case and sit at indexes 1 and 2.
  const PayloadLayout layout = PayloadMaker::Make(
      {{.name = "b.txt", .data = "1"}, {.name = "A.txt", .data = "2"}, {.name = "a.txt", .data = "3"}});
  CPayloadArchive archive;
  CEntryHeader header;
  // FindFile gives -1 before Open, 1 when it finds the name (filling header) and 0 when it does
  // not.
  EXPECT_EQ(archive.FindFile("a.txt", header), -1) << "closed";
  ASSERT_EQ(archive.Open(Write(layout.bytes)), 0);
  ASSERT_EQ(archive.FindFile("a.txt", header), 1);
  EXPECT_EQ(header.fileName, "a.txt");
  EXPECT_EQ(header.uncompressedSize, 1u);
  EXPECT_EQ(archive.FindFileIndex("A.txt"), 1);
  // Finding nothing for "B.TXT" shows that names are not folded to one case.
  EXPECT_EQ(archive.FindFile("B.TXT", header), 0);
  // Index 3 is one past the three entries.
  EXPECT_FALSE(archive.GetFileInfo(header, 3));
}

int g_overwriteAnswer = 0;
int g_overwriteAsked = 0;
// Counts only overwrite queries but returns the chosen answer for any query.
int AnswerOverwrite(int code, const char*, char*, uint32_t, uint32_t, uint32_t, uint32_t, void*) {
  if (code == PAYLOAD_QUERY_OVERWRITE) ++g_overwriteAsked;
  return g_overwriteAnswer;
}

TEST_F(PayloadArchiveTest, ExistingTargetsFollowTheOverwriteAnswer) {
  const PayloadLayout layout =
      PayloadMaker::Make({{.name = "a.txt", .data = "new"}, {.name = "b.txt", .data = "new"}});
  CPayloadArchive archive;
  ASSERT_EQ(archive.Open(Write(layout.bytes)), 0);
  archive.SetCallback(AnswerOverwrite);
  std::ofstream(fs::path(target_) / "a.txt") << "old";
  std::ofstream(fs::path(target_) / "b.txt") << "old";

  // Both targets already hold "old". Skip still counts as done (1) and keeps the old content.
  g_overwriteAnswer = PAYLOAD_SKIP, g_overwriteAsked = 0;
  EXPECT_EQ(archive.ExtractFile(0, target_, true, false), 1);
  EXPECT_EQ(WholeFile(fs::path(target_) / "a.txt"), "old");
  g_overwriteAnswer = PAYLOAD_STOP;
  EXPECT_EQ(archive.ExtractFile(0, target_, true, false), -1);
  g_overwriteAnswer = PAYLOAD_OVERWRITE_ALL;
  // OVERWRITE_ALL is asked for once, on entry 0. Entry 1 is then replaced without a query, giving
  // three queries in all.
  EXPECT_EQ(archive.ExtractFile(0, target_, true, false), 1);
  EXPECT_EQ(archive.ExtractFile(1, target_, true, false), 1);
  EXPECT_EQ(g_overwriteAsked, 3) << "after 'all' nothing more is asked";
  EXPECT_EQ(WholeFile(fs::path(target_) / "b.txt"), "new");
}

TEST_F(PayloadArchiveTest, ATargetThatCannotBeCreatedFails) {
  const PayloadLayout layout = PayloadMaker::Make({{.name = "sub/a.txt", .data = "x"}});
  // A file named "sub" blocks the folder that the entry's path needs.
  std::ofstream(fs::path(target_) / "sub") << "a file where a folder should be";
  CPayloadArchive archive;
  ASSERT_EQ(archive.Open(Write(layout.bytes)), 0);
  EXPECT_EQ(archive.ExtractFile(0, target_), 0);
  EXPECT_EQ(archive.LastError(), AR_CANNOT_CREATE_OUTPUT);
}

// CloseFile gives -1 while bytes remain unread, 0 when no entry is open, and 1 after the whole
// entry has been read and checked.
TEST_F(PayloadArchiveTest, EntriesReadInPiecesAndCheckAtClose) {
  const PayloadLayout layout = PayloadMaker::Make({{.name = "a", .data = kText}});
  CPayloadArchive archive;
  ASSERT_EQ(archive.Open(Write(layout.bytes)), 0);
  ASSERT_EQ(archive.OpenFile(0), 0);
  char part[100];
  EXPECT_EQ(archive.ReadFile(part, sizeof part), sizeof part);
  EXPECT_EQ(archive.CloseFile(), -1) << "data left unread";
  EXPECT_EQ(archive.CloseFile(), 0) << "no entry open";
  ASSERT_EQ(archive.OpenFile(0), 0);
  std::string all(kText.size(), '\0');
  EXPECT_EQ(archive.ReadFile(all.data(), all.size()), all.size());
  EXPECT_EQ(all, kText);
  EXPECT_EQ(archive.CloseFile(), 1);
}

}  // namespace
