/*
 * Tests the explorer window's non-visual models: the archive listing and its folder navigation,
 * saved column layout, keyboard accelerators, the one-operation gate, progress bars, MIME
 * comments, the tray choice and the tips loader and scroller. The listing tests use a
 * FakeZipHandler that opens only "good.zip". Global state is shared between tests: ListSortState()
 * holds the sort order and ProgressModel keeps its highest total percent. Tests reset these before
 * use and restore the sort at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "Accelerators.h"
#include "Tips.h"
#include "TrayPolicy.h"
#include "ArchiveListing.h"
#include "FolderItems.h"
#include "ColumnState.h"
#include "MimeComment.h"
#include "OperationGate.h"
#include "ProgressModel.h"
#include "ResultCodes.h"
#include "FakeZipHandler.h"

namespace {

// The packed size is half the original size, and a name ending in "/" marks a folder.
ArchiveItem ListedItem(const std::string& name, uint64_t size = 10) {
  ArchiveItem item;
  item.name = name;
  item.originalSize = size;
  item.packedSize = size / 2;
  item.isFolder = !name.empty() && name.back() == '/' ? 1 : 0;
  return item;
}

// A zip side that lists `good.zip` and rejects everything else as damaged.
FakeZipHandler FakeZip(std::vector<ArchiveItem> entries) {
  // The lambdas copy entries, so the handler owns its list. Any path other than "good.zip" fails
  // with AR_BAD_STRUCTURE for both counting and listing.
  FakeZipHandler zip;
  zip.countEntries = [entries](const std::string& path, unsigned* count) {
    if (path != "good.zip") return static_cast<int>(AR_BAD_STRUCTURE);
    *count = static_cast<unsigned>(entries.size());
    return static_cast<int>(AR_OK);
  };
  zip.listEntries = [entries](const std::string& path, std::vector<ArchiveItem>* items,
                              unsigned* count, EngineHostCallback) {
    if (path != "good.zip") return static_cast<int>(AR_BAD_STRUCTURE);
    *items = entries;
    *count = static_cast<unsigned>(entries.size());
    return static_cast<int>(AR_OK);
  };
  return zip;
}

// Up rows get a "^" prefix and folders a "/" suffix, so one string shows both the row's kind and
// its name.
std::vector<std::string> RowNames(const ArchiveListing& listing) {
  std::vector<std::string> names;
  for (size_t i = 0; i < listing.RowCount(); ++i) {
    const ArchiveItem& item = listing.Row(i);
    names.push_back((item.isUpItem ? std::string("^") : "") + item.name +
                    (item.isFolder ? "/" : ""));
  }
  return names;
}

// Names chosen for edge cases: "docs" and "Docs" differ only in case, one folder is literally
// named "<..UP>", one path starts with "/", and docs/sub is nested.
const std::vector<ArchiveItem> kFixture = {
    ListedItem("docs/a.txt", 5),  ListedItem("Docs/b.txt", 7),      ListedItem("<..UP>/inner.txt", 3),
    ListedItem("top.bin", 2),     ListedItem("/abs/lead.txt", 1),   ListedItem("docs/sub/c.txt", 9)};

}  // namespace

TEST(ArchiveListing, FoldersNavigationAndFlatView) {
  // Sort state is global; sorting by name ascending fixes the expected row order.
  ListSortState() = {COL_NAME, true};
  ArchiveOperationDispatcher dispatcher(FakeZip(kFixture), nullptr, nullptr);
  ArchiveListing listing;
  ASSERT_EQ(listing.Open(dispatcher, "good.zip", "", nullptr), AR_OK);
  EXPECT_EQ(listing.archiveType(), ARCHIVE_ZIP);
  // Folders first; "Docs" and "docs" are two folders; a leading "/" is no folder of its own.
  EXPECT_EQ(RowNames(listing),
            (std::vector<std::string>{"<..UP>/", "abs/", "docs/", "Docs/", "top.bin"}));

  // A folder named like the up row is an ordinary folder: it opens, it does not go up.
  EXPECT_EQ(listing.FolderOfRow(0), "<..UP>/");
  // Inside "<..UP>/" the first row is the real up row (marked "^"), which leads back to the root
  // "".
  listing.ShowFolder(*listing.FolderOfRow(0));
  EXPECT_EQ(RowNames(listing), (std::vector<std::string>{"^<..UP>/", "inner.txt"}));
  EXPECT_EQ(listing.FolderOfRow(0), "");
  EXPECT_EQ(listing.FolderOfRow(1), std::nullopt) << "a file opens no folder";

  listing.ShowFolder("docs/");
  EXPECT_EQ(RowNames(listing), (std::vector<std::string>{"^<..UP>/", "sub/", "a.txt"}));
  // Row 2 is a.txt; its path column gives its folder, "docs/".
  EXPECT_EQ(listing.ColumnTextOf(2, COL_PATH), "docs/");
  // Row 1 is "sub/", so this opens docs/sub/, whose up row leads back to "docs/".
  listing.ShowFolder(*listing.FolderOfRow(1));
  EXPECT_EQ(listing.currentFolder(), "docs/sub/");
  EXPECT_EQ(listing.FolderOfRow(0), "docs/");

  // In docs/sub/, row 0 is the up row, row 1 is c.txt and 7 is past the end, so only 1 file
  // counts.
  const SelectionTotals totals = listing.TotalsOf({0, 1, 7});
  EXPECT_EQ(totals.files, 1);
  EXPECT_EQ(totals.folders, 0) << "the up row and rows out of range count nothing";

  // The flat view has one row per entry, 6 here, in entry order, with no folder rows, so no row
  // opens a folder.
  listing.SetFolderView(false);
  EXPECT_EQ(listing.RowCount(), kFixture.size());
  EXPECT_EQ(listing.Row(0).name, "docs/a.txt");
  EXPECT_EQ(listing.ColumnTextOf(0, COL_PATH), "docs/");
  EXPECT_EQ(listing.FolderOfRow(0), std::nullopt);

  // The flat view sorts the compact listing itself; items made for rows stay put.
  ListSortState() = {COL_ORIGINAL, false};
  // By original size, descending: c 9, b 7, a 5, inner 3, top 2, lead 1. The name column shows
  // only the last part of the path.
  listing.Resort();
  std::vector<std::string> bySize;
  for (size_t i = 0; i < listing.RowCount(); ++i) bySize.push_back(listing.ColumnTextOf(i, COL_NAME));
  EXPECT_EQ(bySize, (std::vector<std::string>{"c.txt", "b.txt", "a.txt", "inner.txt", "top.bin", "lead.txt"}));
  const ArchiveItem& first = listing.Row(0);
  // Reading every row must not move row 0; the reference taken earlier must still point to it.
  for (size_t i = 0; i < listing.RowCount(); ++i) listing.Row(i);
  EXPECT_EQ(&first, &listing.Row(0));
  EXPECT_EQ(first.name, "docs/sub/c.txt");
  EXPECT_EQ(listing.ColumnTextOf(0, COL_ORIGINAL), "9");
  // Rows 0 and 1 are c.txt (9) and b.txt (7): 2 files with 16 bytes. Row 99 is ignored.
  const SelectionTotals flat = listing.TotalsOf({0, 1, 99});
  EXPECT_EQ(flat.files, 2);
  EXPECT_EQ(flat.original, 16);
  // Restores the global sort and the folder view for the tests that follow.
  ListSortState() = {COL_NAME, true};
  listing.SetFolderView(true);
}

TEST(ArchiveListing, FailedOpenKeepsTheArchiveBeforeUntilItIsClosed) {
  ArchiveOperationDispatcher dispatcher(FakeZip(kFixture), nullptr, nullptr);
  ArchiveListing listing;
  // The start folder "docs" becomes "docs/".
  ASSERT_EQ(listing.Open(dispatcher, "good.zip", "docs", nullptr), AR_OK);
  EXPECT_EQ(listing.currentFolder(), "docs/");
  // The tree's folders, gathered as the archive opened.
  EXPECT_FALSE(listing.Folders().empty());
  EXPECT_EQ(listing.Folders().Paths(), FolderTree::FromEntries(listing.entries()).Paths());
  const size_t rows = listing.RowCount();
  // The fake rejects damaged.zip, and the listing keeps the previous archive, rows and folder.
  EXPECT_NE(listing.Open(dispatcher, "damaged.zip", "", nullptr), AR_OK);
  EXPECT_EQ(listing.archivePath(), "good.zip") << "shown until the user has been told";
  EXPECT_EQ(listing.RowCount(), rows);
  EXPECT_EQ(listing.currentFolder(), "docs/");
  // Close and Open with an empty path must each reset the listing to no archive at all.
  for (const bool byEmptyPath : {false, true}) {
    if (byEmptyPath) EXPECT_NE(listing.Open(dispatcher, "", "", nullptr), AR_OK);
    else listing.Close();
    EXPECT_FALSE(listing.HasArchive());
    EXPECT_EQ(listing.archiveType(), ARCHIVE_NONE);
    EXPECT_TRUE(listing.entries().empty());
    EXPECT_EQ(listing.RowCount(), 0u);
    EXPECT_TRUE(listing.currentFolder().empty());
    EXPECT_TRUE(listing.Folders().empty());
  }
  // Without a zip side or an engine nothing opens, and nothing claims success.
  ArchiveOperationDispatcher none({}, nullptr, nullptr);
  EXPECT_NE(listing.Open(none, "good.zip", "", nullptr), AR_OK);
}

TEST(ColumnState, RoundTripAndValidation) {
  MemoryProfileStore profile;
  // An empty profile gives the defaults: folder view on, sorted by name, descending.
  const ColumnState first = LoadColumnState(profile);
  EXPECT_TRUE(first.folderView);
  EXPECT_EQ(first.sort.column, COL_NAME);
  EXPECT_FALSE(first.sort.ascending);

  ColumnState state;
  state.columns[COL_CRC].visible = 0;
  state.columns[COL_CRC].headerIndex = 6;
  state.columns[COL_PATH].width = 321;
  state.sort = {COL_ORIGINAL, true};
  state.folderView = false;
  state.headerOrder = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10};
  // The true flag writes the column records too; the reset below passes false and only order and
  // sort are stored.
  SaveColumnState(profile, state, true);
  const ColumnState loaded = LoadColumnState(profile);
  EXPECT_EQ(loaded.columns[COL_CRC].visible, 0);
  EXPECT_EQ(loaded.columns[COL_PATH].width, 321);
  EXPECT_EQ(loaded.sort.column, COL_ORIGINAL);
  EXPECT_TRUE(loaded.sort.ascending);
  EXPECT_FALSE(loaded.folderView);
  EXPECT_EQ(loaded.headerOrder, state.headerOrder);

  // Damaged values: each keeps its default.
  profile.WriteBinary(kListViewSection, "ClmnEntry10", std::vector<uint8_t>(15, 1));
  ListColumn other = DefaultColumnTable()[COL_RATIO];
  other.width = 999;
  // COL_RATIO's record, width 999, stored in the slot the test reads as COL_ORIGINAL. It is
  // refused, so width 70 and title 175 stay.
  profile.WriteBinary(kListViewSection, "ClmnEntry1", EncodeColumnRecord(other));
  // A duplicate index makes the whole header order revert to the default.
  profile.WriteInt(kListViewSection, "HeaderIndx3", 2);  // 2 twice: no permutation
  profile.WriteInt(kListViewSection, "ClmnEntry0Viz", 0);
  // There is no column 57, so the sort goes back to Name.
  profile.WriteInt(kListViewSection, "LastSortColumn", 57);
  const ColumnState damaged = LoadColumnState(profile);
  EXPECT_EQ(damaged.columns[COL_PATH].width, 200) << "a record of 15 bytes is no record";
  EXPECT_EQ(damaged.columns[COL_ORIGINAL].width, 70) << "another row's record is refused";
  EXPECT_EQ(damaged.columns[COL_ORIGINAL].titleId, 175);
  EXPECT_EQ(damaged.headerOrder, ColumnState{}.headerOrder);
  EXPECT_EQ(damaged.columns[COL_NAME].visible, 1) << "the Name column is always shown";
  EXPECT_EQ(damaged.sort.column, COL_NAME);

  // After a reset to defaults the column records stay, the order and sort are written.
  MemoryProfileStore reset;
  SaveColumnState(reset, state, false);
  EXPECT_FALSE(reset.ReadBinary(kListViewSection, "ClmnEntry0"));
  EXPECT_EQ(reset.ReadInt(kListViewSection, "HeaderIndx1", -1), 2);
}

TEST(Accelerators, OneCommandPerKeyAndMenusShowTheTable) {
  std::set<std::pair<unsigned, int>> keys;
  // The set of (modifiers, key) pairs catches any key bound twice.
  for (const Accelerator& a : ExplorerAccelerators())
    EXPECT_TRUE(keys.insert({a.modifiers, a.key}).second) << AcceleratorText(a) << " bound twice";
  // A typed capital letter or digit is text, never a command.
  for (const Accelerator& a : ExplorerAccelerators())
    EXPECT_TRUE(a.key >= kFunctionKeyBase || (a.modifiers & (ACC_CTRL | ACC_ALT)))
        << AcceleratorText(a) << " takes a printable key";
  // MenuLabel takes the key text after the tab from the table for the command id: it replaces a
  // wrong one, drops one the table lacks and adds one that is missing.
  EXPECT_EQ(MenuLabel("&Settings\tCtrl+S", 1694), "&Settings\tCtrl+F6") << "the table's key, not the label's";
  EXPECT_EQ(MenuLabel("&Close ZIP...\tCtrl+Z", 43), "&Close ZIP...");
  EXPECT_EQ(MenuLabel("&Open ZIP...", 57601), "&Open ZIP...\tCtrl+O");
  EXPECT_EQ(MenuLabel("x", 1696), "x\tCtrl+Shift+A");
  EXPECT_EQ(MenuLabel("x", 639), "x\tCtrl+F4");
}

TEST(OperationGate, OneOperationAtATime) {
  OperationGate gate;
  int asked = 0;
  auto yes = [&] { ++asked; return true; };
  auto no = [&] { ++asked; return false; };
  // While idle, a command is admitted without asking anything.
  EXPECT_TRUE(gate.AdmitCommand(yes));
  EXPECT_EQ(asked, 0) << "nothing runs: no question";

  gate.Begin();
  EXPECT_FALSE(gate.AdmitCommand(no));
  EXPECT_FALSE(gate.stopRequested()) << "No keeps the operation running";
  EXPECT_FALSE(gate.AdmitCommand(yes)) << "Yes stops the operation and drops the command";
  EXPECT_TRUE(gate.stopRequested());
  // End returns false because no close is pending; it also clears the stop request.
  EXPECT_FALSE(gate.End());
  EXPECT_FALSE(gate.stopRequested());

  gate.Begin();
  EXPECT_FALSE(gate.AdmitClose(no));
  EXPECT_FALSE(gate.closePending());
  // Yes to a close during an operation marks the close as pending but still refuses it until the
  // operation ends.
  EXPECT_FALSE(gate.AdmitClose(yes));
  EXPECT_TRUE(gate.closePending());
  EXPECT_FALSE(gate.AdmitClose(yes)) << "a pending close asks nothing more";
  // Four questions were asked: two commands and two closes.
  EXPECT_EQ(asked, 4);
  EXPECT_TRUE(gate.End()) << "the close waits for the end of the operation";
  // Once idle, a close is admitted without asking.
  EXPECT_TRUE(gate.AdmitClose(no));
}

TEST(ProgressModel, TotalBarMovesForwardAndResetsAtTheEnd) {
  // The highest percent is static and shared by every ProgressModel, so it is reset first.
  ProgressModel::ResetHighestTotalPercent();
  ProgressModel model;
  // The total bar keeps the highest value seen: 10, then 5 (still 10), then 20.
  for (const auto& [percent, bar] : {std::pair{10, 10}, {5, 10}, {20, 20}}) {
    model.Apply(EHC_TOTAL_STATUS, nullptr, percent, 0, 0);
    EXPECT_EQ(model.display().totalBar, bar);
  }
  model.Apply(EHC_ITEM_DONE, "b.txt", 3, 0, 0);
  EXPECT_EQ(model.display().totalBar, 3) << "found/done codes set the bar outright";
  EXPECT_EQ(model.display().itemText, "b.txt");
  model.Apply(EHC_TOTAL_STATUS, nullptr, 100, 0, 0);
  EXPECT_EQ(model.display().totalPercentText, "100%");
  EXPECT_EQ(ProgressModel::highestTotalPercent(), 0) << "the next operation starts afresh";
  ProgressModel notices;
  // Notices only raise the bars: the second notice, at 30 and 45, stays below 40 and 50.
  notices.Apply(EHC_NOTICE, "n", 0, 40, 50);
  notices.Apply(EHC_NOTICE, "n", 0, 30, 45);
  EXPECT_EQ(notices.display().itemBar, 40) << "notices only raise the bars";
  EXPECT_EQ(notices.display().totalBar, 50);
}

TEST(MimeComment, UntranslatedCommentOfTheDatabase) {
  // Only the comment without xml:lang is used, and "&amp;" is decoded to "&".
  EXPECT_EQ(ParseMimeComment("<mime-type type=\"text/plain\"><comment xml:lang=\"de\">Text"
                             "</comment><comment>plain &amp; simple</comment></mime-type>"),
            "plain & simple");
  EXPECT_EQ(ParseMimeComment("<comments>x</comments>"), "");
  // The process id keeps the folder unique.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("mimecomment-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "mime/text");
  std::ofstream(dir / "mime/text/x-demo.xml") << "<mime-type><comment>Demo file</comment></mime-type>";
  EXPECT_EQ(MimeTypeComment("text/x-demo", {dir.string()}), "Demo file");
  // The type is looked up as <dir>/mime/<type>.xml. This path would reach the same file through
  // "..", but it still yields "".
  EXPECT_EQ(MimeTypeComment("../mime/text/x-demo", {dir.string()}), "");
  EXPECT_EQ(MimeTypeComment("text/x-missing", {dir.string()}), "");
  std::filesystem::remove_all(dir);
}

TEST(TrayPolicy, HidesOnlyWithAnIconThatWasMade) {
  struct Case {
    int minimize, autoLoad;
    bool iconCreated;
    bool wanted, hides;
  } const cases[] = {
      {0, 0, false, false, false},
      {1, 0, true, true, true},
      {1, 0, false, true, false},   // wanted, but no tray on the desktop: acts normally
      {0, 1, true, true, false},    // the record's minimise value carries the autoload
      {1, 1, true, true, true},
      {1, 1, false, true, false},
  };
  for (const Case& c : cases) {
    // The icon is wanted when either value is set. It hides only when minimize is set and the icon
    // was made.
    const TrayPolicy policy{c.minimize, c.autoLoad};
    EXPECT_EQ(policy.IconWanted(), c.wanted) << c.minimize << c.autoLoad;
    EXPECT_EQ(policy.HidesInTray(c.iconCreated), c.hides) << c.minimize << c.autoLoad << c.iconCreated;
  }
}

TEST(Tips, LoadedAsTheFileSaysWithinTheListsBounds) {
  const std::string folder = ::testing::TempDir() + "tips-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder + name, std::ios::binary) << text;
    return folder + name;
  };
  const std::vector<std::string> missing{"m1", "m2", "m3"};
  std::string fifty;
  for (int i = 1; i <= 50; ++i) fifty += "tip " + std::to_string(i) + "\n";
  const std::string longLine(600, 'x');
  struct Case {
    std::string path;
    std::vector<std::string> expected;  // empty: checked below
  };
  // At most 38 lines are read from the file after the fixed first tip, so 50 lines give 39 tips.
  auto tips = LoadTips(write("fifty.txt", fifty), "hello", missing);
  ASSERT_EQ(tips.size(), 39u);
  EXPECT_EQ(tips[0], "hello");
  EXPECT_EQ(tips[1], "tip 1\n");
  EXPECT_EQ(tips[38], "tip 38\n");

  // A 600-character line is split into pieces of 259, 259 and 82 characters plus its line break.
  tips = LoadTips(write("long.txt", longLine + "\nnext"), "hello", missing);
  ASSERT_EQ(tips.size(), 5u);
  EXPECT_EQ(tips[1].size(), 259u);
  EXPECT_EQ(tips[2].size(), 259u);
  EXPECT_EQ(tips[3], std::string(82, 'x') + "\n");
  EXPECT_EQ(tips[4], "next") << "a last line without a break";

  // CRLF becomes LF, empty lines are kept and Latin-1 bytes become UTF-8. A missing file gives the
  // fixed tip plus the fallback list; a file that cannot be read gives only the fixed tip.
  const Case cases[] = {
      {write("crlf.txt", "one\r\ntwo\r\n"), {"hello", "one\n", "two\n"}},
      {write("empty-line.txt", "one\n\ntwo\n"), {"hello", "one\n", "\n", "two\n"}},
      {write("empty.txt", ""), {"hello"}},
      {write("latin1.txt", "caf\xe9\n"), {"hello", "caf\xc3\xa9\n"}},
      {folder + "missing.txt", {"hello", "m1", "m2", "m3"}},
      {folder, {"hello"}},  // a folder of that name cannot be read
  };
  for (const Case& c : cases) EXPECT_EQ(LoadTips(c.path, "hello", missing), c.expected) << c.path;
  std::filesystem::remove_all(folder);
}

TEST(Tips, ScrollingPausesAtTheTopAndAtTheEndOfATallTip) {
  // Run ticks until the machine asks for something; the count of ticks it took.
  auto runUntil = [](TipScroll& scroll, bool TipScroll::Tick::*what) {
    for (int ticks = 1; ticks < 10000; ++ticks) {
      const TipScroll::Tick tick = scroll.OnScrollTick();
      if (tick.*what) return ticks;
    }
    return -1;
  };
  // A short tip entering from the bottom pauses once, at the top, then leaves.
  TipScroll shortTip{.offset = 50, .contentHeight = 20, .windowHeight = 50, .wrap = false,
                     .scrollInterval = 30, .pauseInterval = 8000};
  EXPECT_EQ(runUntil(shortTip, &TipScroll::Tick::startPause), 50);
  EXPECT_EQ(shortTip.offset, 0);
  EXPECT_FALSE(shortTip.OnScrollTick().nextTip) << "paused: nothing moves";
  EXPECT_EQ(shortTip.offset, 0);
  shortTip.OnPauseEnded();
  EXPECT_EQ(runUntil(shortTip, &TipScroll::Tick::nextTip), 21);
  EXPECT_EQ(shortTip.offset, 50) << "the next tip enters from the bottom";

  // A tall tip pauses at the top and again when its end reaches the bottom.
  TipScroll tallTip{.offset = 1, .contentHeight = 80, .windowHeight = 50, .wrap = false,
                    .scrollInterval = 30, .pauseInterval = 8000};
  EXPECT_EQ(runUntil(tallTip, &TipScroll::Tick::startPause), 1);
  tallTip.OnPauseEnded();
  EXPECT_EQ(runUntil(tallTip, &TipScroll::Tick::startPause), 30);
  EXPECT_EQ(tallTip.offset + tallTip.contentHeight, tallTip.windowHeight);
  tallTip.OnPauseEnded();
  EXPECT_EQ(runUntil(tallTip, &TipScroll::Tick::nextTip), 51);

  // No pause when the pause is not longer than a tick.
  TipScroll noPause{.offset = 1, .contentHeight = 10, .windowHeight = 50, .scrollInterval = 80,
                    .pauseInterval = 80};
  EXPECT_FALSE(noPause.OnScrollTick().startPause);
}
