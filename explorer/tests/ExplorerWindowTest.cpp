/*
 * Drives the explorer frame through its public calls. A fake ZIP handler stands in for the archive
 * engine, listing either a small fixed tree or 40000 flat entries. An idle handler answers the
 * modal password and warning boxes and records them. The tests open archives, walk folder rows and
 * the tree, toggle and move columns, and sort by header clicks. They also check that a failed,
 * stopped or nested open leaves the archive already shown as it was. The hook g_duringListing runs
 * test code partway through a fake listing, and one test uses the real engine on tar fixtures.
 */
#include <fstream>

#include <wx/eventfilter.h>
#include <wx/frame.h>

#include "ArchiveFolderTreeCtrl.h"
#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "QuillonPasswrdCallback.h"
#include "ResultCodes.h"
#include "StartSelectionDlg.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"
#include "XTestHand.h"
#include "../../archivecore/tests/FakeZipHandler.h"
#include "TestPaths.h"

namespace {

// The runner's wx environment is registered once, by MainFrameTest.cpp.

ArchiveItem Entry(const std::string& name, uint64_t size) {
  // Packed size is half the original, and the folder flag is set only when the name ends in '/':
  // Entry("docs/", 0) is a folder of size 0, and Entry("build.sh", 300) is a file packed to 150.
  ArchiveItem item;
  item.name = name;
  item.originalSize = size;
  item.packedSize = size / 2;
  item.isFolder = name.back() == '/' ? 1 : 0;
  item.ratio = "50.0%";
  item.date = "2026-12-12 10:00";
  return item;
}

// The listing a tar made of this tree would give.
const std::vector<ArchiveItem> kEntries = {
    Entry("docs/", 0),          Entry("docs/readme.txt", 120), Entry("docs/img/logo.png", 2048),
    Entry("Docs/notes.txt", 64), Entry("src/main.cpp", 4096),  Entry("build.sh", 300)};

// Runs in the middle of a listing, as an event pumped by the progress window would.
std::function<void()> g_duringListing;

// "many.zip": a long flat listing, whose sort takes a while.
const std::vector<ArchiveItem>& EntriesOf(const std::string& path) {
  // Built once, on the first call. Names run f0 to f39999 in a scrambled order: i=1 gives
  // f7919.txt and i=2 gives f15838.txt. Because 7919 shares no factor with 40000, no name repeats.
  static const std::vector<ArchiveItem> many = [] {
    std::vector<ArchiveItem> entries;
    for (int i = 0; i < 40000; ++i) entries.push_back(Entry("f" + std::to_string(i * 7919 % 40000) + ".txt", i));
    return entries;
  }();
  // Matched by substring, so "/tmp/other/good.zip" lists the same entries as "/tmp/good.zip".
  return path.find("many.zip") != std::string::npos ? many : kEntries;
}

FakeZipHandler FakeZip() {
  FakeZipHandler zip;
  // Any path naming neither good.zip nor many.zip fails with AR_BAD_STRUCTURE. This is how
  // "/tmp/damaged.zip" becomes the unrecognized-ZIP warning.
  zip.countEntries = [](const std::string& path, unsigned* count) {
    if (path.find("good.zip") == std::string::npos && path.find("many.zip") == std::string::npos)
      return static_cast<int>(AR_BAD_STRUCTURE);
    *count = static_cast<unsigned>(EntriesOf(path).size());
    return static_cast<int>(AR_OK);
  };
  zip.listEntries = [](const std::string& path, std::vector<ArchiveItem>* items, unsigned* count,
                       EngineHostCallback callback) {
    if (path.find("good.zip") == std::string::npos && path.find("many.zip") == std::string::npos)
      return static_cast<int>(AR_BAD_STRUCTURE);
    // Handed to the callback on each entry. Its value after the call is not read here.
    int reply = 0;
    for (const ArchiveItem& entry : EntriesOf(path)) {
      items->push_back(entry);
      // The hook fires once, right after the second entry is pushed, so the test acts while the
      // frame is still busy listing.
      if (g_duringListing && items->size() == 2) g_duringListing();
      // A non-zero return from the host callback, such as after a stop request or a cancelled
      // password question, ends the listing with AR_CANCELLED before *count is set.
      if (callback(EHC_FOUND_ITEM, entry.name.c_str(), 50, nullptr, nullptr, 0, 0, nullptr,
                   nullptr, &reply) != 0)
        return static_cast<int>(AR_CANCELLED);
    }
    *count = static_cast<unsigned>(items->size());
    return static_cast<int>(AR_OK);
  };
  return zip;
}

// Returns the texts of the node's direct children in tree order, using wx's cookie iteration. A
// node with no children gives an empty vector.
std::vector<std::string> TreeChildren(CArchiveFolderTreeCtrl* tree, const wxTreeItemId& node) {
  std::vector<std::string> names;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(node, cookie); child.IsOk();
       child = tree->GetNextChild(node, cookie))
    names.push_back(FromWx(tree->GetItemText(child)));
  return names;
}

// Each test gets a shown frame whose list uses FakeZip. warnings_ keeps the headings of the
// warning boxes in the order they were answered, and passwordQuestions_ counts the cancelled
// password questions.
class ExplorerWindow : public ExplorerFrameTest {
 protected:
  // Answers every warning box with Yes as soon as its modal loop idles.
  void AnswerWarningBoxes(wxIdleEvent& event) {
    // Skip lets the idle event reach its other handlers as well.
    event.Skip();
    // Only windows that are already modal are answered. A box not yet in its modal loop is left
    // for a later idle.
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* question = dynamic_cast<CQuillonPasswrdCallback*>(window);
          question != nullptr && question->IsModal()) {
        // Counted, then cancelled; the password test reads this as the user pressing Cancel.
        ++passwordQuestions_;
        question->EndModal(wxID_CANCEL);
        continue;
      }
      auto* box = dynamic_cast<CWarnMessageBoxOnOff*>(window);
      if (box == nullptr || !box->IsModal()) continue;
      warnings_.push_back(FromWx(box->GetHeading()));
      // No to zipping a file that is no archive; Yes to the rest.
      box->EndModal(box->GetHeading() == "Not an Archive!" ? wxID_NO : wxID_YES);
    }
  }

  void SetUp() override {
    // Bound on the app and unbound in TearDown, because the handler points at this fixture and the
    // app outlives it.
    wxTheApp->Bind(wxEVT_IDLE, &ExplorerWindow::AnswerWarningBoxes, this);
    profile_.WriteInt("Settings\\ListView", "LastSortMode", 1);  // ascending
    AnswerMessageBoxesUnseen();
    CreateFrame();
    // The dispatcher is replaced before the frame is shown. With a null engine, every open in
    // these tests goes to FakeZip.
    frame_->GetListView()->SetDispatcher(
        std::make_unique<ArchiveOperationDispatcher>(
            FakeZip(), &CBrontalExplorerListView::ExplorerHostCallback, nullptr));
    ShowFrame();
  }
  void TearDown() override {
    wxTheApp->Unbind(wxEVT_IDLE, &ExplorerWindow::AnswerWarningBoxes, this);
    // g_duringListing is global, so it is cleared to keep one test's hook from firing in the next.
    g_duringListing = nullptr;
    CloseFrame();
  }
  std::vector<std::string> ListNames() const {
    // Returns the Name text of each row in its shown order, including "<..UP>" when the list is
    // inside a folder.
    const ArchiveListing& listing = frame_->GetListView()->listing();
    std::vector<std::string> names;
    for (size_t i = 0; i < listing.RowCount(); ++i) names.push_back(listing.ColumnTextOf(i, COL_NAME));
    return names;
  }

  std::vector<std::string> warnings_;
  int passwordQuestions_ = 0;
};

}  // namespace

TEST_F(ExplorerWindow, ShowsTheEntriesAndFoldersOfAnArchive) {
  // The path is given inside double quotes, and the open still succeeds.
  ASSERT_EQ(frame_->OpenArchive("\"/tmp/good.zip\"", ""), 0);
  EXPECT_TRUE(frame_->IsArchiveLoaded());
  EXPECT_FALSE(frame_->IsBusy());
  EXPECT_EQ(frame_->GetTitle(), "good.zip - Brontal Explorer 2.5");
  CBrontalExplorerListView* list = frame_->GetListView();
  // Only top-level names appear. "docs" and "Docs" stay two folders, and "src" is a folder though
  // the archive has no "src/" entry. Folders come before the file.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"docs", "Docs", "src", "build.sh"}));

  CArchiveFolderTreeCtrl* tree = frame_->GetTreeView()->tree();
  const wxTreeItemId root = tree->GetRootItem();
  EXPECT_EQ(tree->GetItemText(root), "good.zip");
  EXPECT_EQ(TreeChildren(tree, root), (std::vector<std::string>{"docs", "Docs", "src"}));
  // "img" exists only as part of docs/img/logo.png, yet it becomes a tree node. FindFolderPath
  // takes "docs/" here and "docs" below.
  EXPECT_EQ(TreeChildren(tree, tree->FindFolderPath("docs/")), (std::vector<std::string>{"img"}));

  // Opening a folder row lists it and selects its node in the tree.
  list->OpenRow(0);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"<..UP>", "img", "readme.txt"}));
  EXPECT_EQ(tree->GetSelection(), tree->FindFolderPath("docs"));
  // Row 0 is now "<..UP>", so opening it goes back to the top level and its four rows.
  list->OpenRow(0);
  EXPECT_EQ(ListNames().size(), 4u);

  list->SelectAllItems(true);
  EXPECT_EQ(list->SelectedRows().size(), 4u);
  list->SetFolderView(false);
  // Five files: readme.txt, logo.png, notes.txt, main.cpp and build.sh. The "docs/" folder entry
  // is not a row here.
  EXPECT_EQ(list->listing().RowCount(), 5u) << "the flat view lists every file";
  EXPECT_FALSE(frame_->IsTreePaneShown());
  list->SetFolderView(true);
  EXPECT_TRUE(frame_->IsTreePaneShown());
}

#if BRONTAL_HAVE_XTEST
TEST_F(ExplorerWindow, ShiftF10AndTheMenuKeyOpenTheContextMenuOfTheListAndTheTree) {
  ASSERT_EQ(frame_->OpenArchive("\"/tmp/good.zip\"", ""), 0);
  CBrontalExplorerListView* list = frame_->GetListView();
  CArchiveFolderTreeCtrl* tree = frame_->GetTreeView()->tree();
  frame_->Raise();
  const struct {
    const char* keys;
    wxWindow* focus;
    KeySym key;
    bool shift;
  } cases[] = {{"Shift+F10 in the list", list, XK_F10, true},
               {"the Menu key in the list", list, XK_Menu, false},
               {"Shift+F10 in the tree", tree, XK_F10, true},
               {"the Menu key in the tree", tree, XK_Menu, false}};
  for (const auto& c : cases) {
    // wxYield lets the focus change take effect before any key is sent.
    c.focus->SetFocus();
    wxYield();
    int opened = 0;
    // Counts menu openings on the focused control. Skip lets the menu go on opening.
    auto count = [&opened](wxMenuEvent& event) {
      ++opened;
      event.Skip();
    };
    c.focus->Bind(wxEVT_MENU_OPEN, count);
    XTestHand hand;
    EXPECT_TRUE(hand.Do([&c](XTestHand& h) {
      h.Pause(150);
      h.Key(XK_Home);  // a current row or node
      h.Key(c.key, false, false, c.shift);
      // The pause gives the menu time to appear. Escape closes it so the next case starts with no
      // menu open.
      h.Pause(400);
      h.Key(XK_Escape);
    }));
    c.focus->Unbind(wxEVT_MENU_OPEN, count);
    EXPECT_GE(opened, 1) << c.keys;
  }
}
#endif

TEST_F(ExplorerWindow, ADamagedFileAfterAGoodOneLeavesTheGoodOneShownAsItWas) {
  // The second argument opens the list already inside "docs".
  ASSERT_EQ(frame_->OpenArchive("/tmp/good.zip", "docs"), 0);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"<..UP>", "img", "readme.txt"}));
  // Kept so the check further on can show the failed open did not rename the window.
  const wxString title = frame_->GetTitle();
  // damaged.zip fails in countEntries, which produces the single warning checked next.
  EXPECT_NE(frame_->OpenArchive("/tmp/damaged.zip", ""), 0) << "a failed open is no success";
  EXPECT_EQ(warnings_, (std::vector<std::string>{"ZIP File Could not be recognized as a valid ZIP File!"}));
  CBrontalExplorerListView* list = frame_->GetListView();
  EXPECT_TRUE(frame_->IsArchiveLoaded());
  EXPECT_FALSE(frame_->IsBusy());
  EXPECT_EQ(list->GetArchivePath(), "/tmp/good.zip");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"<..UP>", "img", "readme.txt"}));
  // The view's model holds the same three rows as the listing, not a count left over from the
  // failed open.
  EXPECT_EQ(static_cast<wxDataViewVirtualListModel*>(list->GetModel())->GetCount(), 3u);
  EXPECT_EQ(frame_->GetTitle(), title);
  CArchiveFolderTreeCtrl* tree = frame_->GetTreeView()->tree();
  // The root has not been reset to the text an empty tree shows.
  EXPECT_NE(tree->GetItemText(tree->GetRootItem()), "Click to Open a ZIP File...");
  EXPECT_GT(tree->GetChildrenCount(tree->GetRootItem()), 0u);
}

TEST_F(ExplorerWindow, ColumnsHideShowAndKeepTheirPlace) {
  CBrontalExplorerListView* list = frame_->GetListView();
  ASSERT_TRUE(list->IsColumnShown(COL_COMPRESSED));
  // As the checks show, 399 toggles COL_COMPRESSED, and 396 leaves COL_NAME shown.
  list->ToggleColumn(399);
  EXPECT_FALSE(list->IsColumnShown(COL_COMPRESSED));
  list->ToggleColumn(396);
  EXPECT_TRUE(list->IsColumnShown(COL_NAME)) << "the Name column is never hidden";
  list->ToggleColumn(399);
  EXPECT_TRUE(list->IsColumnShown(COL_COMPRESSED));
  // Shown again, the column returns to position 2, where it was, rather than going to the end.
  EXPECT_EQ(list->GetColumnPosition(list->GetColumn(2)), 2);
  EXPECT_EQ(list->GetColumn(2)->GetModelColumn(), static_cast<unsigned>(COL_COMPRESSED));

  // A moved column keeps its new place in the stored header order.
  list->MoveColumn(COL_COMPRESSED, -1);
  list->SaveColumnState(true);
  // Moving COL_COMPRESSED by -1 takes it from place 2 to place 1, and COL_ORIGINAL shifts to place
  // 2.
  EXPECT_EQ(list->columnState().headerOrder[1], COL_COMPRESSED);
  EXPECT_EQ(list->columnState().headerOrder[2], COL_ORIGINAL);
  // The order read back from profile_ matches the one the list holds.
  EXPECT_EQ(LoadColumnState(profile_).headerOrder, list->columnState().headerOrder);

  // Hidden again before it was laid out, a column keeps the width it was made
  // with, not a width of 0 that brings it back as a pixel-wide header.
  for (int i = 0; i < 4; ++i) list->ToggleColumn(399);
  list->SaveColumnState(true);
  // Each stored column must have a positive width.
  for (const ListColumn& column : list->columnState().columns)
    EXPECT_GT(column.width, 0) << "column " << column.position;
}

TEST_F(ExplorerWindow, OneOperationAtATime) {
  // A command that arrives while the listing runs is dropped; without an answer
  // the question takes its cautious answer, No, and the listing goes on.
  bool admitted = true;
  int nestedOpen = 0;
  g_duringListing = [&] {
    EXPECT_TRUE(frame_->IsBusy());
    // Refused because the listing is still running.
    admitted = frame_->AdmitCommand();
    // A nested open fails instead of replacing the listing in progress.
    nestedOpen = frame_->OpenArchive("/tmp/good.zip", "src");
  };
  ASSERT_EQ(frame_->OpenArchive("/tmp/good.zip", ""), 0);
  EXPECT_FALSE(admitted);
  EXPECT_NE(nestedOpen, 0);
  // The outer listing still ran to the end and shows its four top-level rows.
  EXPECT_EQ(ListNames().size(), 4u);

  // Stopping the running listing (Yes to the question) ends it as a failure;
  // what was shown before stays.
  g_duringListing = [&] { frame_->GetListView()->RequestStop(); };
  // After the second of the 40000 entries the stop is requested. The next callback returns
  // non-zero, and the open fails with AR_CANCELLED.
  EXPECT_NE(frame_->OpenArchive("/tmp/many.zip", ""), 0);
  EXPECT_TRUE(warnings_.empty()) << "a stopped listing is not reported as a damaged file";
  // Field 1 of the status bar carries the cancel notice.
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1), "User Has Canceled Current Operation!");
  EXPECT_FALSE(frame_->IsBusy());
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), "/tmp/good.zip");
  EXPECT_EQ(ListNames().size(), 4u);
}

// The real engine on archives made with tar (tests/fixtures/make-fixtures.sh).
TEST_F(ExplorerWindow, RealTarThenADamagedOne) {
  // Static, so the library is loaded once per process and reused by later runs of this test.
  static EngineLoader engine;
  if (engine.engine() == nullptr) {
    ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so"))
        << engine.error();
  }
  // An empty FakeZipHandler, so the listing is read by the loaded engine.
  frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
      FakeZipHandler{}, &CBrontalExplorerListView::ExplorerHostCallback, engine.engine()));
  const std::string fixtures = std::string(BRONTAL_SOURCE_ROOT) + "/explorer/tests/fixtures/";
  ASSERT_EQ(frame_->OpenArchive(fixtures + "explorer_tree.tar", ""), 0);
  EXPECT_EQ(frame_->GetListView()->GetArchiveType(), ARCHIVE_TAR);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"docs", "Docs", "src", "build.sh"}));
  CArchiveFolderTreeCtrl* tree = frame_->GetTreeView()->tree();
  EXPECT_EQ(TreeChildren(tree, tree->GetRootItem()), (std::vector<std::string>{"docs", "Docs", "src"}));
  EXPECT_EQ(TreeChildren(tree, tree->FindFolderPath("docs")), (std::vector<std::string>{"img"}));

  // One entry 20,000 folders deep: the tree makes nodes only for the branch walked.
  ASSERT_EQ(frame_->OpenArchive(std::string(BRONTAL_SOURCE_ROOT) +
                                    "/engine/gziptar/tests/fixtures/tar_deeper_path.tar", ""),
            0);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"d"}));
  // Before any path is looked up, the tree holds fewer than 10 nodes. FindFolderPath below creates
  // the nodes along the deep branch.
  EXPECT_LT(tree->GetCount(), 10u) << "nodes made before the branch is opened";
  std::string deep;
  // That is 20000 segments of "d/", 40000 characters in all.
  for (int i = 0; i < 20000; ++i) deep += "d/";
  const wxTreeItemId deepest = tree->FindFolderPath(deep);
  ASSERT_TRUE(deepest.IsOk());
  EXPECT_EQ(tree->BuildItemPath(deepest), deep);
  EXPECT_EQ(TreeChildren(tree, deepest), std::vector<std::string>{});
  frame_->GetListView()->ShowFolderAndSyncTree(deep, true);
  EXPECT_EQ(tree->GetSelection(), deepest);
  // The branch ends at the deepest folder; there is no folder below it.
  EXPECT_FALSE(tree->FindFolderPath(deep + "d/").IsOk());

  // A damaged header: the readable entries are shown, and a notice says the file is damaged.
  ASSERT_EQ(frame_->OpenArchive(std::string(BRONTAL_SOURCE_ROOT) +
                                    "/engine/gziptar/tests/fixtures/tar_bad_checksum.tar", ""),
            0);
  EXPECT_EQ(warnings_.size(), 1u);
  // The open returns 0, but the listing records AR_BAD_STRUCTURE as its damage, and that is what
  // the one warning reports.
  EXPECT_EQ(frame_->GetListView()->listing().damage(), AR_BAD_STRUCTURE);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.txt", "c.txt"}));

  // Nothing readable at all: the question whether to zip it (No), and the damaged one stays.
  const std::string notTar = testing::TempDir() + "not-an-archive.tar";
  {
    // The stream is closed at the end of the block, so the 2048 bytes are on disk before the open.
    // No byte of it forms a tar header.
    std::ofstream out(notTar, std::ios::binary);
    out << std::string(2048, 'x');
  }
  // AnswerWarningBoxes answers No to "Not an Archive!", so the open fails.
  EXPECT_NE(frame_->OpenArchive(notTar, ""), 0);
  EXPECT_EQ(warnings_.size(), 2u);
  EXPECT_EQ(warnings_.back(), "Not an Archive!");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST_F(ExplorerWindow, ThePasswordIsAskedOncePerArchiveAndCancelStops) {
  std::vector<std::string> answers;
  int lastReply = 0;
  // Calls the static host callback directly, as an engine does when it needs a password. Each call
  // records either the password or "<stop>" and keeps the reply code.
  auto askPassword = [&] {
    std::string password, unused;
    int reply = 0;
    const int stop = CBrontalExplorerListView::ExplorerHostCallback(
        EHC_QUERY_PASSWORD, nullptr, 0, nullptr, nullptr, 0, 0, &password, &unused, &reply);
    answers.push_back(stop ? "<stop>" : password);
    lastReply = reply;
  };
  ASSERT_EQ(frame_->OpenArchive("/tmp/good.zip", ""), 0);
  explorer_settings::Record().SetSessionPassword("secret");  // typed for this archive
  g_duringListing = askPassword;
  // Reopening the same path gets the session password straight from the callback, with no box
  // shown.
  ASSERT_EQ(frame_->OpenArchive("/tmp/good.zip", ""), 0);
  EXPECT_EQ(answers, (std::vector<std::string>{"secret"}));
  EXPECT_EQ(passwordQuestions_, 0) << "the archive's password is not asked again";

  // Another archive never receives it: the user is asked, and Cancel stops the listing.
  EXPECT_NE(frame_->OpenArchive("/tmp/other/good.zip", ""), 0);
  EXPECT_EQ(passwordQuestions_, 1);
  EXPECT_EQ(answers.back(), "<stop>");
  EXPECT_EQ(lastReply, EHR_CANCEL);
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), "/tmp/good.zip");
  EXPECT_EQ(explorer_settings::Record().GetSessionPassword(), "secret") << "kept with the archive still shown";
}

TEST_F(ExplorerWindow, ClickingAHeaderSortsAndTheArrowShowsTheOrder) {
  ASSERT_EQ(frame_->OpenArchive("/tmp/good.zip", ""), 0);
  CBrontalExplorerListView* list = frame_->GetListView();
  // The first click gives descending order, so Name is already the ascending sort key after
  // opening; a second click turns it back to ascending.
  for (bool expectAscending : {false, true}) {
    // The click as the control reports it (a real mouse would need the display to itself).
    wxDataViewEvent click(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, list, list->GetColumn(0));
    list->ProcessWindowEvent(click);
    EXPECT_EQ(ListSortState().column, COL_NAME);
    EXPECT_EQ(ListSortState().ascending, expectAscending);
    EXPECT_EQ(list->GetColumn(0)->IsSortOrderAscending(), expectAscending) << "the arrow";
    EXPECT_TRUE(list->GetColumn(0)->IsSortKey());
    EXPECT_FALSE(list->GetColumn(1)->IsSortKey());
    // Descending puts "src" first. "build.sh" stays last in both directions.
    EXPECT_EQ(ListNames().front(), expectAscending ? "docs" : "src");
    EXPECT_EQ(ListNames().back(), "build.sh") << "folders before files in both directions";
  }
  wxDataViewEvent byOriginal(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, list, list->GetColumn(1));
  list->ProcessWindowEvent(byOriginal);
  EXPECT_EQ(ListSortState().column, COL_ORIGINAL);
  EXPECT_TRUE(ListSortState().ascending) << "a new sort column keeps the direction";
  EXPECT_FALSE(list->GetColumn(0)->IsSortKey());
  EXPECT_TRUE(list->GetColumn(1)->IsSortKey());
}

// Whenever something can paint while a header click sorts (the wait window a
// long list shows is drawn at once), the list is frozen: no frame shows rows
// of two orders.
TEST_F(ExplorerWindow, ASortIsShownAtOnce) {
  ASSERT_EQ(frame_->OpenArchive("/tmp/many.zip", ""), 0);
  CBrontalExplorerListView* list = frame_->GetListView();
  // A global event filter that counts show, paint and idle events from any window, split by
  // whether the list is frozen at that moment. Construction adds the filter and destruction
  // removes it, so its counts cover one click.
  struct Look : wxEventFilter {
    explicit Look(wxWindow* list) : list(list) { wxEvtHandler::AddFilter(this); }
    ~Look() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
      const wxEventType type = event.GetEventType();
      if (type == wxEVT_SHOW || type == wxEVT_PAINT || type == wxEVT_IDLE) (list->IsFrozen() ? frozen : painting) += 1;
      return Event_Skip;
    }
    wxWindow* list;
    int frozen = 0, painting = 0;
  };
  for (const int column : {0, 1}) {
    Look look(list);
    wxDataViewEvent click(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, list, list->GetColumn(column));
    list->ProcessWindowEvent(click);
    EXPECT_GT(look.frozen, 0) << column << ": nothing could paint during the sort";
    EXPECT_EQ(look.painting, 0) << column;
    // After the sort, the list is thawed again.
    EXPECT_FALSE(list->IsFrozen());
  }
}

TEST(StartSelection, AStoredChoiceAppliesWithoutAsking) {
  CProgramSettings& settings = explorer_settings::Record();
  // Both values are saved because Record() is shared, and they are put back at the end.
  const int mode = settings.GetStartUpMode();
  const int always = settings.GetStartUpCheckShowDlg();
  settings.SetStartUpCheckShowDlg(1);
  // Stored modes 16, 18, 19 and 20 come back unchanged; 7 comes back as 20.
  for (const auto& [stored, applied] : {std::pair{18, 18}, {16, 16}, {19, 19}, {20, 20}, {7, 20}}) {
    settings.SetStartUpMode(stored);
    // With the show flag set to 1, Run returns the applied mode directly, with no dialog answered.
    EXPECT_EQ(CStartSelectionDlg::Run(false, nullptr), applied) << stored;
  }
  settings.SetStartUpMode(mode);
  settings.SetStartUpCheckShowDlg(always);
}
