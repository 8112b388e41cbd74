// The explorer's window over real archives: "Delete Files" removes exactly the
// selected entry whatever its name holds, and a new archive that replaces an
// existing file keeps none of the old entries, or on a cancel leaves it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../operations/tests/OperationsTestSupport.h"
#include "Accelerators.h"
#include "AddPlan.h"
#include "ArchiveFolderTreeCtrl.h"
#include "ArchiveWriteLock.h"
#include "ArchiveOperations.h"
#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "ModalDriver.h"
#include "AddFilesBrowser.h"
#include "AddFilesSimpleDlg.h"
#include "TempFolderPattern.h"
#include "WholeFile.h"
#include "XTNewZIPFileDialog.h"
#include "ZipProgressDlg.h"

#include <wx/stattext.h>
#include "ResultCodes.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"
#include "ZipAdapter.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ArchiveNames(const std::string& archive) {
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), 0);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A real archive of these names, each file holding its own name.
std::string MakeZip(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const auto& name : names) {
    std::ofstream(folder + name) << name;
    files.push_back(folder + name);
  }
  const std::string archive = folder + "names.zip";
  EXPECT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), files, {}, "", "", 0, "", "", 4, 2, 5, 1, 0,
                        nullptr),
            0);
  return archive;
}

class ZipWriteEndToEnd : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    wxTheApp->Bind(wxEVT_IDLE, &ZipWriteEndToEnd::CloseWarningBoxes, this);
    std::string folder = TempFolderPattern("zipwrite-e2e");
    work_ = std::string(mkdtemp(folder.data())) + "/";
    AnswerMessageBoxesUnseen();
    CreateFrame();
    list_ = frame_->GetListView();
    list_->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
        MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, nullptr));
    ShowFrame();
  }
  // A warning box (a failure) must not wait for a user who is not there.
  void CloseWarningBoxes(wxIdleEvent& event) {
    event.Skip();
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* box = dynamic_cast<CWarnMessageBoxOnOff*>(window); box != nullptr && box->IsModal()) {
        ADD_FAILURE() << "warning: " << FromWx(box->GetHeading());
        box->EndModal(wxID_NO);
      }
  }

  void TearDown() override {
    wxTheApp->Unbind(wxEVT_IDLE, &ZipWriteEndToEnd::CloseWarningBoxes, this);
    CloseFrame();
    fs::remove_all(work_);
  }

  std::string work_;
  CBrontalExplorerListView* list_ = nullptr;
};

TEST_F(ZipWriteEndToEnd, DeleteFilesRemovesExactlyTheSelectedEntry) {
  const std::vector<std::string> names = {"quote\"name.txt", "quote\"name.txt2", "a*b.txt", "axb.txt",
                                          "what?.txt", "whatX.txt"};
  const std::string archive = MakeZip(work_, names);
  int questions = 0;
  SetMessageBoxHandler([&](wxWindow*, const std::string&, const std::string&, unsigned) {
    ++questions;
    return static_cast<int>(IDYES);
  });
  std::vector<std::string> left = names;
  std::sort(left.begin(), left.end());
  for (const std::string gone : {"quote\"name.txt", "a*b.txt", "what?.txt"}) {
    SCOPED_TRACE(gone);
    ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
    const ArchiveListing& listing = list_->listing();
    auto* model = static_cast<wxDataViewVirtualListModel*>(list_->GetModel());
    list_->UnselectAll();
    for (size_t row = 0; row < listing.RowCount(); ++row)
      if (listing.ColumnTextOf(row, COL_NAME) == gone) list_->Select(model->GetItem(static_cast<unsigned>(row)));
    ASSERT_EQ(list_->SelectedRows().size(), 1u);
    // The menu command, as the Actions menu and the list's context menu send it.
    wxCommandEvent command(wxEVT_MENU, WindowCommandId(1700));
    frame_->GetEventHandler()->ProcessEvent(command);
    left.erase(std::find(left.begin(), left.end(), gone));
    EXPECT_EQ(ArchiveNames(archive), left);
    EXPECT_EQ(list_->listing().RowCount(), left.size()) << "the archive is shown again";
  }
  EXPECT_EQ(questions, 3);
}

// Names a Japanese Windows tool wrote in CP932 show in the window as written:
// the tree holds their one folder (no folder cut at the second byte 0x5C of
// 表), and Delete Files removes the entry chosen by that name.
TEST_F(ZipWriteEndToEnd, CodePageNamesShowTheirFolderAndDeleteByTheirName) {
  const std::string archive = work_ + "cp932.zip";
  fs::copy_file(std::string(BRONTAL_OUTSIDE_FIXTURES) + "/names-libarchive/test_read_format_zip_filename_cp932.zip",
                archive);
  SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) {
    return static_cast<int>(IDYES);
  });
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
  CArchiveFolderTreeCtrl* tree = frame_->GetTreeView()->tree();
  std::vector<std::string> folders;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(tree->GetRootItem(), cookie); child.IsOk();
       child = tree->GetNextChild(tree->GetRootItem(), cookie))
    folders.push_back(FromWx(tree->GetItemText(child)));
  EXPECT_EQ(folders, (std::vector<std::string>{"表だよ"}));

  ASSERT_EQ(frame_->OpenArchive(archive, "表だよ"), 0);
  const ArchiveListing& listing = list_->listing();
  auto* model = static_cast<wxDataViewVirtualListModel*>(list_->GetModel());
  list_->UnselectAll();
  for (size_t row = 0; row < listing.RowCount(); ++row)
    if (listing.ColumnTextOf(row, COL_NAME).find("漢字.txt") != std::string::npos)
      list_->Select(model->GetItem(static_cast<unsigned>(row)));
  ASSERT_EQ(list_->SelectedRows().size(), 1u);
  wxCommandEvent command(wxEVT_MENU, WindowCommandId(1700));
  frame_->GetEventHandler()->ProcessEvent(command);
  EXPECT_EQ(ArchiveNames(archive), (std::vector<std::string>{"表だよ/一覧表.txt"}));
}

TEST_F(ZipWriteEndToEnd, NewArchiveAnsweredYesReplacesTheFileWithOnlyTheNewFiles) {
  const std::string archive = MakeZip(work_, {"old.txt"});
  folder_tree::CreateFolderTree(work_ + "new");
  std::ofstream(work_ + "new/fresh.txt") << std::string(20000, 'f');
  // The new-archive dialog's choice, with Yes to "'%s' exists already. Replace it?".
  SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) {
    return static_cast<int>(IDYES);
  });
  CXTNewZIPFileDialog naming(frame_);
  ASSERT_TRUE(naming.Accept(work_ + "names", 1, true));
  ASSERT_TRUE(naming.GetChoice().exists);
  // What the frame does with it: the add dialog, driven as a user would.
  ModalDriver driver;
  driver.When<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg* dialog) {
    dialog->browser()->SetCurrentFolder(work_ + "new/");
    dialog->browser()->Preselect({work_ + "new/fresh.txt"});
    ClickButton(dialog, wxID_OK);
  });
  list_->AddFiles(naming.GetChoice().path, naming.GetChoice().type, naming.GetChoice().exists);
  EXPECT_TRUE(driver.done());
  std::vector<std::string> names;
  for (const auto& name : ArchiveNames(archive)) names.push_back(fs::path(name).filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"fresh.txt"});
  EXPECT_EQ(list_->GetArchivePath(), archive) << "the new archive is shown";
}

TEST_F(ZipWriteEndToEnd, ANewArchiveInPlaceOfAFileHoldsOnlyTheNewFiles) {
  const std::string archive = MakeZip(work_, {"old.txt"});
  folder_tree::CreateFolderTree(work_ + "new");
  std::ofstream(work_ + "new/fresh.txt") << std::string(20000, 'f');
  std::ofstream(work_ + "new/second.txt") << std::string(30000, 's');
  const std::string before = WholeFile(archive);
  AddOptions options;
  options.pathMode = 2;
  options.replaceArchive = true;
  const AddSelection selection = BuildAddSelection(work_ + "new/", {work_ + "new/fresh.txt", work_ + "new/second.txt"});

  // Stopped on its first file: the old archive stays byte for byte.
  RecordingHost host;
  CArchiveOperations operations(host);
  OperationContext context = list_->MakeOperationContext();
  ArchiveOperationDispatcher stopping(
      MakeZipFormatHandler(),
      [](int code, const char*, int, void*, OverwriteQueryInfo*, int, int, std::string*, std::string*,
         int*) { return code == EHC_ITEM_STATUS ? 1 : 0; },
      nullptr);
  context.dispatcher = &stopping;
  EXPECT_EQ(operations.AddChosenFiles(context, archive, ARCHIVE_ZIP, selection, options, nullptr),
            AR_APP_CANCELLED);
  EXPECT_EQ(WholeFile(archive), before);

  context = list_->MakeOperationContext();
  ASSERT_EQ(operations.AddChosenFiles(context, archive, ARCHIVE_ZIP, selection, options, nullptr), 0);
  EXPECT_EQ(ArchiveNames(archive), (std::vector<std::string>{"fresh.txt", "second.txt"}));
  EXPECT_EQ(list_->GetArchivePath(), archive) << "the new archive is shown";

  // A kind the engine writes is made beside the file and put in its place.
  static EngineLoader engine;
  if (engine.engine() == nullptr) {
    ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine.error();
  }
  ArchiveOperationDispatcher withEngine(MakeZipFormatHandler(), nullptr, engine.engine());
  context.dispatcher = &withEngine;
  context.reopen = nullptr;  // the window's own back end here is the zip kit alone
  const std::string tar = work_ + "t.tar";
  options.pathMode = 0;
  options.replaceArchive = false;
  ASSERT_EQ(operations.AddChosenFiles(context, tar, ARCHIVE_TAR,
                                      BuildAddSelection(work_, {work_ + "old.txt"}), options, nullptr),
            0);
  options.replaceArchive = true;
  ASSERT_EQ(operations.AddChosenFiles(context, tar, ARCHIVE_TAR, selection, options, nullptr), 0);
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  int type = ARCHIVE_TAR;
  ASSERT_EQ(withEngine.ListEntries(tar, &items, &count, &type, nullptr), 0);
  std::vector<std::string> files;
  for (const auto& item : items)
    if (!item.isFolder) files.push_back(fs::path(item.name).filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"fresh.txt", "second.txt"})) << "old.txt is gone";
  size_t hidden = 0;
  for (const auto& e : fs::directory_iterator(work_)) hidden += e.path().filename().string()[0] == '.';
  EXPECT_EQ(hidden, 0u) << "nothing is left beside the archives";
}

// A file named for a new archive that has gone since it was chosen is named
// as a failure; the new archive is still written from the rest and takes the
// old one's place, whether the zip kit or the engine writes it.
// A file that is gone, or (a kernel's /sys file, listed as 4096 bytes and
// holding a few) changes while it is read, is named; the rest still replaces
// the old archive.
TEST_F(ZipWriteEndToEnd, AReplacingAddWithAMissingFileWritesTheRestAndNamesIt) {
  static EngineLoader engine;
  if (engine.engine() == nullptr) {
    ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine.error();
  }
  folder_tree::CreateFolderTree(work_ + "new");
  std::ofstream(work_ + "new/fresh.txt") << "fresh";
  const struct {
    std::string fault;
    std::string file;
    std::vector<int> types;
    int code;
    std::vector<std::string> stored;
  } faults[] = {
      {"missing", work_ + "new/gone.txt", {ARCHIVE_ZIP, ARCHIVE_TAR}, AR_FILE_NOT_FOUND, {"fresh.txt"}},
      {"changed while read", "/sys/devices/system/cpu/online", {ARCHIVE_ZIP, ARCHIVE_TAR, ARCHIVE_LZH},
       AR_FILE_CHANGED, {"fresh.txt", "online"}},
  };
  AddOptions options;
  options.pathMode = 2;
  for (const auto& fault : faults) {
    for (const int type : fault.types) {
      SCOPED_TRACE(fault.fault + " " + std::to_string(type));
      const AddSelection selection = BuildAddSelection(work_ + "new/", {work_ + "new/fresh.txt", fault.file});
      const std::string archive =
          work_ + (type == ARCHIVE_ZIP ? "old.zip" : type == ARCHIVE_TAR ? "old.tar" : "old.lzh");
      RecordingHost host;
      CArchiveOperations operations(host);
      OperationContext context = list_->MakeOperationContext();
      ArchiveOperationDispatcher withEngine(MakeZipFormatHandler(), nullptr, engine.engine());
      context.dispatcher = &withEngine;
      context.reopen = nullptr;
      std::ofstream(work_ + "old.txt") << "old";
      options.replaceArchive = false;
      ASSERT_EQ(operations.AddChosenFiles(context, archive, type, BuildAddSelection(work_, {work_ + "old.txt"}),
                                          options, nullptr),
                0);
      options.replaceArchive = true;
      EXPECT_NE(operations.AddChosenFiles(context, archive, type, selection, options, nullptr), 0);
      ASSERT_FALSE(host.errors.empty()) << "the file is a failure";
      EXPECT_EQ(host.errors.back().second, fault.code);
      std::vector<ArchiveItem> items;
      unsigned count = 0;
      int listed = type;
      ASSERT_EQ(withEngine.ListEntries(archive, &items, &count, &listed, nullptr), 0);
      std::vector<std::string> files;
      for (const auto& item : items)
        if (!item.isFolder) files.push_back(fs::path(item.name).filename().string());
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, fault.stored) << "the new archive took the old one's place";
    }
  }
  size_t hidden = 0;
  for (const auto& e : fs::directory_iterator(work_)) hidden += e.path().filename().string()[0] == '.';
  EXPECT_EQ(hidden, 0u) << "nothing is left beside the archives";
}

TEST_F(ZipWriteEndToEnd, AnAddWaitsForAnotherWriterAndStopEndsTheWait) {
  const std::string archive = MakeZip(work_, {"old.txt"});
  std::ofstream(work_ + "added.txt") << "added";
  const std::string before = WholeFile(archive);
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
  auto addThroughTheDialog = [&] {
    ModalDriver driver;
    driver.When<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg* dialog) {
      dialog->browser()->SetCurrentFolder(work_);
      dialog->browser()->Preselect({work_ + "added.txt"});
      ClickButton(dialog, wxID_OK);
    });
    list_->AddFiles(archive, ARCHIVE_ZIP, false);
    EXPECT_TRUE(driver.done());
  };

  // Another program is changing the archive: the progress window says so, and
  // its Stop ends the wait with the archive as it was.
  ArchiveWriteLock other;
  ASSERT_EQ(other.Acquire(archive, nullptr), AR_OK);
  bool sawWaiting = false;
  wxTimer watcher;
  watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* progress = dynamic_cast<CZipProgressDlg*>(window)) {
        auto* item = dynamic_cast<wxStaticText*>(progress->FindWindow(1355));
        if (item == nullptr || FromWx(item->GetLabel()) != kArchiveLockWaitingText) continue;
        sawWaiting = true;
        ClickButton(progress, wxID_CANCEL);
      }
  });
  watcher.Start(50);
  addThroughTheDialog();
  watcher.Stop();
  EXPECT_TRUE(sawWaiting);
  EXPECT_EQ(WholeFile(archive), before);
  const auto status = [&] { return frame_->GetStatusBar()->GetStatusText(1).utf8_string(); };
  EXPECT_EQ(status(), "User Has Canceled Current Operation!") << "the Stop is said as a cancel";

  // Delete Files stopped the same way is a cancel too, not a failed delete.
  SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) {
    return static_cast<int>(IDYES);
  });
  sawWaiting = false;
  watcher.Start(50);
  list_->SelectAllItems(true);
  wxCommandEvent deleteCommand(wxEVT_MENU, WindowCommandId(1700));
  frame_->GetEventHandler()->ProcessEvent(deleteCommand);
  watcher.Stop();
  EXPECT_TRUE(sawWaiting);
  EXPECT_EQ(WholeFile(archive), before);
  EXPECT_EQ(status(), "User Has Canceled Current Operation!");

  // Once it has finished, the same add goes through, and says so.
  other.Release();
  addThroughTheDialog();
  EXPECT_EQ(ArchiveNames(archive), (std::vector<std::string>{"added.txt", "old.txt"}));
  EXPECT_EQ(status(), "No errors reported! All Selected Files Successfully Added to ZIP 'names.zip'!");
}

}  // namespace
