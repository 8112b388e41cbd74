// Every menu item and toolbar button of the main window: enabled only when its
// command can run, and, run on a fixture archive, doing what its label says.
// A recording stand-in for the desktop's opener takes the folders and pages
// the commands open.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <wx/aui/auibar.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "Accelerators.h"
#include "AboutBoxGenericModule.h"
#include "AddFilesSimpleDlg.h"
#include "AppUtilities.h"
#include "ArchiveOperations.h"
#include "BrontalExplorerListView.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "GuiTestMain.h"
#include "MainFrame.h"
#include "MyResizePropSheet.h"
#include "MySystemInfoDlg.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "QuillonPasswrdCallback.h"
#include "PromptForViewFileDlg.h"
#include "StartSelectionDlg.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WxMessageBox.h"
#include "MessageBox.h"
#include "XTAddFilesDialog.h"

namespace {

namespace fs = std::filesystem;

std::vector<wxMenuItem*> MenuItems(wxMenu* menu) {
  std::vector<wxMenuItem*> items;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) {
      const auto below = MenuItems(item->GetSubMenu());
      items.insert(items.end(), below.begin(), below.end());
    } else {
      items.push_back(item);
    }
  }
  return items;
}

class FrameCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = CAppUtilities().CreateTempFolder();
    // The desktop's opener: records what it is asked to open.
    opened_ = work_ + "opened.txt";
    fs::create_directories(work_ + "bin");
    std::ofstream(work_ + "bin/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened_ << "'\n";
    fs::permissions(work_ + "bin/xdg-open", fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (work_ + "bin:" + oldPath_).c_str(), 1);

    archive_ = work_ + "folders.zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
    RegisterProgramStringTable(&kExplorerStringTable);
    InstallWxMessageBoxes();
    SetExplorerProfile(&profile_);
    settings_.ResetToDefaults();
    explorer_settings::SetSettingsRecord(&settings_);
    frame_ = new CMainFrame();
    frame_->Show();
    wxYield();
  }
  void TearDown() override {
    frame_->Close(true);
    wxYield();
    explorer_settings::SetSettingsRecord(nullptr);
    SetExplorerProfile(nullptr);
    RegisterProgramStringTable(nullptr);
    SetMessageBoxHandler(nullptr);
    setenv("PATH", oldPath_.c_str(), 1);
  }

  bool Enabled(int command) {
    frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxMenuItem* item = frame_->GetMenuBar()->FindItem(WindowCommandId(command));
    return item != nullptr && item->IsEnabled();
  }
  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(1).utf8_string(); }
  std::string Opened() const {
    std::ifstream in(opened_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  MemoryProfileStore profile_;
  CProgramSettings settings_;
  wxGUIEventLoop loop_;
  wxEventLoopActivator activate_{&loop_};
  CMainFrame* frame_ = nullptr;
  std::string work_, opened_, archive_, oldPath_;
};

}  // namespace

// Keys are bound only to commands the window has: each names an item of its menus.
TEST_F(FrameCommands, EveryKeyNamesACommandOfTheMenus) {
  for (const Accelerator& a : ExplorerAccelerators())
    EXPECT_NE(frame_->GetMenuBar()->FindItem(WindowCommandId(a.command)), nullptr)
        << AcceleratorText(a) << " names command " << a.command << ", which the window lacks";
}

TEST_F(FrameCommands, EachItemIsEnabledWhenItCanRunAndDoesWhatItSays) {
  UserScript user;
  std::vector<std::string> seen;  // the windows the commands opened, in order
  auto note = [&](const char* name) { return [&seen, name](wxDialog& d) { seen.push_back(name); d.EndModal(wxID_CANCEL); }; };
  user.Always<wxFileDialog>(note("file dialog"));
  user.Always<CXTAddFilesDialog>(note("extended add"));
  user.Always<CAddFilesSimpleDlg>(note("basic add"));
  user.Always<CUnZipToPropertyPg>(note("extract to"));
  user.Always<CStartSelectionDlg>(note("start-up choice"));
  user.Always<CPromptForViewFileDlg>(note("view prompt"));
  user.Always<CMyResizePropSheet>([&](wxDialog& sheet) {
    seen.push_back(sheet.GetTitle().EndsWith(" Settings") ? "settings" : "information");
    sheet.EndModal(wxID_CANCEL);
  });
  user.Always<CAboutBoxGenericModule>(note("about"));
  user.Always<CMySystemInfoDlg>(note("system information"));
  user.Always<wxMessageDialog>([&](wxDialog& box) {
    seen.push_back("question");
    user::AnswerNative(box, -9);  // No
  });
  user.Always<CWarnMessageBoxOnOff>([&](wxDialog& box) {
    seen.push_back("warning");
    user::Click(&box, wxID_YES);
  });
  std::set<int> tried;  // every command this table ran or checked
  auto run = [&](int command) {
    tried.insert(WindowCommandId(command));
    seen.clear();
    user::Command(frame_, WindowCommandId(command));
    user::Settle();
    return seen;
  };
  using Seen = std::vector<std::string>;

  // No archive: only what needs none.
  const int archiveCommands[] = {43, 1696, 636, 637, 1697, 639, 640, 1699, 1698, 1700, 1701, 644};
  for (const int command : archiveCommands) EXPECT_FALSE(Enabled(command)) << command;
  for (const int command : {57600, 57601, 57665, 1711, 59548, 59393, 59558, 1747, 57664, 1708, 1694})
    EXPECT_TRUE(Enabled(command)) << command;
  // Quit ends the window and Desktop writes outside the test's folders: checked, not run.
  tried.insert({WindowCommandId(57665), WindowCommandId(640)});
  EXPECT_EQ(run(57664), Seen{"about"});
  EXPECT_EQ(run(1708), Seen{"system information"});
  EXPECT_EQ(run(1694), Seen{"settings"});
  EXPECT_EQ(run(57600), Seen{"file dialog"});
  EXPECT_EQ(run(57601), Seen{"file dialog"});
  EXPECT_EQ(run(1747), Seen{"start-up choice"}) << "Quick Start always asks";

  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  for (const int command : {43, 1696, 636, 637, 1697, 639, 640, 1699, 1701, 644})
    EXPECT_TRUE(Enabled(command)) << command;
  EXPECT_FALSE(Enabled(1698)) << "View needs a selected entry";
  EXPECT_FALSE(Enabled(1700)) << "Delete needs a selected entry";
  // The fast extraction items name where they write.
  frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  const wxString toCurrent = frame_->GetMenuBar()->FindItem(WindowCommandId(639))->GetItemLabelText();
  EXPECT_EQ(toCurrent.utf8_string(), "To " + work_ + "folders/");

  EXPECT_EQ(run(1696), Seen{"basic add"}) << "the basic dialog is the first choice";
  EXPECT_EQ(run(637), Seen{"extended add"});
  EXPECT_FALSE(frame_->GetUseSimpleAdd());
  EXPECT_EQ(run(1696), Seen{"extended add"}) << "Add keeps the chosen dialog";
  EXPECT_EQ(run(636), Seen{"basic add"});
  EXPECT_TRUE(frame_->GetUseSimpleAdd());
  EXPECT_EQ(run(1697), Seen{"extract to"});
  EXPECT_EQ(run(1701), Seen{"information"});

  EXPECT_TRUE(run(1699).empty());
  EXPECT_NE(Status().find("No errors"), std::string::npos) << Status();

  EXPECT_EQ(run(644), Seen{});
  EXPECT_TRUE(fs::exists(work_ + "folders.zip_list.html"));
  EXPECT_NE(Status().find(work_ + "folders.zip_list.html"), std::string::npos) << Status();

  // Fast extraction to the current folder: the archive's, in a folder named after it.
  EXPECT_EQ(run(639), Seen{"warning"});
  EXPECT_TRUE(fs::exists(work_ + "folders/docs/sub/b.txt"));
  EXPECT_NE(Opened().find(work_ + "folders/"), std::string::npos) << Opened();

  CBrontalExplorerListView* list = frame_->GetListView();
  EXPECT_TRUE(run(1705).empty());
  EXPECT_EQ(list->SelectedRows().size(), 2u) << "docs and empty.txt";
  EXPECT_TRUE(Enabled(1700));
  EXPECT_TRUE(Enabled(1698));
  EXPECT_EQ(run(1698), Seen{"view prompt"}) << "the viewer is asked for first";
  EXPECT_EQ(run(1700), Seen{"question"}) << "Delete asks first; No keeps the entries";
  EXPECT_EQ(list->listing().allEntries().size(), 5u);
  EXPECT_TRUE(run(1706).empty());
  EXPECT_TRUE(list->SelectedRows().empty());

  const bool treeShown = frame_->IsTreePaneShown();
  run(1711);
  EXPECT_NE(frame_->IsTreePaneShown(), treeShown);
  run(1711);
  EXPECT_EQ(frame_->IsTreePaneShown(), treeShown);
  const bool flat = list->IsFlatView();
  run(59558);
  EXPECT_NE(list->IsFlatView(), flat);
  run(59558);
  const bool bar = frame_->IsToolBarShown();
  run(59548);
  EXPECT_NE(frame_->IsToolBarShown(), bar);
  run(59548);
  const bool statusBar = frame_->GetStatusBar()->IsShown();
  run(59393);
  EXPECT_NE(frame_->GetStatusBar()->IsShown(), statusBar);
  run(59393);

  EXPECT_TRUE(run(43).empty());
  EXPECT_FALSE(frame_->IsArchiveLoaded());
  EXPECT_FALSE(Enabled(1697));
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();

  // Every menu item is in this table (the column items, run by the column tests,
  // and the recent archives, run by the end-to-end test, aside).
  std::set<int> menuIds;
  for (size_t i = 0; i < frame_->GetMenuBar()->GetMenuCount(); ++i)
    for (wxMenuItem* item : MenuItems(frame_->GetMenuBar()->GetMenu(i))) {
      menuIds.insert(item->GetId());
      const int id = item->GetId();
      const bool column = id >= 396 && id <= 632;
      const bool recent = id >= wxID_FILE1 && id <= wxID_FILE9;
      if (!column && !recent)
        EXPECT_TRUE(tried.count(id)) << "menu item " << item->GetItemLabelText().utf8_string() << " (" << id
                                     << ") is not in the table";
    }
  // Every toolbar button is a command of the menus (and so of this table).
  wxAuiToolBar* toolbar = nullptr;
  for (wxWindow* child : frame_->GetChildren())
    if (auto* bar = dynamic_cast<wxAuiToolBar*>(child)) toolbar = bar;
  ASSERT_NE(toolbar, nullptr);
  for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
    const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i));
    if (tool->GetKind() == wxITEM_SEPARATOR) continue;
    EXPECT_TRUE(menuIds.count(tool->GetId())) << tool->GetLabel().utf8_string();
  }
}

TEST_F(FrameCommands, StartUpChoiceAsStoredAndNewArchiveCarriedOut) {
  UserScript user;
  std::vector<std::string> seen;
  user.Always<wxFileDialog>([&](wxFileDialog& d) {
    seen.push_back("new-archive dialog: " + d.GetMessage().utf8_string());
    d.EndModal(wxID_CANCEL);
  });
  user.Always<CStartSelectionDlg>([&](CStartSelectionDlg& dialog) {
    seen.push_back("start-up choice");
    user::Choose(user::Find<wxRadioButton>(&dialog, 1059));  // "&Create New ZIP"
    user::Click(&dialog, wxID_OK);
  });
  // A fresh profile applies "take no action" at once, without the dialog.
  frame_->RunStartSelection(false);
  user::Settle();
  EXPECT_TRUE(seen.empty());
  // Once the user unticked "Always start making this selection", it asks; 16 names a new archive.
  settings_.SetStartUpCheckShowDlg(0);
  frame_->RunStartSelection(false);
  user::Settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"start-up choice", "new-archive dialog: Create New ZIP File"}));
  EXPECT_EQ(settings_.GetStartUpMode(), 16);
  EXPECT_TRUE(user.unexpected().empty());
}

TEST_F(FrameCommands, AWrongPasswordIsSaidSoAndAFailureNamesItsEntryWithOneOk) {
  UserScript user;
  std::vector<bool> saidWrong;
  user.Always<CQuillonPasswrdCallback>([&](CQuillonPasswrdCallback& question) {
    saidWrong.push_back(question.SaysLastWasWrong());
    user::Type(user::Find<wxTextCtrl>(&question, 669), "guess");
    user::Click(&question, wxID_OK);
  });
  std::string message;
  bool noButtonShown = true;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    message = box.GetMessageText().utf8_string();
    noButtonShown = user::Find<wxButton>(&box, wxID_NO)->IsShown();
    user::Click(&box, wxID_YES);
  });
  // Two password questions in one operation: the second says the first was refused.
  CBrontalExplorerListView* list = frame_->GetListView();
  list->BeginOperationProgress();
  for (int i = 0; i < 2; ++i) {
    std::string password, shown;
    int reply = 0;
    CBrontalExplorerListView::ExplorerHostCallback(EHC_ITEM_STATUS, "docs/sub/b.txt", 10, nullptr, nullptr,
                                                   0, 0, nullptr, nullptr, &reply);
    CBrontalExplorerListView::ExplorerHostCallback(EHC_QUERY_PASSWORD, nullptr, 0, nullptr, nullptr, 0, 0,
                                                   &password, &shown, &reply);
  }
  list->EndOperationProgress();
  EXPECT_EQ(saidWrong, (std::vector<bool>{false, true}));

  // The failure's box: the table's text, the entry on a line below, and only OK.
  CExplorerOperationHost host(frame_, {}, {}, {}, {}, [] { return CBrontalExplorerListView::LastItemName(); });
  host.ShowResultError("ExtractionError", 11);
  EXPECT_NE(message.find("The Following Error has been reported: "), std::string::npos) << message;
  EXPECT_NE(message.find("\ndocs/sub/b.txt"), std::string::npos) << message;
  EXPECT_FALSE(noButtonShown) << "a notice asks nothing";
}
