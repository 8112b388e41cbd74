// The ARJ handler against archives made by the real tool (tests/fixtures, with
// the contents `arj x` gave at fixture time), against outside archives, and
// against archives built byte by byte for what no tool writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ArjHandler.h"
#include "ArjTestArchive.h"
#include "ResultCodes.h"
#include "testing/HandlerTestSupport.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;
using Host = handler_test::RecordingHost;

namespace {

// Fixtures in the source tree, each with an .expected file listing its names, sizes and CRCs.
const std::string kFixtures = std::string(BRONTAL_SOURCE_ROOT) + "/engine/arj/tests/fixtures/";
const std::string kOutside = std::string(BRONTAL_OUTSIDE_FIXTURES) + "/arj-commons-compress/";

// name -> "size<TAB>crc"
using Tree = std::map<std::string, std::string>;

// Uses zlib's crc32 with eight uppercase hex digits, so it matches a listing CRC once the "0x" is
// removed. For example, "old" gives 3, a tab, then its CRC.
std::string SizeAndCrc(const std::string& data) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X",
                static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                            static_cast<uInt>(data.size()))));
  return std::to_string(data.size()) + "\t" + crc;
}

// Reads the archive path plus ".expected"; lines without a tab are skipped.
Tree ExpectedTree(const std::string& archive) {
  Tree tree;
  std::istringstream lines(WholeFile(archive + ".expected"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) tree[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return tree;
}

// A missing root gives an empty tree. Only regular files are kept, so folders, including empty
// ones, never appear.
Tree FilesBelow(const fs::path& root) {
  Tree tree;
  if (!fs::exists(root)) return tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file())
      tree[fs::relative(item.path(), root).string()] = SizeAndCrc(WholeFile(item.path()));
  }
  return tree;
}

class ArjReaderTest : public ::testing::Test {
 protected:
  // The static Host::Callback records into whichever host is current, so each test's messages go
  // to host_.
  void SetUp() override { Host::Current() = &host_; }
  void TearDown() override { Host::Current() = nullptr; }

  // Answers overwrite questions with `reply` and stops the operation at message
  // number `stopAt` (1-based) when it is set.
  void Answer(int reply, size_t stopAt = 0) {
    // With stopAt 1 the very first message already stops the run, since List then returns no items
    // at all.
    host_.answer = [this, reply, stopAt](int code, std::string*, int* out) {
      if (code == EHC_QUERY_OVERWRITE) *out = reply;
      return stopAt != 0 && host_.messages.size() >= stopAt ? 1 : 0;
    };
  }
  // A new Host clears the recorded messages and the answer; Current still points at host_, which
  // is the same object.
  void Restart() { host_ = Host(); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    ArjTestArchive::Write(path, bytes);
    return path;
  }

  // Each selection string becomes a one-element selection pattern.
  int Extract(const std::string& archive, const std::string& destination,
              std::vector<std::string> selection = {}, int overwriteMode = 0,
              bool useFolderNames = true) {
    ExtractRequest request;
    request.archivePath = archive;
    request.destination = destination;
    request.overwriteMode = overwriteMode;
    request.useFolderNames = useFolderNames;
    request.callback = &Host::Callback;
    for (auto& s : selection) request.selection.push_back({s});
    return handler_->Extract(request);
  }

  std::vector<ArchiveItem> List(const std::string& archive, int* rc = nullptr) {
    std::vector<ArchiveItem> items;
    const int result = handler_->List(archive, items, &Host::Callback);
    if (rc) *rc = result;
    return items;
  }

  std::unique_ptr<IFormatHandler> handler_ = MakeArjHandler();
  handler_test::TempDir temp_;
  // A reference into temp_, which is declared just before it and so is built first.
  const fs::path& dir_ = temp_.path();
  Host host_;
};

}  // namespace

// Each fixture must give the same names, sizes and CRCs through List, Test and Extract.
TEST_F(ArjReaderTest, EveryMethodListsTestsAndExtractsWhatArjExtracts) {
  for (const char* name : {"method0.arj", "method1.arj", "method2.arj", "method3.arj",
                           "method4.arj", "text.arj", "sfx20000.arj"}) {
    SCOPED_TRACE(name);
    const std::string archive = kFixtures + name;
    const Tree expected = ExpectedTree(archive);
    ASSERT_FALSE(expected.empty());

    int rc = -99;
    Tree listed;
    for (const ArchiveItem& item : List(archive, &rc))
      if (!item.isFolder) listed[item.name] = std::to_string(item.originalSize) + "\t" + item.crc.substr(2);
    EXPECT_EQ(rc, AR_OK);
    EXPECT_EQ(listed, expected);

    EXPECT_EQ(handler_->Test(archive, &Host::Callback), AR_OK);
    const fs::path out = dir_ / name;
    EXPECT_EQ(Extract(archive, out.string()), AR_OK);
    EXPECT_EQ(FilesBelow(out), expected);
  }
  // Folder entries come out as folders, the empty one included.
  EXPECT_TRUE(fs::is_directory(dir_ / "method1.arj" / "empty"));
}

TEST_F(ArjReaderTest, TreesMatchArjItselfWhenInstalled) {
  // Runs only where the arj program is on the PATH; both extractions of each fixture must give
  // identical trees.
  if (std::system("command -v arj >/dev/null 2>&1") != 0) GTEST_SKIP() << "arj not installed";
  for (const char* name : {"method1.arj", "method4.arj", "text.arj"}) {
    const fs::path ours = dir_ / "ours" / name;
    const fs::path theirs = dir_ / "theirs" / name;
    fs::create_directories(theirs);
    ASSERT_EQ(Extract(kFixtures + name, ours.string()), AR_OK);
    const std::string command =
        "cd '" + theirs.string() + "' && arj x -y '" + kFixtures + name + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(FilesBelow(ours), FilesBelow(theirs)) << name;
  }
}

TEST_F(ArjReaderTest, MainHeaderIsFoundOnlyWithinTheFirst25000Bytes) {
  unsigned count = 0;
  EXPECT_TRUE(handler_->Identify(kFixtures + "sfx20000.arj", &count));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(handler_->Identify(kFixtures + "method2.arj", &count));
  EXPECT_EQ(count, 8u);
  EXPECT_FALSE(handler_->Identify(kFixtures + "sfx26000.arj", &count));
  // A text file and a missing path are both rejected as not ARJ.
  EXPECT_FALSE(handler_->Identify(kFixtures + "method2.arj.expected", &count));
  EXPECT_FALSE(handler_->Identify((dir_ / "missing.arj").string(), &count));
  EXPECT_NE(handler_->Test(kFixtures + "sfx26000.arj", nullptr), AR_OK);
}

TEST_F(ArjReaderTest, FlippedByteFailsItsEntryAndSparesTheOthers) {
  const std::string archive = kFixtures + "flipped.arj";
  // One damaged entry gives AR_BAD_CRC for the whole run, yet all eight entries are still
  // reported.
  EXPECT_EQ(handler_->Test(archive, &Host::Callback), AR_BAD_CRC);
  EXPECT_EQ(host_.Count(EHC_ITEM_DONE), 8);  // every entry was still tested

  // An older copy of the damaged file stays as it was.
  fs::create_directories(dir_ / "out" / "docs");
  std::ofstream(dir_ / "out" / "docs" / "prose.txt") << "old";
  // Overwrite mode 3 replaces existing files, as the overwrite test shows. Only the damaged
  // entry's target keeps "old", because its file is never committed.
  EXPECT_EQ(Extract(archive, (dir_ / "out").string(), {}, 3), AR_BAD_CRC);
  Tree expected = ExpectedTree(kFixtures + "method1.arj");
  expected["docs/prose.txt"] = SizeAndCrc("old");
  EXPECT_EQ(FilesBelow(dir_ / "out"), expected);
}

// Entries are tested on workers, several at a time: the host still hears of each
// entry in archive order, and a damaged one names itself alone, between the
// entries around it. More entries than can be in flight at once, of mixed sizes.
TEST_F(ArjReaderTest, TestReportsEveryEntryInOrderWithOnlyTheDamagedOneFailed) {
  constexpr int kEntries = 40;
  constexpr int kDamaged = 23;
  ArjTestArchive builder;
  std::vector<std::string> names;
  for (int i = 0; i < kEntries; ++i) {
    names.push_back("f" + std::to_string(i) + ".txt");
    // Sizes vary with i; for example, i = 5 gives 4986 bytes and i = 6 gives 983.
    ArjTestEntry entry = ArjTestEntry::Stored(names.back(), std::string(1 + i * 997 % 5000, 'a' + i % 26));
    // The stored CRC no longer matches the stored bytes.
    if (i == kDamaged) entry.crc ^= 1;
    builder.Add(entry);
  }
  const std::string archive = Write("many.arj", builder.Finish());
  EXPECT_EQ(handler_->Test(archive, &Host::Callback), AR_BAD_CRC);

  std::vector<std::string> told;
  for (const auto& m : host_.messages) {
    if (m.code == EHC_ITEM_FAILED) told.push_back("failed " + m.text);
    if (m.code == EHC_ITEM_DONE) told.push_back(m.text);
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kEntries; ++i) {
    if (i == kDamaged) expected.push_back("failed " + names[i]);
    // The failure message comes just before its own "Testing" message, between its neighbours.
    expected.push_back("Testing '" + names[i] + "'...");
  }
  EXPECT_EQ(told, expected);
  EXPECT_EQ(host_.messages.back().percent, 100);
}

TEST_F(ArjReaderTest, GarbledEntryIsListedButFailsTestAndExtract) {
  const std::string archive = kFixtures + "garbled.arj";
  const auto items = List(archive);
  ASSERT_EQ(items.size(), 2u);
  // Character 8 of the attribute text is the garbled mark.
  EXPECT_EQ(items[0].attributes.substr(8, 1), "G");
  EXPECT_EQ(handler_->Test(archive, nullptr), AR_SKIPPED_ENCRYPTED);
  EXPECT_EQ(Extract(archive, dir_.string() + "/out"), AR_SKIPPED_ENCRYPTED);
  // Only the garbled entry is skipped; the other one is still written.
  EXPECT_FALSE(fs::exists(dir_ / "out" / "a.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "docs" / "nums.txt"));

  ArchiveTotals info;
  std::string comment;
  EXPECT_EQ(handler_->Info(archive, info, comment), AR_OK);
  EXPECT_EQ(info.files, 2);
  EXPECT_EQ(info.encrypted, 1);
}

TEST_F(ArjReaderTest, ListingTextsFollowTheEntryFields) {
  // The backslashes become slashes and the DOS byte 0x90 comes out as É in the listed name.
  ArjTestEntry dos = ArjTestEntry::Stored(std::string("DIR\\SUB\\CAF\x90.TXT"), "abcdef");
  dos.hostOs = 0;
  dos.fileMode = 0x21;  // archive, read-only
  dos.namePosition = 8;
  // DOS fields: year 44 after 1980 is 2024, month 5, day 6, 07:08, and 5 two-second units make 10
  // seconds.
  dos.timeStamp = (44u << 25) | (5u << 21) | (6u << 16) | (7u << 11) | (8u << 5) | 5;
  // These three bits give the '*', 'V' and 'X' marks.
  dos.flags = 0x20 | 0x04 | 0x08;
  ArjTestEntry folder;
  folder.name = "docs";
  folder.fileType = 3;
  folder.minVersion = 3;
  ArjTestEntry unix = ArjTestEntry::Stored("caf\xC3\xA9.txt", "xy");
  ArjTestEntry packed = ArjTestEntry::Stored("half.bin", "1234");
  // The stated size is twice the stored bytes. Listing never unpacks, so the entry is just shown
  // with ratio 4/8 and method 3.
  packed.originalSize = 8;
  packed.method = 3;
  const std::string archive = Write("texts.arj", ArjTestArchive("remark")
                                                     .Add(dos)
                                                     .Add(folder)
                                                     .Add(unix)
                                                     .Add(packed)
                                                     .Finish());
  int rc = 0;
  const auto items = List(archive, &rc);
  EXPECT_EQ(rc, AR_OK);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "DIR/SUB/CAFÉ.TXT");
  EXPECT_EQ(items[0].date, "05/06/2024  07:08:10");
  // Made up of mode "A--R", '*' for backup, 'B' for type 0, '+' for namePosition 8, method '0', no
  // G, then V and X.
  EXPECT_EQ(items[0].attributes, "A--R*B+0 VX");
  EXPECT_EQ(items[0].method, "Stored[m0]");
  EXPECT_EQ(items[0].ratio, "100.0%");
  EXPECT_EQ(items[0].crc, "0x4B8E39EF");
  EXPECT_TRUE(items[1].isFolder);
  // The folder's host gives no DOS mode, so the text is four blanks, a blank, 'D', a blank, '0'
  // and three blanks.
  EXPECT_EQ(items[1].attributes, "     D 0   ");
  EXPECT_EQ(items[2].name, "café.txt");
  EXPECT_EQ(items[3].ratio, "50.0%");
  EXPECT_EQ(items[3].method, "Fast[m3]");

  ASSERT_EQ(host_.Count(EHC_FOUND_ITEM), 4);
  EXPECT_EQ(host_.messages[0].text, "Found Item 'DIR/SUB/CAFÉ.TXT'...");
  // One of four entries gives 25.
  EXPECT_EQ(host_.messages[0].percent, 25);
  EXPECT_EQ(host_.messages[3].percent, 100);

  ArchiveTotals info;
  std::string comment;
  EXPECT_EQ(handler_->Info(archive, info, comment), AR_OK);
  // The main header's comment is taken before any entry comment.
  EXPECT_EQ(comment, "remark");
  EXPECT_EQ(info.files, 3);
  EXPECT_EQ(info.folders, 1);
  // Uses the stated size of 8, not the 4 stored bytes.
  EXPECT_EQ(info.originalTotal, 6 + 2 + 8);
  EXPECT_EQ(info.neededVersion, 21);
}

TEST_F(ArjReaderTest, StoppingTheHostEndsEachOperationAsCancelled) {
  const std::string archive = kFixtures + "method1.arj";
  Answer(0, 1);
  int rc = 0;
  EXPECT_TRUE(List(archive, &rc).empty());
  EXPECT_EQ(rc, AR_CANCELLED);
  Restart();
  // Test is stopped at its second message, so exactly two are recorded.
  Answer(0, 2);
  EXPECT_EQ(handler_->Test(archive, &Host::Callback), AR_CANCELLED);
  EXPECT_EQ(host_.messages.size(), 2u);
  Restart();
  Answer(0, 1);
  EXPECT_EQ(Extract(archive, (dir_ / "out").string()), AR_CANCELLED);
  // The first entry was already written before the report that stopped the run.
  EXPECT_EQ(FilesBelow(dir_ / "out").size(), 1u);
}

TEST_F(ArjReaderTest, SelectionAndFolderNamesChooseWhatIsWritten) {
  const std::string archive = kFixtures + "method4.arj";
  // The DOS-style pattern in another case still selects the whole docs subtree, including
  // docs/sub.
  EXPECT_EQ(Extract(archive, (dir_ / "sel").string(), {"DOCS\\*.*"}), AR_OK);
  Tree tree = FilesBelow(dir_ / "sel");
  EXPECT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree.count("a.txt"), 0u);
  EXPECT_EQ(tree.count("docs/sub/rand.bin"), 1u);

  // Without folder names, the selected files land directly in the destination.
  EXPECT_EQ(Extract(archive, (dir_ / "one").string(), {"docs/nums.txt", "A.TXT"}, 0, false),
            AR_OK);
  EXPECT_EQ(FilesBelow(dir_ / "one").size(), 2u);
  EXPECT_TRUE(fs::exists(dir_ / "one" / "nums.txt"));

  EXPECT_EQ(Extract(archive, (dir_ / "none").string(), {"nothing.txt"}), AR_NOTHING_TO_DO);

  Restart();
  EXPECT_EQ(Extract(archive, (dir_ / "all").string(), {"a.txt"}), AR_OK);
  ASSERT_EQ(host_.Count(EHC_NOTICE), 1);
  EXPECT_EQ(host_.messages.back().text, "Extracting 'a.txt'...");
  // Unselected entries still count toward totalPercent, so the one notice reaches 100.
  EXPECT_EQ(host_.messages.back().totalPercent, 100);
}

TEST_F(ArjReaderTest, ExistingFilesFollowTheOverwriteMode) {
  const std::string archive = kFixtures + "sfx20000.arj";
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  auto reset = [&] { std::ofstream(out / "a.txt") << "mine"; };

  reset();
  // Mode 2 leaves existing files alone and returns AR_SKIPPED.
  EXPECT_EQ(Extract(archive, out.string(), {}, 2), AR_SKIPPED);
  EXPECT_EQ(WholeFile(out / "a.txt"), "mine");
  // The skipped entry still gets its "Extracting" notice, since the reader reports every selected
  // entry after handling it.
  EXPECT_EQ(host_.Count(EHC_NOTICE), 3);  // one "Skipping", two "Extracting"
  EXPECT_EQ(host_.messages[0].text.rfind("Skipping '", 0), 0u);

  reset();
  // Mode 3 replaces the file without asking.
  EXPECT_EQ(Extract(archive, out.string(), {}, 3), AR_OK);
  EXPECT_EQ(WholeFile(out / "a.txt"), "hello\n");

  struct Case {
    int answer;
    int result;
    std::string content;
  };
  // Mode 0 asks the host each time: 7 skips, 6 overwrites and 2 cancels.
  for (const Case& c : {Case{7, AR_SKIPPED, "mine"}, Case{6, AR_OK, "hello\n"},
                        Case{2, AR_CANCELLED, "mine"}}) {
    reset();
    Restart();
    Answer(c.answer);
    EXPECT_EQ(Extract(archive, out.string(), {}, 0), c.result) << c.answer;
    EXPECT_EQ(WholeFile(out / "a.txt"), c.content) << c.answer;
    // Both entries exist from earlier runs, so there are two questions, except after a cancel,
    // which ends the run at the first.
    EXPECT_EQ(host_.Count(EHC_QUERY_OVERWRITE), c.answer == 2 ? 1 : 2) << c.answer;
  }
}

TEST_F(ArjReaderTest, DamagedHeadersAreErrorsNotTheEndOfTheArchive) {
  ArjTestArchive good;
  good.Add(ArjTestEntry::Stored("one.txt", "1111"));
  const size_t cut = good.size();
  good.Add(ArjTestEntry::Stored("two.txt", "2222"));
  std::string badCrc = good.Finish();
  badCrc[cut + 4 + 10] ^= 1;  // inside the second basic header

  ArjTestArchive big;
  ArjTestEntry huge = ArjTestEntry::Stored("huge.bin", "");
  // Above 2^31, so a signed 32-bit size would turn negative.
  huge.originalSize = 3000000000u;
  big.Add(huge).Add(ArjTestEntry::Stored("after.txt", "x"));

  struct Case {
    const char* what;
    std::string bytes;
    int result;
    size_t listed;
  };
  // Each case keeps one.txt, which comes before the damage, extractable; the walk error is still
  // returned.
  const Case cases[] = {
      {"bad header CRC", badCrc, AR_BAD_STRUCTURE, 1},
      {"no end marker", good.Unfinished(), AR_UNEXPECTED_EOF, 2},
      {"data cut off", good.Finish().substr(0, good.size() - 2), AR_UNEXPECTED_EOF, 2},
      {"garbage after an entry", good.Unfinished() + "PK\x03\x04", AR_BAD_STRUCTURE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = Write("damaged.arj", c.bytes);
    int rc = 0;
    EXPECT_EQ(List(archive, &rc).size(), c.listed);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(handler_->Test(archive, nullptr), c.result);
    fs::remove_all(dir_ / "out");
    EXPECT_EQ(Extract(archive, (dir_ / "out").string()), c.result);
    EXPECT_EQ(WholeFile(dir_ / "out" / "one.txt"), "1111");
  }

  // Sizes of 2 GiB and more are sizes, not damage.
  const std::string archive = Write("big.arj", big.Finish());
  int rc = 0;
  const auto items = List(archive, &rc);
  EXPECT_EQ(rc, AR_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].originalSize, 3000000000u);
  ArchiveTotals info;
  std::string comment;
  handler_->Info(archive, info, comment);
  // The 3000000000 bytes plus after.txt's single byte.
  EXPECT_EQ(info.originalTotal, 3000000001);
}

TEST_F(ArjReaderTest, EntriesThisReaderCannotUnpackAreFailures) {
  ArjTestEntry method7 = ArjTestEntry::Stored("method7.bin", "zzzz");
  method7.method = 7;
  ArjTestEntry newer = ArjTestEntry::Stored("newer.bin", "zzzz");
  newer.minVersion = 11;
  ArjTestEntry special = ArjTestEntry::Stored("link", "");
  special.fileType = 6;
  special.minVersion = 11;
  special.extendedHeader = "Ua.txt";
  ArjTestEntry firstPart = ArjTestEntry::Stored("split.bin", "head");
  firstPart.flags = 0x04;  // goes on in the next volume
  ArjTestEntry laterPart = ArjTestEntry::Stored("split.bin", "tail");
  laterPart.flags = 0x08;  // goes on from the previous volume
  ArjTestEntry label;
  label.name = "LABEL";
  label.fileType = 4;
  // Only the label succeeds, and it writes nothing; fine.txt is always written, whatever the first
  // entry's fault.
  for (const auto& [entry, code] : {std::pair{method7, AR_UNKNOWN_METHOD},
                                    std::pair{newer, AR_UNKNOWN_METHOD},
                                    std::pair{special, AR_UNKNOWN_METHOD},
                                    std::pair{firstPart, AR_UNEXPECTED_EOF},
                                    std::pair{laterPart, AR_UNEXPECTED_EOF},
                                    std::pair{label, AR_OK}}) {
    SCOPED_TRACE(entry.name);
    const std::string archive = Write(
        "odd.arj",
        ArjTestArchive().Add(entry).Add(ArjTestEntry::Stored("fine.txt", "ok")).Finish());
    EXPECT_EQ(handler_->Test(archive, nullptr), code);
    fs::remove_all(dir_ / "out");
    EXPECT_EQ(Extract(archive, (dir_ / "out").string()), code);
    EXPECT_EQ(FilesBelow(dir_ / "out").size(), 1u);  // fine.txt only
  }
}

TEST_F(ArjReaderTest, HostileNamesStayInsideTheDestination) {
  const std::string archive =
      Write("hostile.arj", ArjTestArchive()
                               .Add(ArjTestEntry::Stored("../escape.txt", "a"))
                               .Add(ArjTestEntry::Stored("/abs/root.txt", "b"))
                               .Add(ArjTestEntry::Stored("..\\..\\dos.txt", "c"))
                               .Finish());
  const fs::path out = dir_ / "deep" / "out";
  EXPECT_EQ(Extract(archive, out.string()), AR_OK);
  // The archive itself plus three files, so nothing was written outside out/.
  EXPECT_EQ(FilesBelow(dir_).size(), 4u);  // hostile.arj and the three inside out/
  // Leading ".." parts and the root are dropped, keeping the rest of the path.
  EXPECT_EQ(FilesBelow(out).count("escape.txt"), 1u);
  EXPECT_EQ(FilesBelow(out).count("abs/root.txt"), 1u);
  EXPECT_EQ(FilesBelow(out).count("dos.txt"), 1u);
}

TEST_F(ArjReaderTest, OutsideArchivesFromAnotherProject) {
  ASSERT_TRUE(fs::exists(kOutside)) << "committed fixture missing: " << kOutside;
  for (const char* name : {"bla.arj", "bla.unix.arj"}) {
    SCOPED_TRACE(name);
    int rc = 0;
    const auto items = List(kOutside + name, &rc);
    EXPECT_EQ(rc, AR_OK);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "test1.xml");
    EXPECT_EQ(items[1].originalSize, 31u);
    EXPECT_EQ(handler_->Test(kOutside + name, nullptr), AR_OK);
    const fs::path out = dir_ / name;
    EXPECT_EQ(Extract(kOutside + name, out.string()), AR_OK);
    EXPECT_EQ(WholeFile(out / "test2.xml"), "<?xml version=\"1.0\"?>\n<empty/>\n");
  }

  // A name longer than any file system allows is listed whole and tested; writing it fails.
  int rc = 0;
  const auto items = List(kOutside + "long-name.arj", &rc);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_GT(items[0].name.size(), 300u);
  EXPECT_EQ(handler_->Test(kOutside + "long-name.arj", nullptr), AR_OK);
  // The name is read and tested whole; only creating the file fails.
  EXPECT_NE(Extract(kOutside + "long-name.arj", (dir_ / "long").string()), AR_OK);

  const std::string broken = kOutside + "zero_sized_headers-fail.arj";
  EXPECT_NE(handler_->Test(broken, nullptr), AR_OK);
  EXPECT_NE(Extract(broken, (dir_ / "broken").string()), AR_OK);
}

TEST_F(ArjReaderTest, EveryCutOrFlippedCopyFailsAndWritesOnlyBelowTheDestination) {
  // Every byte of an ARJ archive is under a header CRC, a data CRC or a size, so
  // no damaged copy may pass.
  for (const char* name : {"method1.arj", "method4.arj"}) {
    const fs::path copies = dir_ / "copies";
    fs::create_directories(copies);
    // The List result is ignored, since a damaged copy only has to be read without crashing.
    for (const fs::path& copy : handler_test::MakeDamagedCopies(kFixtures + name, copies, 40)) {
      SCOPED_TRACE(copy.filename().string());
      std::vector<ArchiveItem> items;
      handler_->List(copy.string(), items, nullptr);
      EXPECT_NE(handler_->Test(copy.string(), nullptr), AR_OK);
      EXPECT_NE(Extract(copy.string(), (dir_ / "out" / "x").string(), {}, 3), AR_OK);
    }
    fs::remove_all(copies);
  }
  // Every damaged extraction wrote under out/x and nowhere else in out.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
}

TEST_F(ArjReaderTest, UnixHostTimesAreShownAndRestored) {
  // Debian's arj writes a Unix host id and seconds since 1970; a.txt was touched
  // to 2024-05-06 07:08:10 UTC when the fixture was made.
  setenv("TZ", "UTC", 1);
  tzset();
  const auto items = List(kFixtures + "sfx20000.arj");
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].name, "a.txt");
  EXPECT_EQ(items[0].date, "05/06/2024  07:08:10");
  ASSERT_EQ(Extract(kFixtures + "sfx20000.arj", (dir_ / "out").string()), AR_OK);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "out" / "a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1714979290);
  // umask can only be read by setting it, so the old value is put straight back.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask) << "the stored mode, through the umask in force";
}
