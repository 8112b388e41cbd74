/*
 * Drives the LHA handler end to end on real files in a scratch folder: adding trees, listing,
 * testing, extracting and deleting, and the host messages these send. Each test builds its archive
 * in one of three ways: by adding the tree that SetUp writes, by joining members from
 * LhaArchiveWriter, or by writing level-0 headers by hand. It then checks names, sizes, result
 * codes and what RecordingHost recorded. SetUp routes the static RecordingHost::Callback to this
 * fixture's host_, and TearDown clears that route. The host answers overwrite questions with
 * overwriteReply_ and cancels at the code in stopAt_. Where lhasa or jlha are installed, their
 * reading of the same archive is compared too.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <regex>

#include "LhaArchiveWriter.h"
#include "LhaHandler.h"
#include "LhaTestSupport.h"
#include "ResultCodes.h"
#include "TestPaths.h"
#include "WholeFile.h"

using namespace lha_test;

namespace {

class LhaHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = scratch_.path() / "src";
    WriteFile(src_ / "a", "x");
    WriteFile(src_ / "empty", "");
    std::string text;
    // The lines repeat every 37, so the text compresses and gets -lh5-. The 40000 random bytes of
    // seed 9 below do not compress and are stored as -lh0-, as the first test expects.
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of the text\n";
    WriteFile(src_ / "text.txt", text);
    WriteFile(src_ / "sub" / "rand.bin", RandomBytes(40000, 9));
    archive_ = (scratch_.path() / "test.lzh").string();
    RecordingHost::Current() = &host_;
    // Returns 1 only for the callback code in stopAt_, which is how tests cancel at a chosen
    // point; an overwrite question gets overwriteReply_ as its reply.
    host_.answer = [this](int code, std::string*, int* reply) {
      if (code == EHC_QUERY_OVERWRITE) *reply = overwriteReply_;
      return code == stopAt_ ? 1 : 0;
    };
  }
  void TearDown() override { RecordingHost::Current() = nullptr; }

  // As the explorer asks for them: chosen in their folder (all in one), relative to it.
  int Add(const std::vector<std::string>& files) {
    AddRequest request;
    request.archivePath = archive_;
    for (const std::string& file : files) {
      const fs::path path(file);
      request.baseFolder = path.parent_path().string() + "/";
      request.relativeFiles.push_back(path.filename().string() + (fs::is_directory(path) ? "/*.*" : ""));
    }
    // files holds one pattern for the whole base folder; what gets stored is narrowed by
    // relativeFiles.
    request.files = {request.baseFolder + "*.*"};
    request.callback = RecordingHost::Callback;
    return handler_->Add(request);
  }
  std::vector<ArchiveItem> List() {
    std::vector<ArchiveItem> items;
    EXPECT_EQ(handler_->List(archive_, items, RecordingHost::Callback), AR_OK);
    return items;
  }
  static std::vector<std::string> Names(const std::vector<ArchiveItem>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.name);
    return names;
  }
  // An empty selection means every entry. Mode 0 asks the host about each existing file and mode 2
  // skips them, as OverwriteModesAndCancelReachTheHost shows.
  int Extract(const fs::path& dest, std::vector<std::string> selection = {}, int mode = 0) {
    ExtractRequest request;
    request.archivePath = archive_;
    request.destination = dest.string();
    request.overwriteMode = mode;
    request.callback = RecordingHost::Callback;
    for (auto& s : selection) request.selection.push_back({s});
    return handler_->Extract(request);
  }
  int Delete(std::vector<std::string> selection) {
    DeleteRequest request;
    request.archivePath = archive_;
    for (auto& s : selection) request.selection.push_back({s});
    return handler_->Delete(request);
  }

  TempDir scratch_;
  fs::path src_;
  std::string archive_;
  RecordingHost host_;
  int overwriteReply_ = EHR_YES;
  int stopAt_ = 0;
  std::unique_ptr<IFormatHandler> handler_ = MakeHandler();
};

TEST_F(LhaHandlerTest, AddedTreeListsTestsAndExtractsByteForByte) {
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  unsigned count = 0;
  ASSERT_TRUE(handler_->Identify(archive_, &count));
  // Six entries: the folders src/ and src/sub/ plus the four files.
  EXPECT_EQ(count, 6u);
  const auto items = List();
  EXPECT_EQ(Names(items), (std::vector<std::string>{"src/", "src/a", "src/empty", "src/sub/",
                                                   "src/sub/rand.bin", "src/text.txt"}));
  EXPECT_EQ(host_.Count(EHC_FOUND_ITEM), 6);
  for (const auto& item : items) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(item.isFolder, item.name.back() == '/');
    EXPECT_TRUE(std::regex_match(item.crc, std::regex("0x[0-9A-F]{8}")));
    EXPECT_TRUE(std::regex_match(item.ratio, std::regex("[0-9]+\\.[0-9]%")));
    EXPECT_TRUE(std::regex_match(item.date, std::regex("\\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d")));
  }
  // Index 5 is src/text.txt in the listing order checked above, and index 4 is src/sub/rand.bin.
  EXPECT_EQ(items[5].method, "-lh5-");
  // The ratio is packed against original size, rounded to tenths of a percent, as for every kind.
  const uint64_t kept = (items[5].packedSize * 1000 + items[5].originalSize / 2) / items[5].originalSize;
  EXPECT_EQ(items[5].ratio, std::to_string(kept / 10) + "." + std::to_string(kept % 10) + "%");
  EXPECT_EQ(items[4].method, "-lh0-");  // random data is stored
  EXPECT_EQ(items[4].ratio, "100.0%");

  ArchiveTotals totals;
  std::string comment;
  ASSERT_EQ(handler_->Info(archive_, totals, comment), AR_OK);
  // The empty file adds nothing, so the total is 1 byte of "a", 40000 of rand.bin and the text's
  // size.
  EXPECT_EQ(totals.files, 4);
  EXPECT_EQ(totals.folders, 2);
  EXPECT_EQ(totals.originalTotal, static_cast<int64_t>(1 + 40000 + WholeFile(src_ / "text.txt").size()));

  // Cleared so that the count covers only the test run: one ITEM_DONE per entry, folders included.
  host_.messages.clear();
  EXPECT_EQ(handler_->Test(archive_, RecordingHost::Callback), AR_OK);
  EXPECT_EQ(host_.Count(EHC_ITEM_DONE), 6);

  const fs::path out = scratch_.path() / "out";
  ASSERT_EQ(Extract(out), AR_OK);
  for (const char* name : {"a", "empty", "text.txt", "sub/rand.bin"})
    EXPECT_EQ(WholeFile(out / "src" / name), WholeFile(src_ / name)) << name;

  // Reference tools run only when installed, so a machine without them still passes.
  if (HaveProgram("lhasa")) {
    EXPECT_EQ(RunProgram({"lhasa", "t", archive_}), 0);
  }
  if (HaveProgram("jlha")) {
    const fs::path jout = scratch_.path() / "jlha";
    fs::create_directories(jout);
    // The Java VM keeps its performance data in /tmp whatever TMPDIR says.
    setenv("JAVA_TOOL_OPTIONS", "-XX:-UsePerfData", 1);
    // jlha's exit code is not checked; the extracted files are compared instead.
    RunProgram({"jlha", "xfw=" + jout.string(), archive_});
    unsetenv("JAVA_TOOL_OPTIONS");
    for (const char* name : {"a", "text.txt", "sub/rand.bin"})
      EXPECT_EQ(WholeFile(jout / "src" / name), WholeFile(src_ / name)) << name;
  }
}

TEST_F(LhaHandlerTest, LinksAreStoredAsLinksAndTimesListExactly) {
  ASSERT_EQ(::symlink("text.txt", (src_ / "link").c_str()), 0);
  const struct timespec odd[2] = {{1588741567, 0}, {1588741567, 0}};  // an odd second
  ASSERT_EQ(utimensat(AT_FDCWD, (src_ / "a").c_str(), odd, 0), 0);
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  const auto items = List();
  const auto names = Names(items);
  ASSERT_NE(std::find(names.begin(), names.end(), "src/link"), names.end()) << "the link is left out";
  // A level-2 header keeps whole seconds: the list shows them, not a DOS stamp's even ones.
  const auto a = std::find(names.begin(), names.end(), "src/a") - names.begin();
  // 1588741567 leaves 7 when divided by 60, so the date ends in ":07" in any zone offset by whole
  // minutes; a two-second DOS stamp could only show an even second.
  EXPECT_EQ(items[a].date.substr(items[a].date.size() - 3), ":07");

  const fs::path out = scratch_.path() / "out";
  ASSERT_EQ(Extract(out), AR_OK);
  ASSERT_TRUE(fs::is_symlink(out / "src" / "link"));
  // The link keeps its relative target as stored, not a path resolved against the source folder.
  EXPECT_EQ(fs::read_symlink(out / "src" / "link"), "text.txt");
  if (HaveProgram("lhasa")) {
    const fs::path lout = scratch_.path() / "lhasa";
    fs::create_directories(lout);
    EXPECT_EQ(RunProgram({"lhasa", "xw=" + lout.string(), archive_}), 0);
    ASSERT_TRUE(fs::is_symlink(lout / "src" / "link"));
    EXPECT_EQ(fs::read_symlink(lout / "src" / "link"), "text.txt");
  }
}

TEST_F(LhaHandlerTest, AddReplacesInPlaceAndDeleteRewrites) {
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  WriteFile(src_ / "text.txt", "short now");
  // Stored relative to src: "text.txt" is a new name (and "sub/" a walked folder).
  ASSERT_EQ(Add({(src_ / "*.txt").string()}), AR_OK);
  ASSERT_EQ(Add({src_.string()}), AR_OK);  // replaces src/text.txt in its place
  auto items = List();
  // New names are appended after the existing members, while the replaced src/text.txt keeps its
  // slot.
  EXPECT_EQ(Names(items), (std::vector<std::string>{"src/", "src/a", "src/empty", "src/sub/",
                                                   "src/sub/rand.bin", "src/text.txt", "sub/",
                                                   "text.txt"}));
  ASSERT_EQ(items.size(), 8u);
  // Size 9 is "short now", so the third add replaced src/text.txt in place rather than appending a
  // second copy.
  EXPECT_EQ(items[5].originalSize, 9u);

  // A backslash separator and a different case still match: the first pattern removes src/sub/ and
  // its file, the second removes src/a.
  EXPECT_EQ(Delete({"src/sub\\*.*", "SRC/A"}), AR_OK);
  EXPECT_EQ(Names(List()),
            (std::vector<std::string>{"src/", "src/empty", "src/text.txt", "sub/", "text.txt"}));
  EXPECT_EQ(handler_->Test(archive_, nullptr), AR_OK);

  // A failed delete or add must leave the archive unchanged byte for byte, and no temporary file
  // named after it may stay in the folder.
  const std::string before = WholeFile(archive_);
  EXPECT_EQ(Delete({"no/such/entry"}), AR_NAME_NOT_MATCHED);
  EXPECT_EQ(Add({(scratch_.path() / "missing.txt").string()}), AR_FILE_NOT_FOUND);
  EXPECT_EQ(WholeFile(archive_), before);
  for (const auto& entry : fs::directory_iterator(scratch_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".test.lzh."), std::string::npos)
        << "temporary file left behind";

  // Deleting every member leaves the end marker, which takes new members again.
  EXPECT_EQ(Delete({"*"}), AR_OK);
  // A single zero byte is all that is left: the end marker.
  EXPECT_EQ(WholeFile(archive_), std::string(1, '\0'));
  // With no members left, "*" matches nothing.
  EXPECT_EQ(Delete({"*"}), AR_NAME_NOT_MATCHED);
  ASSERT_EQ(Add({(src_ / "a").string()}), AR_OK);
  EXPECT_EQ(Names(List()), std::vector<std::string>{"a"});

  // Something not an LHA archive is never overwritten.
  const std::string other = (scratch_.path() / "notes.lzh").string();
  WriteFile(other, "plain text, not an archive");
  AddRequest request;
  request.archivePath = other;
  request.files = {(src_ / "a").string()};
  EXPECT_NE(handler_->Add(request), AR_OK);
  EXPECT_EQ(WholeFile(other), "plain text, not an archive");
}

TEST_F(LhaHandlerTest, NamesLongerThanTheRecordFieldStayWhole) {
  // Two paths that differ only after byte 512, and a 255-byte name in a 255-byte folder.
  const fs::path tree = scratch_.path() / "c";
  // The stored path is 2 + 250 + 1 + 250 + 1 + 20 = 524 bytes before "-1.txt" or "-2.txt", so the
  // two names first differ past byte 512 and would collide if cut to the record field.
  const fs::path deep = tree / std::string(250, 'a') / std::string(250, 'b');
  const std::string stem(20, 'x');
  WriteFile(deep / (stem + "-1.txt"), "first");
  WriteFile(deep / (stem + "-2.txt"), "second");
  // Each part is 255 bytes; with "c/" in front the stored name is 513 bytes, one past the field.
  const std::string wide = std::string(255, 'f') + "/" + std::string(255, 'n');
  WriteFile(tree / wide, "wide");
  ASSERT_EQ(Add({tree.string()}), AR_OK);

  const std::string deepName = "c/" + std::string(250, 'a') + "/" + std::string(250, 'b') + "/" + stem;
  std::vector<std::string> files;
  for (const auto& name : Names(List()))
    if (name.back() != '/') files.push_back(name);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{deepName + "-1.txt", deepName + "-2.txt",
                                             "c/" + wide}));

  const fs::path out = scratch_.path() / "out";
  ASSERT_EQ(Extract(out, {}, 3), AR_OK);
  EXPECT_EQ(WholeFile(out / (deepName + "-1.txt")), "first");
  EXPECT_EQ(WholeFile(out / (deepName + "-2.txt")), "second");
  EXPECT_EQ(WholeFile(out / "c" / wide), "wide");
  // One member taken out by its whole name.
  const fs::path one = scratch_.path() / "one";
  // Picking by the whole name takes only -2, so the selection is matched on more than the first
  // 512 bytes.
  ASSERT_EQ(Extract(one, {deepName + "-2.txt"}), AR_OK);
  EXPECT_EQ(WholeFile(one / (deepName + "-2.txt")), "second");
  EXPECT_FALSE(fs::exists(one / (deepName + "-1.txt")));

  if (HaveProgram("lhasa")) {  // the reference reads the same three files
    const fs::path ref = scratch_.path() / "lhasa";
    fs::create_directories(ref);
    ASSERT_EQ(RunProgram({"lhasa", "-xw=" + ref.string(), archive_}), 0);
    for (const auto& name : files) EXPECT_EQ(WholeFile(ref / name), WholeFile(out / name));
  }
}

TEST_F(LhaHandlerTest, RelativeAddKeepsTheFoldersOfTheChosenItems) {
  // As the explorer asks for it: the base folder, and the chosen items relative to it.
  WriteFile(src_ / "ünï cödé" / "naïve résumé.txt", "résumé");
  AddRequest request;
  request.archivePath = archive_;
  request.baseFolder = src_.string() + "/";
  request.files = {src_.string() + "/*.*"};
  // The listing below follows the order of relativeFiles, not alphabetical order, and the
  // non-ASCII names come back as the same UTF-8.
  request.relativeFiles = {"ünï cödé/*.*", "sub/rand.bin", "a"};
  request.pathMode = 0;
  ASSERT_EQ(handler_->Add(request), AR_OK);
  // A chosen folder keeps its own entry, as the ZIP and TAR writers keep it.
  EXPECT_EQ(Names(List()), (std::vector<std::string>{"ünï cödé/", "ünï cödé/naïve résumé.txt",
                                                     "sub/rand.bin", "a"}));
  const fs::path out = scratch_.path() / "out";
  ASSERT_EQ(Extract(out), AR_OK);
  EXPECT_EQ(WholeFile(out / "ünï cödé" / "naïve résumé.txt"), "résumé");
}

TEST_F(LhaHandlerTest, ArchiveInsideTheAddedFolderAndBehindALink) {
  archive_ = (src_ / "inside.lzh").string();
  ASSERT_EQ(Add({(src_ / "a").string()}), AR_OK);
  ASSERT_EQ(Add({src_.string()}), AR_OK);  // the archive is in src: never added to itself
  for (const auto& name : Names(List())) EXPECT_EQ(name.find("inside.lzh"), std::string::npos);

  const fs::path link = scratch_.path() / "link.lzh";
  fs::create_symlink(archive_, link);
  archive_ = link.string();
  // Deleting through a link rewrites the archive it points to and leaves the link itself a link.
  ASSERT_EQ(Delete({"a"}), AR_OK);
  EXPECT_TRUE(fs::is_symlink(link));
  // The first add stored "a" alone and the second the six entries of src, so deleting "a" leaves
  // 6. This also shows that "a" did not match "src/a".
  EXPECT_EQ(List().size(), 6u);
}

TEST_F(LhaHandlerTest, SelectionComparesLikeWithLikeIgnoringCase) {
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  List();
  const fs::path out = scratch_.path() / "out";
  ASSERT_EQ(Extract(out, {"SRC/TEXT.TXT", "src/A"}), AR_OK);
  EXPECT_TRUE(fs::exists(out / "src/text.txt"));
  EXPECT_EQ(WholeFile(out / "src/a"), "x");  // a one-character name keeps its name
  EXPECT_FALSE(fs::exists(out / "src/sub/rand.bin"));
  // A selection that matches no entry gives AR_NOTHING_TO_DO, not AR_OK.
  EXPECT_EQ(Extract(scratch_.path() / "none", {"nothing.here"}), AR_NOTHING_TO_DO);
}

TEST_F(LhaHandlerTest, WorstResultOfAllItemsIsReported) {
  const std::string middle = RandomBytes(3000, 21);
  WriteFile(src_ / "sub" / "zz.bin", middle);
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  std::string bytes = WholeFile(archive_);
  // zz.bin is random, so it is stored and its bytes appear verbatim in the archive; flipping the
  // byte 100 into them damages only that member's data.
  const size_t at = bytes.find(middle);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 100] ^= 0x55;
  WriteFile(archive_, bytes);
  List();
  EXPECT_EQ(handler_->Test(archive_, nullptr), AR_BAD_CRC);

  const fs::path out = scratch_.path() / "out";
  EXPECT_EQ(Extract(out), AR_BAD_CRC);
  // The member that failed its check is not left in the destination.
  EXPECT_FALSE(fs::exists(out / "src/sub/zz.bin"));
  EXPECT_TRUE(fs::exists(out / "src/text.txt"));  // items after the bad one still come out
}

TEST_F(LhaHandlerTest, EachFaultGivesItsOwnReasonAndTheStatusLineNamesTheEntry) {
  const std::string text = WholeFile(src_ / "text.txt");
  const std::vector<uint8_t> data(text.begin(), text.end());
  const std::vector<uint8_t> member = LhaArchiveWriter::BuildMember("cut.txt", data, 0, 0644, false);
  const std::vector<uint8_t> noName = LhaArchiveWriter::BuildMember("..", data, 0, 0644, false);
  struct Case {
    const char* what;
    std::string bytes;
    int result;
    const char* named;  // the entry a notice names
  };
  // Cutting 100 bytes off the member leaves its header whole but its data short, and with no end
  // marker after it. The name ".." leaves nothing to extract under. The fixture holds a link named
  // escape that leads outside.
  const Case cases[] = {
      {"data cut short", std::string(member.begin(), member.end() - 100), AR_UNEXPECTED_EOF,
       "cut.txt"},
      {"a name with nothing usable", std::string(noName.begin(), noName.end()) + '\0',
       AR_BAD_STRUCTURE, ".."},
      {"a symlink leading outside", WholeFile(Fixture("lha_symlink_outside.lzh")), AR_LINK_OUTSIDE,
       "escape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(archive_, c.bytes);
    std::vector<ArchiveItem> items;
    handler_->List(archive_, items, nullptr);  // a cut archive lists as damaged
    const fs::path out = scratch_.path() / "out" / c.what;
    host_.messages.clear();
    EXPECT_EQ(Extract(out, {}, 3), c.result);
    bool named = false;
    for (const auto& m : host_.messages)
      named |= m.code == EHC_NOTICE && m.text.find(std::string("'") + c.named + "'") != std::string::npos;
    EXPECT_TRUE(named);
  }
  // In the link case, the fixture's other member is still extracted after the refused link.
  EXPECT_EQ(WholeFile(scratch_.path() / "out" / "a symlink leading outside" / "inside.txt"), "inside\n");
}

// An archive's names are read in one encoding, decided from all of them: a
// Japanese one in Shift-JIS, where the second byte 0x5C of "表" is no
// separator, a Western one in Latin-1, and UTF-8 as it is.
TEST_F(LhaHandlerTest, NamesOfAnArchiveAreReadInOneEncoding) {
  struct Case {
    std::vector<std::string> stored;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"\x83\x65\x83\x58\x83\x67.txt", "\x95\x5c.txt", "readme.txt"}, {"テスト.txt", "表.txt", "readme.txt"}},
      {{"M\xe4rchen.txt", "\xc4rger.txt"}, {"Märchen.txt", "Ärger.txt"}},
      {{"caf\xc3\xa9.txt"}, {"café.txt"}},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (const std::string& name : c.stored) {
      const std::vector<uint8_t> member = LhaArchiveWriter::BuildMember(name, {}, 0, 0644, false);
      bytes.append(member.begin(), member.end());
    }
    // One zero byte after the members is the end marker that closes the archive.
    bytes += '\0';
    WriteFile(archive_, bytes);
    EXPECT_EQ(Names(List()), c.shown);
    const fs::path out = scratch_.path() / "out";
    fs::remove_all(out);
    EXPECT_EQ(Extract(out), AR_OK);
    for (const std::string& name : c.shown) EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    // Counting the top-level entries shows that no name was split into extra folders at a byte
    // read as a separator.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(c.shown.size()));
  }
}

// Level-0 headers of a DOS LHA: "\\" separates folders, but the second byte
// 0x5C of 表 in Shift-JIS is part of its character.
TEST_F(LhaHandlerTest, Level0ShiftJisNamesKeepTheirBackslashBytes) {
  std::string bytes;
  for (const std::string name : {"\x95\x5c\\\x8a\xbf\x8e\x9a.txt", "\x95\x5c.txt"}) {
    // Sizes 0, a DOS time, the archive attribute, level 0.
    std::string h = "  -lh0-" + std::string(8, '\0') + std::string("\x00\x00\x21\x52\x20\x00", 6);
    h += static_cast<char>(name.size());
    h += name;
    h += std::string(2, '\0');  // CRC-16 of no data
    // The first byte holds the header length without the two leading bytes. For the 6-byte second
    // name the header is 30 bytes and this byte says 28.
    h[0] = static_cast<char>(h.size() - 2);
    unsigned sum = 0;
    // The checksum is the low byte of the sum of every header byte after the first two.
    for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
    h[1] = static_cast<char>(sum);
    bytes += h;
  }
  bytes += '\0';
  WriteFile(archive_, bytes);
  EXPECT_EQ(Names(List()), (std::vector<std::string>{"表/漢字.txt", "表.txt"}));
  const fs::path out = scratch_.path() / "out";
  EXPECT_EQ(Extract(out), AR_OK);
  EXPECT_TRUE(fs::is_regular_file(out / "表/漢字.txt"));
  EXPECT_TRUE(fs::is_regular_file(out / "表.txt"));
  // Two top-level entries: the folder made from the first name's real separator, and the second
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

TEST_F(LhaHandlerTest, CutAndAlteredCopiesFailCleanly) {
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  const fs::path copies = scratch_.path() / "copies";
  fs::create_directories(copies);
  // Each damaged copy gets a fresh handler, so the run on one copy is kept apart from the runs
  // before it.
  for (const fs::path& copy : handler_test::MakeDamagedCopies(archive_, copies, 24)) {
    SCOPED_TRACE(copy.filename().string());
    auto handler = MakeHandler();
    EXPECT_NE(handler->Test(copy.string(), nullptr), AR_OK);
    ExtractRequest request;
    request.archivePath = copy.string();
    request.destination = (scratch_.path() / "out" / copy.filename()).string();
    request.overwriteMode = 3;
    EXPECT_NE(handler->Extract(request), AR_OK);
  }
  // Only these four names may remain, so no failed run left a temporary file in the scratch
  // folder.
  for (const auto& entry : fs::directory_iterator(scratch_.path()))
    EXPECT_TRUE(entry.path().filename() == "src" || entry.path().filename() == "copies" ||
                entry.path().filename() == "out" || entry.path() == archive_)
        << entry.path();
}

TEST_F(LhaHandlerTest, OverwriteModesAndCancelReachTheHost) {
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  List();
  const fs::path out = scratch_.path() / "out";
  ASSERT_EQ(Extract(out), AR_OK);
  WriteFile(out / "src/text.txt", "mine");

  host_.messages.clear();
  // All four files already exist, so mode 2 skips them, sends at least four notices and reports
  // AR_SKIPPED, and "mine" stays.
  EXPECT_EQ(Extract(out, {}, 2), AR_SKIPPED);
  EXPECT_EQ(WholeFile(out / "src/text.txt"), "mine");
  EXPECT_GE(host_.Count(EHC_NOTICE), 4);

  overwriteReply_ = EHR_NO;
  // Mode 0 asks exactly once for the one existing file selected; the reply EHR_NO skips it.
  EXPECT_EQ(Extract(out, {"src/text.txt"}, 0), AR_SKIPPED);
  EXPECT_EQ(host_.Count(EHC_QUERY_OVERWRITE), 1);
  EXPECT_EQ(WholeFile(out / "src/text.txt"), "mine");

  stopAt_ = EHC_ITEM_DONE;
  // Stopping at the first ITEM_DONE turns both the extract and the test that follows into
  // AR_CANCELLED.
  EXPECT_EQ(Extract(out, {}, 3), AR_CANCELLED);
  EXPECT_EQ(handler_->Test(archive_, RecordingHost::Callback), AR_CANCELLED);
  stopAt_ = EHC_FOUND_ITEM;
  std::vector<ArchiveItem> items;
  EXPECT_EQ(handler_->List(archive_, items, RecordingHost::Callback), AR_CANCELLED);
  // A listing cancelled at its first found item hands back nothing rather than a partial list.
  EXPECT_TRUE(items.empty());
}

// Members are decoded on workers: a name met again is asked about only once the
// earlier member of that name is in place, and failures are told in entry order.
TEST_F(LhaHandlerTest, RepeatedNamesAndFailuresKeepTheirEntryOrder) {
  auto bytesOf = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  const std::string big = WholeFile(src_ / "text.txt");
  std::string archive;
  auto add = [&](const std::string& name, const std::string& text, bool store, bool damage) {
    std::vector<uint8_t> member = LhaArchiveWriter::BuildMember(name, bytesOf(text), 0, 0644, store);
    // Flipping one bit of the last byte damages the stored data, so only these members fail their
    // check.
    if (damage) member.back() ^= 0x20;
    archive.append(member.begin(), member.end());
  };
  // Large compressed members sit between small damaged stored ones, yet the failures must still be
  // told as bad1 and then bad2.
  add("a.txt", big, false, false);
  add("same.txt", big + "first", false, false);
  add("same.txt", "second", false, false);
  add("bad1.txt", "stored and damaged", true, true);
  add("b.txt", big, false, false);
  add("bad2.txt", "stored and damaged too", true, true);
  archive += '\0';
  WriteFile(archive_, archive);
  List();

  auto failures = [&] {
    std::vector<std::string> names;
    for (const auto& m : host_.messages)
      if (m.code == EHC_ITEM_FAILED) names.push_back(m.text);
    return names;
  };
  const std::vector<std::string> expected = {"bad1.txt", "bad2.txt"};
  host_.messages.clear();
  EXPECT_EQ(handler_->Test(archive_, RecordingHost::Callback), AR_BAD_CRC);
  EXPECT_EQ(failures(), expected);

  const fs::path out = scratch_.path() / "out";
  host_.messages.clear();
  EXPECT_EQ(Extract(out), AR_BAD_CRC);
  EXPECT_EQ(failures(), expected);
  // Only the second same.txt meets an existing file, so there is one question. With the default
  // reply EHR_YES it overwrites, leaving "second".
  EXPECT_EQ(host_.Count(EHC_QUERY_OVERWRITE), 1);
  EXPECT_EQ(WholeFile(out / "same.txt"), "second");
  EXPECT_EQ(WholeFile(out / "b.txt"), big);
  EXPECT_FALSE(fs::exists(out / "bad1.txt"));
  EXPECT_FALSE(fs::exists(out / "bad2.txt"));
}

TEST_F(LhaHandlerTest, MissingLibraryFailsCleanly) {
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  // Nothing exists at this path, so the library cannot load and every call fails.
  auto handler = MakeLhaHandler((scratch_.path() / "libUnLha32Dll.so").string());
  unsigned count = 0;
  EXPECT_FALSE(handler->Identify(archive_, &count));
  std::vector<ArchiveItem> items;
  EXPECT_EQ(handler->List(archive_, items, nullptr), AR_UNEXPECTED);
  EXPECT_EQ(handler->Test(archive_, nullptr), AR_UNEXPECTED);
  AddRequest add;
  add.archivePath = archive_;
  add.files = {(src_ / "a").string()};
  EXPECT_EQ(handler->Add(add), AR_UNEXPECTED);
  DeleteRequest del;
  del.archivePath = archive_;
  del.selection = {{"src/a"}};
  EXPECT_EQ(handler->Delete(del), AR_UNEXPECTED);
}

// Every engine start pays for a library it loads, so the LHA one waits for an LHA
// archive. Once loaded it stays: a sync a Stop let go may still run its code after
// the handler is gone (unmapped, that thread crashed the program on its way out).
TEST_F(LhaHandlerTest, LibraryLoadsOnFirstUseAndStaysLoaded) {
  ASSERT_EQ(Add({src_.string()}), AR_OK);
  const fs::path library = scratch_.path() / "libUnLha32Dll.so";
  // A private copy means the probe below sees only what this handler loaded, not a copy some other
  // code already has open.
  fs::copy_file(fs::path(BRONTAL_BIN_DIR) / "libUnLha32Dll.so", library);
  const auto loaded = [&] {
    // RTLD_NOLOAD returns a handle only if the library is already loaded and never loads it;
    // dlclose gives back the reference the probe took.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  };
  auto handler = MakeLhaHandler(library.string());
  // Making the handler does not load the library; the first Identify does.
  EXPECT_FALSE(loaded());
  unsigned count = 0;
  EXPECT_TRUE(handler->Identify(archive_, &count));
  EXPECT_TRUE(loaded());
  handler.reset();
  // The library stays mapped after the handler is destroyed.
  EXPECT_TRUE(loaded());
}

}  // namespace
