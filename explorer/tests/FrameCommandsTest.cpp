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
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "Accelerators.h"
#include "AboutBoxGenericModule.h"
#include "AddFilesSimpleDlg.h"
#include "ArchiveOperations.h"
#include "BrontalArchiveTreeView.h"
#include "BrontalExplorerListView.h"
#include "ExplorerSettings.h"
#include "DynamicHelpPane.h"
#include "ExplorerStrings.h"
#include "TemporaryFolders.h"
#include "PathTexts.h"
#include "ScrollingTipInfoPane.h"
#include "Shell.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "HelpCoverage.h"
#include "MainFrame.h"
#include "MyResizePropSheet.h"
#include "MySystemInfoDlg.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "QuillonPasswrdCallback.h"
#include "MyHistoryComboBoxExtended.h"
#include "PromptForViewFileDlg.h"
#include "QuillonAskUsrCallback.h"
#include "WholeFile.h"
#include "WxText.h"
#include "StartSelectionDlg.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WxMessageBox.h"
#include "MessageBox.h"
#include "XTAddFilesDialog.h"
#include "TestPaths.h"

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

class FrameCommands : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    // The desktop's opener: records what it is asked to open.
    opened_ = work_ + "opened.txt";
    fs::create_directories(work_ + "bin");
    std::ofstream(work_ + "bin/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened_ << "'\n";
    fs::permissions(work_ + "bin/xdg-open", fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (work_ + "bin:" + oldPath_).c_str(), 1);
    // The desktop's file-type lists of a user of our own.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      oldXdg_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
    fs::create_directories(work_ + "config");
    setenv("XDG_CONFIG_HOME", (work_ + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work_ + "data").c_str(), 1);

    archive_ = work_ + "folders.zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
    OpenFrame();
  }
  void TearDown() override {
    CloseFrame();
    setenv("PATH", oldPath_.c_str(), 1);
    for (const auto& [name, value] : oldXdg_) setenv(name.c_str(), value.c_str(), 1);
  }

  // As the menus and toolbars ask before they show a command.
  bool Enabled(int command) {
    wxUpdateUIEvent event(WindowCommandId(command));
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
    return !event.GetSetEnabled() || event.GetEnabled();
  }
  bool Checked(int command) {
    wxUpdateUIEvent event(WindowCommandId(command));
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
    return event.GetSetChecked() && event.GetChecked();
  }
  std::string StatusBarText() const { return frame_->GetStatusBar()->GetStatusText(1).utf8_string(); }
  // What the desktop's opener was asked to open (it runs apart: given a moment).
  std::string Opened() const {
    for (int i = 0; i < 50 && !fs::exists(opened_); ++i) wxMilliSleep(10);
    wxMilliSleep(20);
    return WholeFile(opened_);
  }

  CTempFileList temps_;
  std::string work_, opened_, archive_, oldPath_;
  std::vector<std::pair<std::string, std::string>> oldXdg_;
};

}  // namespace

// Keys are bound only to commands the window has: each names an item of its menus.
TEST_F(FrameCommands, EveryKeyNamesACommandOfTheMenus) {
  // The menus of the menu bar and of the toolbar buttons' arrows.
  std::vector<std::unique_ptr<wxMenu>> dropDowns;
  for (const int button : {1696, 1697, 1703}) dropDowns.emplace_back(frame_->CreateDropDownMenu(button));
  for (const Accelerator& a : ExplorerAccelerators()) {
    bool found = frame_->GetMenuBar()->FindItem(WindowCommandId(a.command)) != nullptr;
    for (const auto& menu : dropDowns) found = found || menu->FindItem(WindowCommandId(a.command)) != nullptr;
    EXPECT_TRUE(found) << AcceleratorText(a) << " names command " << a.command << ", which the window lacks";
  }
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
  // The toolkit's own dialogs (the tip of the day), by their title.
  user.Always<wxDialog>([&](wxDialog& box) {
    seen.push_back("dialog: " + box.GetTitle().utf8_string());
    box.EndModal(wxID_CANCEL);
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
  const int archiveCommands[] = {43, 1696, 636, 637, 1697, 639, 640, 1699, 1698, 1700, 1701, 644,
                                 558, 559, 560, 561, 562};
  for (const int command : archiveCommands) EXPECT_FALSE(Enabled(command)) << command;
  for (const int command : {57600, 57601, 57665, 1711, 59548, 59549, 59560, 59561, 627, 59393, 59558, 1747, 57664, 1708,
                            606, 347, 350, 590, 375, 1713, 1748, 1418, 1690, 1691, 1695, 1694})
    EXPECT_TRUE(Enabled(command)) << command;
  // Quit ends the window and Desktop writes outside the test's folders: checked, not
  // run. Fixing the associations is run by its own test.
  tried.insert(WindowCommandId(666));
  for (const int companion : {586, 587, 588, 624, 1693, 1702}) tried.insert(companion);
  tried.insert({WindowCommandId(57665), WindowCommandId(640)});
  // The archive file commands and the favourites have a test of their own.
  for (const int command : {558, 559, 560, 561, 562, 1692}) tried.insert(command);
  EXPECT_TRUE(Enabled(1692));
  EXPECT_EQ(run(57664), Seen{"about"});
  EXPECT_EQ(run(1708), Seen{"system information"});
  EXPECT_EQ(run(1694), Seen{"settings"});
  EXPECT_EQ(run(57600), Seen{"file dialog"});
  EXPECT_EQ(run(57601), Seen{"file dialog"});
  EXPECT_EQ(run(1747), Seen{"start-up choice"}) << "Quick Start always asks";
  EXPECT_EQ(run(1690), Seen{"file dialog"}) << "the toolbar's New ZIP";
  EXPECT_EQ(run(1691), Seen{"file dialog"}) << "the toolbar's Open ZIP";

  // The help commands open their topics in the help viewer; the maker's web
  // pages are not offered, as the product has no web site.
  {
    help_coverage::TopicRecorder help;
    const std::pair<int, std::string> topics[] = {
        {1713, "index.html"}, {1695, "index.html"}, {1748, "tutorials and_more.html"},
        {1418, "brontal ostrel.html"}};
    for (const auto& [command, topic] : topics) {
      EXPECT_TRUE(run(command).empty()) << command;
      EXPECT_EQ(help.Take(), topic) << command;
      EXPECT_FALSE(help_coverage::PageSource(topic).empty()) << topic;
    }
  }
  for (const int webPage : {646, 647, 648, 1710})
    EXPECT_EQ(frame_->GetMenuBar()->FindItem(WindowCommandId(webPage)), nullptr) << webPage;
  EXPECT_FALSE(fs::exists(opened_)) << "nothing went to the browser";

  // The help pane loads its index once, when first shown.
  EXPECT_FALSE(frame_->IsPaneShown((wxWindow*)frame_->GetHelpPane()));
  EXPECT_TRUE(run(59560).empty());
  EXPECT_TRUE(frame_->IsPaneShown((wxWindow*)frame_->GetHelpPane()));
  EXPECT_TRUE(Checked(59560));
  wxHtmlWindow* helpPage = frame_->GetHelpPane()->page();
  EXPECT_EQ(helpPage->GetOpenedPageTitle(), "Brontal Explorer Help");
  helpPage->OnLinkClicked(wxHtmlLinkInfo("faq.html"));
  run(59560);
  EXPECT_FALSE(frame_->IsPaneShown((wxWindow*)frame_->GetHelpPane()));
  run(59560);
  EXPECT_EQ(helpPage->GetOpenedPageTitle(), "Frequently asked questions") << "the index is loaded once";
  run(59560);
  EXPECT_TRUE(run(59561).empty());
  EXPECT_TRUE(frame_->IsPaneShown((wxWindow*)frame_->GetTipsPane()));
  EXPECT_TRUE(Checked(59561));
  run(59561);
  EXPECT_FALSE(frame_->IsPaneShown((wxWindow*)frame_->GetTipsPane()));
  // The tip of the day; without a tips file beside the program the user's own is made.
  EXPECT_EQ(run(627), Seen{"dialog: Tip of the Day"});
  EXPECT_TRUE(fs::exists(work_ + "data/brontal/BrontalExplorerTipsAndHintsFile.txt"));

  EXPECT_FALSE(frame_->IsAlwaysOnTop());
  run(606);
  EXPECT_TRUE(frame_->IsAlwaysOnTop());
  EXPECT_TRUE(frame_->HasFlag(wxSTAY_ON_TOP));
  EXPECT_TRUE(Checked(606));
  run(606);
  EXPECT_FALSE(frame_->HasFlag(wxSTAY_ON_TOP));
  const int saveOnExit = settings_.GetSaveSettingsOnExit();
  run(375);
  EXPECT_NE(settings_.GetSaveSettingsOnExit(), saveOnExit);
  EXPECT_EQ(Checked(375), settings_.GetSaveSettingsOnExit() != 0);
  run(375);
  const bool operationsBar = frame_->IsBarShown("operationsToolbar");
  run(59549);
  EXPECT_NE(frame_->IsBarShown("operationsToolbar"), operationsBar);
  run(59549);

  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  for (const int command : {43, 1696, 636, 637, 1697, 639, 640, 1699, 1701, 644, 558, 559, 560, 561, 562})
    EXPECT_TRUE(Enabled(command)) << command;
  EXPECT_FALSE(Enabled(1698)) << "View needs a selected entry";
  EXPECT_FALSE(Enabled(1700)) << "Delete needs a selected entry";
  // The fast extraction items of the UnZIP button's menu name where they write.
  std::unique_ptr<wxMenu> extractMenu(frame_->CreateDropDownMenu(1697));
  extractMenu->UpdateUI(frame_);
  const wxString toCurrent = extractMenu->FindItem(639)->GetItemLabelText();
  EXPECT_EQ(toCurrent.utf8_string(), "To " + work_ + "folders/");

  // The history button's menu offers the archive just opened.
  std::unique_ptr<wxMenu> history(frame_->CreateDropDownMenu(1703));
  tried.insert(1703);
  ASSERT_GE(history->GetMenuItemCount(), 1u);
  EXPECT_NE(history->FindItemByPosition(0)->GetItemLabelText().Find("folders.zip"), wxNOT_FOUND);

  EXPECT_EQ(run(1696), Seen{"basic add"}) << "the basic dialog is the first choice";
  EXPECT_EQ(run(637), Seen{"extended add"});
  EXPECT_FALSE(frame_->GetUseSimpleAdd());
  EXPECT_EQ(run(1696), Seen{"extended add"}) << "Add keeps the chosen dialog";
  EXPECT_EQ(run(636), Seen{"basic add"});
  EXPECT_TRUE(frame_->GetUseSimpleAdd());
  EXPECT_EQ(run(1697), Seen{"extract to"});
  EXPECT_EQ(run(1701), Seen{"information"});

  EXPECT_EQ(run(1699), Seen{"question"}) << "a good test says so in a message box";
  EXPECT_NE(StatusBarText().find("No errors"), std::string::npos) << StatusBarText();

  EXPECT_EQ(run(644), Seen{});
  EXPECT_TRUE(fs::exists(work_ + "folders.zip_list.html"));
  EXPECT_NE(StatusBarText().find(work_ + "folders.zip_list.html"), std::string::npos) << StatusBarText();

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
  EXPECT_EQ(list->listing().entries().size(), 5u);
  EXPECT_TRUE(run(1706).empty());
  EXPECT_TRUE(list->SelectedRows().empty());

  // The tree pane and the list modes: basic is the flat list alone, explorer the
  // folder view beside the tree at its former width.
  ASSERT_TRUE(frame_->IsTreePaneShown());
  const int treeWidth = frame_->GetTreeView()->GetSize().x;
  run(1711);
  EXPECT_FALSE(frame_->IsTreePaneShown());
  EXPECT_TRUE(list->IsFlatView());
  EXPECT_EQ(StatusBarText(), "User Mode Interface switched to Basic List Mode!");
  EXPECT_TRUE(Checked(347));
  run(1711);
  EXPECT_TRUE(frame_->IsTreePaneShown());
  EXPECT_FALSE(list->IsFlatView());
  EXPECT_NEAR(frame_->GetTreeView()->GetSize().x, treeWidth, 2);
  EXPECT_EQ(StatusBarText(), "User Mode Interface switched to File Manager Mode!");
  EXPECT_TRUE(Checked(350));
  run(347);
  EXPECT_FALSE(frame_->IsTreePaneShown());
  run(350);
  EXPECT_TRUE(frame_->IsTreePaneShown());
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
      if (!column && !recent) {
        EXPECT_TRUE(tried.count(id)) << "menu item " << item->GetItemLabelText().utf8_string() << " (" << id
                                     << ") is not in the table";
      }
    }
  // Every button of both toolbars is a command of the menus or of this table.
  int toolbars = 0;
  for (wxWindow* child : frame_->GetChildren()) {
    auto* toolbar = dynamic_cast<wxAuiToolBar*>(child);
    if (toolbar == nullptr) continue;
    ++toolbars;
    for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
      const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i));
      if (tool->GetKind() == wxITEM_SEPARATOR) continue;
      EXPECT_TRUE(menuIds.count(tool->GetId()) || tried.count(tool->GetId())) << tool->GetLabel().utf8_string();
    }
  }
  EXPECT_EQ(toolbars, 2);
}

// Reset to defaults asks first; the window's layout values are then not written
// at close. Without a reset they are written and read back at the next start.
TEST_F(FrameCommands, LayoutValuesRoundTripAndAResetWritesNone) {
  CloseFrame();
  profile_.WriteInt("Settings", "bWindowAlwaysOnTop", 1);
  profile_.WriteInt("Settings", "bXPMode", 1);
  profile_.WriteInt("Settings", "AppStartUpMode", 3);
  profile_.WriteInt("Settings", "ViewStyle", 59410);
  profile_.WriteInt("Settings", "useSimpleAdd", 0);
  profile_.WriteInt("Settings", "bArcTrePnl", 0);
  OpenFrame();
  EXPECT_TRUE(frame_->IsAlwaysOnTop());
  EXPECT_TRUE(frame_->HasFlag(wxSTAY_ON_TOP));
  EXPECT_FALSE(frame_->GetUseSimpleAdd());
  EXPECT_FALSE(frame_->IsTreePaneShown());
  CloseFrame();
  EXPECT_EQ(profile_.ReadInt("Settings", "bXPMode", -1), 1) << "kept though GTK has one look";
  EXPECT_EQ(profile_.ReadInt("Settings", "AppStartUpMode", -1), 3);
  EXPECT_EQ(profile_.ReadInt("Settings", "ViewStyle", -1), 59410);
  EXPECT_EQ(profile_.ReadInt("Settings", "bArcTrePnl", -1), 0);
  EXPECT_EQ(profile_.ReadInt("Settings", "bWindowAlwaysOnTop", -1), 1);
  EXPECT_EQ(profile_.ReadInt("Settings", "ARCSpltCxId", -1), 100);

  profile_ = MemoryProfileStore();
  OpenFrame();
  UserScript user;
  int asked = 0;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    ++asked;
    user::Click(&box, asked == 1 ? wxID_NO : wxID_YES);
  });
  user::Command(frame_, 590);
  user::Settle();
  EXPECT_FALSE(frame_->WasSettingsReset()) << "No keeps the settings";
  user::Command(frame_, 590);
  user::Settle();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(frame_->WasSettingsReset());
  EXPECT_EQ(StatusBarText(), "User settings successfully reset! Some settings will only be available after restarting Brontal Explorer 2.5...");
  CloseFrame();
  for (const char* name : {"bArcTrePnl", "ARCSpltCxId", "useSimpleAdd", "ViewStyle", "bWindowAlwaysOnTop",
                           "bZipFormToolbar", "bQUCKLftPnl", "bXPMode", "AppStartUpMode"})
    EXPECT_FALSE(profile_.ReadInt("Settings", name)) << name << " written after a reset";
  EXPECT_FALSE(profile_.ReadString("Settings", "BrontalExplorerBarStates"));
}

// Shortly after the start the explorer asks to take back its archive types when
// another program has them; Help > Fix ZIP Associations takes them, and the next
// start asks nothing.
// The help and tips panes are made when first shown; two left open are made
// with the window at the next start, the help pane showing its index.
// At a first start the tree takes a share of the window's width, not a narrow
// strip; a width the user left is kept.
TEST_F(FrameCommands, TreePaneTakesAShareOfTheWindowAtAFirstStart) {
  CloseFrame();
  for (const int stored : {0, 240}) {
    profile_ = MemoryProfileStore();
    if (stored != 0) profile_.WriteInt("Settings", "ARCSpltCxId", stored);
    CreateFrame();
    frame_->RestoreWindowPlacement();
    user::Settle();
    ASSERT_TRUE(frame_->IsTreePaneShown());
    const int tree = frame_->ToDIP(frame_->GetTreeView()->GetSize().x);
    const int window = frame_->ToDIP(frame_->GetClientSize().x);
    if (stored == 0) {
      EXPECT_GE(tree, 150) << "of " << window;
      EXPECT_GE(tree * 4, window) << "a quarter of the window at least: " << tree << " of " << window;
      EXPECT_LE(tree * 5, window * 2) << tree << " of " << window;
    } else {
      EXPECT_NEAR(tree, stored, 8);
    }
    CloseFrame();
  }
}

// The tip of the day's dialog has no "More..." link: the pane's welcome, which
// names it, is not among its tips.
TEST_F(FrameCommands, TheTipOfTheDayNamesNoLinkItDoesNotHave) {
  const size_t tips = CScrollingTipInfoDockingView::Tips().size();
  ASSERT_GE(tips, 2u);
  std::vector<std::string> shown;
  UserScript user;
  user.Then<wxDialog>([&](wxDialog& dialog) {
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : dialog.GetChildren())
      if (auto* control = dynamic_cast<wxTextCtrl*>(child)) text = control;
    ASSERT_NE(text, nullptr);
    shown.push_back(text->GetValue().utf8_string());
    dialog.EndModal(wxID_CLOSE);
  });
  profile_.WriteInt("Tip", "Index", 0);
  user::Command(frame_, WindowCommandId(627));
  user::Settle();
  EXPECT_TRUE(user.done());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].find("More..."), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0], CScrollingTipInfoDockingView::Tips()[1]);
}

TEST_F(FrameCommands, PanesLeftOpenAreBuiltAtTheNextStart) {
  EXPECT_TRUE(frame_->GetTipsPane()->GetChildren().empty()) << "hidden: nothing made";
  user::Command(frame_, WindowCommandId(59560));
  user::Command(frame_, WindowCommandId(59561));
  user::Settle();
  EXPECT_NE(frame_->GetTipsPane()->FindWindow(CScrollingTipInfoDockingView::kPauseId), nullptr);
  CloseFrame();
  OpenFrame();
  EXPECT_TRUE(frame_->IsPaneShown(frame_->GetHelpPane()));
  EXPECT_TRUE(frame_->IsPaneShown(frame_->GetTipsPane()));
  EXPECT_FALSE(frame_->GetHelpPane()->GetChildren().empty());
  EXPECT_NE(frame_->GetTipsPane()->FindWindow(CScrollingTipInfoDockingView::kPauseId), nullptr);
  Wait(100);
  EXPECT_TRUE(frame_->GetHelpPane()->navigated());
}

TEST_F(FrameCommands, FileTypesAreCheckedAtStartAndFixedFromTheHelpMenu) {
  UserScript user;
  int asked = 0;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    ++asked;
    EXPECT_NE(box.GetMessageText().Find("give the archive types back to Brontal Explorer"), wxNOT_FOUND);
    user::Click(&box, wxID_NO);
  });
  profile_.WriteInt("Tip", "StartUp", 0);  // no tip of the day at start
  std::ofstream(work_ + "config/mimeapps.list") << "[Default Applications]\napplication/zip=other.desktop;\n"
                                                   "text/plain=editor.desktop;\n";
  EXPECT_EQ(frame_->CheckFileAssociations(), 1);
  // While an operation runs (an archive opening from the command line) the
  // question waits for its end.
  frame_->SetBusy(true);
  frame_->StartStartUpTimers();
  Wait(300);
  EXPECT_EQ(asked, 0);
  frame_->SetBusy(false);
  Wait(300);
  EXPECT_EQ(asked, 1);

  // The No holds at the next start while the associations stay as they were ...
  frame_->StartStartUpTimers();
  Wait(300);
  EXPECT_EQ(asked, 1) << "a No is remembered";
  // ... and the question comes back once they change again.
  std::ofstream(work_ + "config/mimeapps.list") << "[Default Applications]\napplication/zip=third.desktop;\n"
                                                   "text/plain=editor.desktop;\n";
  frame_->StartStartUpTimers();
  Wait(300);
  EXPECT_EQ(asked, 2) << "asked again after a change";

  EXPECT_TRUE(Enabled(666));
  user::Command(frame_, 666);
  user::Settle();
  EXPECT_EQ(frame_->CheckFileAssociations(), 0);
  EXPECT_EQ(StatusBarText(), "The archive file types now open with Brontal Explorer.");
  EXPECT_EQ(shell::ListedDefaultFor("application/zip"), "BrontalExplorerFileType.desktop");
  EXPECT_EQ(shell::ReadKeyFileValue(work_ + "config/mimeapps.list", "Default Applications", "text/plain"),
            "editor.desktop;");
  const std::string entry = work_ + "data/applications/BrontalExplorerFileType.desktop";
  EXPECT_EQ(shell::ReadDesktopEntryValue(entry, "Name"), "Open with Brontal Explorer");
  EXPECT_EQ(shell::ParseExecValue(shell::ReadDesktopEntryValue(entry, "Exec")).front(),
            path_text::GetModulePath());
  frame_->StartStartUpTimers();
  Wait(300);
  EXPECT_EQ(asked, 2) << "the types are the explorer's: no question";

  // A list that cannot be written is said, not dropped.
  int errors = 0;
  user.Always<wxMessageDialog>([&](wxDialog& box) {
    ++errors;
    user::AnswerNative(box, -5);  // OK
  });
  setenv("XDG_CONFIG_HOME", (work_ + "config/mimeapps.list").c_str(), 1);
  user::Command(frame_, 666);
  user::Settle();
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(user.unexpected().empty());
}

// The start-up "Yes" writes a type list kept as a link through the link: its id
// goes first, the user's other ids for the type and the file's mode stay.
TEST_F(FrameCommands, StartUpYesKeepsALinkedTypeListsLinkIdsAndMode) {
  UserScript user;
  user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_YES); });
  profile_.WriteInt("Tip", "StartUp", 0);  // no tip of the day at start
  const std::string real = work_ + "dotfiles-mimeapps.list";
  std::ofstream(real) << "[Default Applications]\napplication/zip=brontal.desktop;xarchiver.desktop;\n";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  const std::string list = work_ + "config/mimeapps.list";
  fs::remove(list);
  fs::create_symlink(real, list);
  frame_->StartStartUpTimers();
  for (int i = 0; i < 100 && !user.done(); ++i) Wait(100);
  ASSERT_TRUE(user.done());
  EXPECT_TRUE(fs::is_symlink(list));
  EXPECT_EQ(shell::ReadKeyFileValue(real, "Default Applications", "application/zip"),
            "BrontalExplorerFileType.desktop;brontal.desktop;xarchiver.desktop;");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(frame_->CheckFileAssociations(), 0);
  EXPECT_TRUE(user.unexpected().empty());
}

// The start's question compares with what was claimed: the installer's entry
// names fewer types than the explorer knows, and this desktop's own list (which
// comes first) named another program until Fix ZIP Associations ran.
TEST_F(FrameCommands, AfterTheInstallerOrAFixTheStartAsksNothing) {
  UserScript user;
  int asked = 0;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    ++asked;
    user::Click(&box, wxID_NO);
  });
  profile_.WriteInt("Tip", "StartUp", 0);
  // As the installer leaves it: its entry and its defaults, nothing else.
  fs::create_directories(work_ + "data/applications");
  std::ofstream(work_ + "data/applications/BrontalExplorerFileType.desktop")
      << "[Desktop Entry]\nType=Application\nName=Open with Brontal Explorer\nExec=BrontalExplorer %f\n"
         "MimeType=application/zip;application/x-lha;\n";
  std::ofstream(work_ + "config/mimeapps.list")
      << "[Default Applications]\napplication/zip=BrontalExplorerFileType.desktop;\n"
         "application/x-lha=BrontalExplorerFileType.desktop;\n";
  frame_->StartStartUpTimers();
  Wait(300);
  EXPECT_EQ(asked, 0) << "the installer's types are the explorer's";

  // This desktop's list names another program: asked, then fixed where it counts.
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string oldDesktop = desktop ? desktop : "";
  setenv("XDG_CURRENT_DESKTOP", "Test:Other", 1);
  std::ofstream(work_ + "config/test-mimeapps.list") << "[Default Applications]\napplication/zip=other.desktop;\n"
                                                        "text/plain=editor.desktop;\n";
  frame_->StartStartUpTimers();
  Wait(300);
  EXPECT_EQ(asked, 1);
  user::Command(frame_, 666);
  user::Settle();
  frame_->StartStartUpTimers();
  Wait(300);
  EXPECT_EQ(asked, 1) << "after the fix the next start asks nothing";
  EXPECT_EQ(shell::ListedDefaultFor("application/zip"), "BrontalExplorerFileType.desktop");
  EXPECT_EQ(shell::ReadKeyFileValue(work_ + "config/test-mimeapps.list", "Default Applications", "text/plain"),
            "editor.desktop;");
  if (desktop) setenv("XDG_CURRENT_DESKTOP", oldDesktop.c_str(), 1); else unsetenv("XDG_CURRENT_DESKTOP");
  EXPECT_TRUE(user.unexpected().empty());
}

// The wizard and the search program start from beside the explorer with their
// arguments apart: the archive's path is one argument, whatever it holds.
TEST_F(FrameCommands, CompanionProgramsGetTheirArgumentsApart) {
  const std::string record = work_ + "companion.txt";
  const std::vector<std::string> programs{path_text::GetFileBesideModule("BrontalExplorerWizard"),
                                          path_text::GetFileBesideModule("BrontalSearchZips")};
  for (const std::string& program : programs) {
    std::ofstream(program) << "#!/bin/sh\n{ echo \"$(basename \"$0\")\"; for a; do echo \"$a\"; done; } > '"
                           << record << ".tmp' && mv '" << record << ".tmp' '" << record << "'\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  auto started = [&](int command) {
    fs::remove(record);
    user::Command(frame_, command);
    std::vector<std::string> lines;
    for (int i = 0; i < 200 && !fs::exists(record); ++i) wxMilliSleep(10);
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  using Lines = std::vector<std::string>;
  const std::string wizardFound = "Brontal Explorer 2.5 Wizard found! Executing...";
  EXPECT_EQ(started(586), (Lines{"BrontalExplorerWizard", "-new"}));
  EXPECT_EQ(StatusBarText(), wizardFound);
  EXPECT_EQ(started(588), (Lines{"BrontalExplorerWizard", "-update"})) << "no archive: no path";
  EXPECT_EQ(started(587), (Lines{"BrontalExplorerWizard", "-extract"}));
  EXPECT_EQ(started(1693), (Lines{"BrontalExplorerWizard"}));
  EXPECT_EQ(started(624), (Lines{"BrontalSearchZips"}));
  EXPECT_EQ(StatusBarText(), "Brontal Explorer 2.5 Search ZIP Files Tool found! Executing...");
  EXPECT_EQ(started(1702), (Lines{"BrontalSearchZips"}));

  const std::string odd = work_ + "-my archive; $(x).zip";
  fs::copy_file(archive_, odd);
  ASSERT_EQ(frame_->OpenArchive(odd, ""), 0);
  EXPECT_EQ(started(588), (Lines{"BrontalExplorerWizard", "-update", odd}));
  EXPECT_EQ(started(587), (Lines{"BrontalExplorerWizard", "-extract", odd}));
  EXPECT_EQ(started(586), (Lines{"BrontalExplorerWizard", "-new"}));

  // A missing program is said, in a box and on the status line.
  for (const std::string& program : programs) fs::remove(program);
  UserScript user;
  int boxes = 0;
  user.Always<wxMessageDialog>([&](wxDialog& box) {
    ++boxes;
    user::AnswerNative(box, -5);  // OK
  });
  user::Command(frame_, WindowCommandId(586));
  user::Settle();
  EXPECT_EQ(StatusBarText(), "Brontal Explorer 2.5 Wizard not found! Aborting...");
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(user.unexpected().empty());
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
    CBrontalExplorerListView::ExplorerHostCallback(EHC_ITEM_FAILED, "docs/sub/b.txt", 39, nullptr, nullptr,
                                                   0, 0, nullptr, nullptr, &reply);
    CBrontalExplorerListView::ExplorerHostCallback(EHC_QUERY_PASSWORD, nullptr, 0, nullptr, nullptr, 0, 0,
                                                   &password, &shown, &reply);
  }
  list->EndOperationProgress();
  EXPECT_EQ(saidWrong, (std::vector<bool>{false, true}));

  // The failure's box: the table's text, the failed entries on a line below, and only OK.
  CExplorerOperationHost host(frame_, {}, {}, {}, {},
                              [](int type) { return CBrontalExplorerListView::FailedItems().Describe(type); });
  host.ShowResultError("ExtractionError", 39, ARCHIVE_ZIP, {});
  EXPECT_NE(message.find("The Following Error has been reported: "), std::string::npos) << message;
  EXPECT_NE(message.find("\n2 entries failed; the first: 'docs/sub/b.txt': Bad CRC"), std::string::npos) << message;
  EXPECT_FALSE(noButtonShown) << "a notice asks nothing";
}

// The status line tells what runs now: while an extraction works it names the
// folder chosen in the dialog, not the texts of the dialog's preparation.
TEST_F(FrameCommands, DuringAnExtractionTheStatusNamesTheChosenFolder) {
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  const std::string remembered = work_ + "remembered/";
  settings_.SetDefaultFolder(1, 1, &remembered);
  const std::string chosen = work_ + "chosen/";
  fs::create_directories(chosen);
  std::ofstream(chosen + "empty.txt") << "already here";  // asks mid-way
  UserScript user;
  user.Then<CUnZipToPropertyPg>([&](CUnZipToPropertyPg& dialog) {
    user::Find<CMyHistoryComboBoxExtended>(&dialog, CUnZipToPropertyPg::kPathCombo)->SetValue(ToWx(chosen));
    user::Choose(user::Find<wxRadioButton>(&dialog, CUnZipToPropertyPg::kAllRadio));
    user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kOpenFolderCheck), false);
    user::Click(&dialog, wxID_OK);
  });
  std::string during;
  user.Then<CQuillonAskUsrCallback>([&](CQuillonAskUsrCallback& question) {
    during = StatusBarText();
    question.EndModal(wxID_CANCEL);
  });
  user::Command(frame_, WindowCommandId(1697));
  user::Settle();
  EXPECT_TRUE(user.done());
  EXPECT_EQ(during, "Please wait, extracting to '" + chosen + "'...");
  EXPECT_EQ(StatusBarText(), "User Has Canceled Current Operation!");
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
}
