// The settings sheet as a user works it: opened from the Options menu, its
// key or the status bar's password icon, pages changed through their
// controls, then OK or Cancel; values are read back from the hive.
#include <filesystem>
#include <fstream>
#include <optional>

#include <wx/bookctrl.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include "Accelerators.h"
#include "CompressionOptionsPage.h"
#include "DirectoriesSettingsPage.h"
#include "MyHistoryComboBox.h"
#include "BrontalExplorerListView.h"
#include "ListColumns.h"
#include "PathTexts.h"
#include "TreeViewAppearance.h"
#include "ViewSettingsPage.h"
#include "GeneralSettingsPage.h"
#include "ShellIntegrationPanel.h"
#include "StartUpSettingsPage.h"
#include "ExplorerFrameTest.h"
#include "FileTypeRegistration.h"
#include "Shell.h"
#include "GuiTestMain.h"
#include "MultiVolumeSettingsPage.h"
#include "MyResizePropSheet.h"
#include "TemporaryHive.h"
#include "UserDrivenWindow.h"
#include "WholeFile.h"

namespace {

namespace fs = std::filesystem;

// Command id of the settings sheet, sent to the frame as a menu choice would send it; its
// accelerator is checked below to read Ctrl+F6.
constexpr int kSettingsCommand = 1694;

// Each test runs against its own hive: hive_ is built before SetUp, so settings_.Load reads it,
// and message boxes are caught into boxes_ before the frame opens, so tests can count and read
// them.
class SettingsSheet : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    settings_.Load();
    CatchMessageBoxes();
    OpenFrame();
  }

  // What the hive holds now.
  static CProgramSettings Stored() {
    // A fresh object loaded from the hive shows what OK saved, separately from settings_, which
    // holds the in-memory record.
    CProgramSettings stored;
    stored.Load();
    return stored;
  }
  // Joins the bytes of every regular file under the hive folder, so a test can search all stored
  // data for a string.
  std::string HiveBytes() const {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(hive_.folder()))
      if (entry.is_regular_file()) all += WholeFile(entry.path());
    return all;
  }

  TemporaryHive hive_;
};

// An environment variable set for one test, then put back.
class ScopedEnv {
 public:
  // old_ stays empty when the variable was unset, so the destructor unsets it rather than setting
  // an empty value; the name is kept as a pointer and must outlive the object.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The dialog must be the CMyResizePropSheet passed to a Then<CMyResizePropSheet> handler; the
// static_cast does not check.
wxBookCtrlBase* Book(wxDialog& sheet) { return static_cast<CMyResizePropSheet&>(sheet).GetBookCtrl(); }

// Selects and returns the first page of type Page, or null when the sheet has none.
template <class Page>
Page* ShowPageByTab(wxDialog& sheet) {
  wxBookCtrlBase* book = Book(sheet);
  for (size_t i = 0; i < book->GetPageCount(); ++i)
    if (auto* page = dynamic_cast<Page*>(book->GetPage(i))) {
      book->SetSelection(i);  // as a click on its tab
      return page;
    }
  return nullptr;
}

}  // namespace

TEST_F(SettingsSheet, CompressionChoicesReachTheHiveButNotThePassword) {
  UserScript user;
  std::string caption;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    caption = sheet.GetTitle().utf8_string();
    auto* page = ShowPageByTab<CCompressionOptionsPage>(sheet);
    ASSERT_NE(page, nullptr);
    // Disabled before any encryption row is chosen, and enabled once row 4 is picked.
    EXPECT_FALSE(page->passwordEdit()->IsEnabled()) << "no encryption: no password";
    user::Select(user::Find<wxChoice>(page, CCompressionOptionsPage::kLevelCombo), 4);  // Maximum
    user::Tick(user::Find<wxCheckBox>(page, CCompressionOptionsPage::kBoostCheck), true);
    user::Select(user::Find<wxChoice>(page, CCompressionOptionsPage::kEncryptionCombo), 4);
    EXPECT_TRUE(page->passwordEdit()->IsEnabled());
    user::Type(page->passwordEdit(), "sesame-4711");
    // Masking swaps the field at once and keeps the text.
    user::Tick(user::Find<wxCheckBox>(page, CCompressionOptionsPage::kHidePasswordCheck), true);
    EXPECT_TRUE(page->passwordEdit()->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(page->passwordEdit()->IsShown());
    EXPECT_EQ(page->passwordEdit()->GetValue().utf8_string(), "sesame-4711");
    user::Click(&sheet, wxID_OK);
  });
  // The handler above runs while the sheet is modal inside this command; Settle lets it finish
  // before the hive is read.
  user::Command(frame_, WindowCommandId(kSettingsCommand));
  user::Settle();
  EXPECT_EQ(caption, "Brontal Explorer v2.5 Settings");

  const CProgramSettings stored = Stored();
  int row = -1;
  // row receives the choice row for the stored level: row 4 goes with level 9.
  EXPECT_EQ(stored.GetCompressionLevel(&row), 9);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(stored.GetBoostCompression(), 1);
  EXPECT_EQ(stored.GetEncryptionUsed(), 4);
  EXPECT_EQ(stored.GetMaskPassword(), 1);
  // Checked in both places: present in the in-memory record, absent from every byte HiveBytes
  // gathers.
  EXPECT_EQ(settings_.GetSessionPassword(), "sesame-4711");
  EXPECT_EQ(HiveBytes().find("sesame-4711"), std::string::npos) << "the session password stays in memory";
  // Visiting the page changed nothing else the adds do.
  EXPECT_EQ(stored.GetAddFilesMode(nullptr), 0);
  EXPECT_EQ(stored.GetAddFilesAction(nullptr), 4);
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
}

TEST_F(SettingsSheet, VolumeSizeIsCheckedOnOkAndStoredAsTyped) {
  UserScript user;
  std::string keptOpen;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    auto* page = ShowPageByTab<CMultiVolumeSettingsPage>(sheet);
    ASSERT_NE(page, nullptr);
    auto* size = user::Find<wxComboBox>(page, CMultiVolumeSettingsPage::kSizeCombo);
    EXPECT_FALSE(size->IsEnabled()) << "volumes off: no size";
    user::Tick(user::Find<wxCheckBox>(page, CMultiVolumeSettingsPage::kUseCheck), true);
    EXPECT_TRUE(size->IsEnabled());
    EXPECT_FALSE(user::Find<wxCheckBox>(page, CMultiVolumeSettingsPage::kCentralDirCheck)->IsEnabled());
    // 65535 is refused on OK. The sheet stays modal, so the second OK in the same handler still
    // reaches it, and exactly one caught box quotes the value.
    user::Enter(size, "65535");
    user::Click(&sheet, wxID_OK);
    keptOpen = sheet.IsModal() ? "open" : "closed";
    size->SetSelection(0);  // "1,048,576" picked from the list
    user::Click(&sheet, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(kSettingsCommand));
  user::Settle();
  EXPECT_EQ(keptOpen, "open");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("65535"), std::string::npos) << boxes_[0];
  const CProgramSettings stored = Stored();
  EXPECT_EQ(stored.GetUseMultiVolume(), 1);
  // Stored as the list text with its commas, not as a number.
  EXPECT_EQ(stored.GetMVolUserCustomSize(), "1,048,576");
  // Only the visited page wrote: the compression pair is as the first run left it.
  int row = -1;
  EXPECT_EQ(stored.GetCompressionLevel(&row), 7);
  EXPECT_EQ(row, 2);
}

TEST_F(SettingsSheet, CancelKeepsRecordAndHiveAndTheSheetReopensOnTheLastPage) {
  // The hive before any change, for comparison after Cancel.
  const CProgramSettings before = Stored();
  UserScript user;
  int closedOn = -1, reopenedOn = -2;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    auto* page = ShowPageByTab<CMultiVolumeSettingsPage>(sheet);
    user::Tick(user::Find<wxCheckBox>(page, CMultiVolumeSettingsPage::kUseCheck), true);
    auto* compression = ShowPageByTab<CCompressionOptionsPage>(sheet);
    user::Select(user::Find<wxChoice>(compression, CCompressionOptionsPage::kLevelCombo), 0);
    user::Type(compression->passwordEdit(), "typed");
    ShowPageByTab<CMultiVolumeSettingsPage>(sheet);
    // The sheet is closed on the multi-volume page after compression was visited, so the reopen
    // check shows the last page shown rather than the first one visited.
    closedOn = Book(sheet)->GetSelection();
    user::Click(&sheet, wxID_CANCEL);
  });
  // The second handler serves the second opening, made by the command further down.
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    reopenedOn = Book(sheet)->GetSelection();
    user::Click(&sheet, wxID_CANCEL);
  });
  user::Command(frame_, WindowCommandId(kSettingsCommand));
  user::Settle();
  // Cancel also leaves settings_ as it was loaded: volumes off, level 7 and no session password,
  // despite the tick, the level row and the typed text.
  EXPECT_EQ(settings_.GetUseMultiVolume(), 0);
  EXPECT_EQ(settings_.GetCompressionLevel(nullptr), 7);
  EXPECT_EQ(settings_.GetSessionPassword(), "");
  EXPECT_EQ(Stored().GetUseMultiVolume(), before.GetUseMultiVolume());
  // The key opens the sheet on the page it was closed on.
  const auto accelerator = AcceleratorOfCommand(kSettingsCommand);
  ASSERT_TRUE(accelerator.has_value());
  EXPECT_EQ(AcceleratorText(*accelerator), "Ctrl+F6");
  user::Command(frame_, WindowCommandId(kSettingsCommand));
  user::Settle();
  EXPECT_EQ(reopenedOn, closedOn);
}

TEST_F(SettingsSheet, ThePasswordIconOpensTheCompressionPage) {
  UserScript user;
  bool onCompression = false;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    // Recorded inside the handler because the page shown as the sheet opens is what counts.
    onCompression = dynamic_cast<CCompressionOptionsPage*>(Book(sheet)->GetCurrentPage()) != nullptr;
    user::Click(&sheet, wxID_CANCEL);
  });
  wxStaticBitmap* icon = nullptr;
  for (wxWindow* child : frame_->GetStatusBar()->GetChildren())
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) icon = bitmap;  // the last pane
  ASSERT_NE(icon, nullptr);
  // A synthesised left-button release, processed by the icon's own handlers as a click would be.
  wxMouseEvent click(wxEVT_LEFT_UP);
  click.SetEventObject(icon);
  icon->ProcessWindowEvent(click);
  user::Settle();
  EXPECT_TRUE(onCompression);
}

TEST_F(SettingsSheet, DirectoriesTakeAFixedFolderTypedAndKeepTheLastUsedOnes) {
  // A second argument of 1 puts both slots in last-used mode, as slot 1's stored useLastUsed of 1
  // confirms after OK; the last-used paths are set on the record directly.
  settings_.SetDefaultFolder(0, 1, nullptr);
  settings_.folderSlots[0].lastUsedFolder = "/last/open";
  settings_.SetDefaultFolder(1, 1, nullptr);
  settings_.folderSlots[1].lastUsedFolder = "/last/unzip";
  UserScript user;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    auto* page = ShowPageByTab<CDirectorieSettingsPage>(sheet);
    ASSERT_NE(page, nullptr);
    const auto& ids = CDirectorieSettingsPage::kSlotIds;
    auto* combo = user::Find<CMyHistoryComboBox>(page, ids[0].combo);
    EXPECT_FALSE(combo->IsEnabled()) << "last used: greyed";
    EXPECT_EQ(combo->GetValue().utf8_string(), "/last/open");
    user::Choose(user::Find<wxRadioButton>(page, ids[0].fixedRadio));
    EXPECT_TRUE(combo->IsEnabled());
    EXPECT_TRUE(user::Find<wxButton>(page, ids[0].browseButton)->IsEnabled());
    user::Enter(combo, "/fixed/open");
    user::Click(&sheet, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(kSettingsCommand));
  user::Settle();
  const CProgramSettings stored = Stored();
  // Slot 0 switches to fixed yet keeps its last-used path; slot 1, untouched, stays in last-used
  // mode.
  EXPECT_EQ(stored.GetDefaultFolderSlot(0).useLastUsed, 0);
  EXPECT_EQ(stored.GetDefaultFolderSlot(0).fixedFolder, "/fixed/open");
  EXPECT_EQ(stored.GetDefaultFolderSlot(0).lastUsedFolder, "/last/open");
  EXPECT_EQ(stored.GetDefaultFolderSlot(1).useLastUsed, 1);
  EXPECT_EQ(stored.GetDefaultFolderSlot(1).lastUsedFolder, "/last/unzip");
}

// Starting with the session is the autostart entry: written on OK, removed on
// OK, and a cancelled sheet leaves the folder as it was.
TEST_F(SettingsSheet, StartUpPageWritesAndRemovesTheAutostartEntry) {
  // The autostart entry goes under XDG_CONFIG_HOME, so it is pointed into the hive; the old value
  // is kept for the restore at the end.
  const std::string config = hive_.folder() + "/config";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keptConfig = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // The system-wide folder is out of reach, as for a user who is not root.
  std::ofstream(hive_.folder() + "/not-a-folder") << "x";
  const char* oldDirs = std::getenv("XDG_CONFIG_DIRS");
  const std::string keptDirs = oldDirs ? oldDirs : "";
  // A path below a regular file cannot be created, so any write to the system-wide folder fails.
  setenv("XDG_CONFIG_DIRS", (hive_.folder() + "/not-a-folder/xdg").c_str(), 1);
  const fs::path entry = fs::path(config) / "autostart" / CProgramSettings::kAutostartFile;
  // One opening of the sheet: sets the mode radio and the load-at-start-up tick, then closes with
  // button; returns whether the minimise box was ticked and greyed at that moment.
  auto visit = [&](bool loadAtStartUp, int mode, int button) {
    UserScript user;
    bool minimizeForced = false;
    user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
      auto* page = ShowPageByTab<CStartUpSettingsPage>(sheet);
      ASSERT_NE(page, nullptr);
      user::Choose(user::Find<wxRadioButton>(page, mode));
      user::Tick(user::Find<wxCheckBox>(page, CStartUpSettingsPage::kLoadAtStartUpCheck), loadAtStartUp);
      auto* minimize = user::Find<wxCheckBox>(page, CStartUpSettingsPage::kMinimizeToTrayCheck);
      minimizeForced = minimize->GetValue() && !minimize->IsEnabled();
      user::Click(&sheet, button);
    });
    user::Command(frame_, WindowCommandId(kSettingsCommand));
    user::Settle();
    return minimizeForced;
  };

  // Cancel writes no entry and does not even create the autostart folder; the in-memory and stored
  // modes agree.
  EXPECT_TRUE(visit(true, CStartUpSettingsPage::kNewArchiveRadio, wxID_CANCEL));
  EXPECT_FALSE(fs::exists(entry)) << "Cancel writes nothing";
  EXPECT_FALSE(fs::exists(fs::path(config) / "autostart"));
  EXPECT_EQ(settings_.GetAutoLoadAtStartUp(), 0);
  EXPECT_EQ(Stored().GetStartUpMode(), settings_.GetStartUpMode());

  // OK with the tick writes the entry and stores mode 16, with minimising to the tray on.
  EXPECT_TRUE(visit(true, CStartUpSettingsPage::kNewArchiveRadio, wxID_OK)) << "minimising is forced on";
  EXPECT_TRUE(fs::exists(entry));
  CProgramSettings stored = Stored();
  EXPECT_EQ(stored.GetAutoLoadAtStartUp(), 1);
  EXPECT_EQ(stored.alwaysMinimizeToTrayIcon, 1);
  EXPECT_EQ(stored.GetStartUpMode(), 16);

  // Unticking and choosing no action removes the entry on OK and stores mode 20.
  visit(false, CStartUpSettingsPage::kNoActionRadio, wxID_OK);
  EXPECT_FALSE(fs::exists(entry));
  stored = Stored();
  EXPECT_EQ(stored.GetAutoLoadAtStartUp(), 0);
  EXPECT_EQ(stored.GetStartUpMode(), 20);
  // Restored by hand rather than with ScopedEnv; a failed ASSERT_NE inside the handler returns
  // only from the handler, so these lines still run.
  if (oldConfig) setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  if (oldDirs) setenv("XDG_CONFIG_DIRS", keptDirs.c_str(), 1);
  else unsetenv("XDG_CONFIG_DIRS");
}

TEST_F(SettingsSheet, SystemIntegrationOffGreysTheCommandsAndKeepsTheirTicks) {
  // Start state: menu on, add commands 1,0,1 and extraction commands 0,1,1; box 1224 below starts
  // as the unticked add command.
  settings_.SetShellCntxMenusUsage(1);
  settings_.SetShellCntxAddMenuItems(1, 0, 1);
  settings_.SetShellCntxExtractionMenuItems(0, 1, 1);
  UserScript user;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    auto* page = ShowPageByTab<CShellIntegrationPanel>(sheet);
    ASSERT_NE(page, nullptr);
    auto* zipThroughExplorer = user::Find<wxCheckBox>(page, 1224);
    EXPECT_EQ(zipThroughExplorer->GetLabel().utf8_string(), "&Zip-In-Place Files using Brontal Explorer v2.5");
    EXPECT_FALSE(zipThroughExplorer->GetValue());
    user::Tick(zipThroughExplorer, true);
    // Switching the menu off greys every command box but does not clear its tick.
    user::Tick(user::Find<wxCheckBox>(page, CShellIntegrationPanel::kEnableCheck), false);
    for (const int id : CShellIntegrationPanel::kCommandChecks)
      EXPECT_FALSE(user::Find<wxCheckBox>(page, id)->IsEnabled()) << id;
    user::Click(&sheet, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(kSettingsCommand));
  user::Settle();
  const CProgramSettings stored = Stored();
  EXPECT_EQ(stored.GetShellCntxMenusUsage(), 0);
  int a1 = -1, a2 = -1, a3 = -1, e1 = -1, e2 = -1, e3 = -1;
  stored.GetShellCntxAddMenuItems(&a1, &a2, &a3);
  stored.GetShellCntxExtractionMenuItems(&e1, &e2, &e3);
  // Menu off is stored and each tick is kept as last set: 1224's tick turns add from 1,0,1 into
  // 1,1,1, while extraction stays 0,1,1.
  EXPECT_EQ((std::vector<int>{a1, a2, a3, e1, e2, e3}), (std::vector<int>{1, 1, 1, 0, 1, 1}));
}

// General and Start-up share the start-up choice while the sheet is open;
// Cancel keeps it out of the record, OK after General alone changes nothing else.
TEST_F(SettingsSheet, GeneralAndStartUpShareTheStartUpChoiceAndOnlyOkKeepsIt) {
  // A stored warning answer is used to check that it survives an OK with the reset box unticked;
  // show-dialog starts at 0, and both are saved before the sheet opens.
  settings_.Profile().WriteInt("Settings\\WarningMessageBxs", "FastExtraction", 1);
  settings_.SetStartUpCheckShowDlg(0);
  settings_.Save();
  // One opening: ticks General's no-start-up-dialog box and unticks prompt-on-view, optionally
  // reads the Start-up page's copy of the first box, then closes with button.
  auto run = [&](int button, bool visitStartUp) {
    UserScript user;
    bool shared = false;
    user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
      auto* general = ShowPageByTab<CGeneralSettingsPage>(sheet);
      ASSERT_NE(general, nullptr);
      EXPECT_FALSE(user::Find<wxCheckBox>(general, CGeneralSettingsPage::kResetWarningsCheck)->GetValue());
      user::Tick(user::Find<wxCheckBox>(general, CGeneralSettingsPage::kNoStartUpDialogCheck), true);
      user::Tick(user::Find<wxCheckBox>(general, CGeneralSettingsPage::kPromptOnViewCheck), false);
      if (visitStartUp) {
        auto* startUp = ShowPageByTab<CStartUpSettingsPage>(sheet);
        // Read while the sheet is open and before any OK, so true here means the two pages share
        // the value live.
        shared = user::Find<wxCheckBox>(startUp, CStartUpSettingsPage::kNoStartUpDialogCheck)->GetValue();
        ShowPageByTab<CGeneralSettingsPage>(sheet);
      }
      user::Click(&sheet, button);
    });
    user::Command(frame_, WindowCommandId(kSettingsCommand));
    user::Settle();
    return shared;
  };
  const CProgramSettings before = Stored();
  EXPECT_TRUE(run(wxID_CANCEL, true)) << "the Start-up page shows General's tick";
  // Cancel leaves the in-memory record unchanged.
  EXPECT_EQ(settings_.GetStartUpCheckShowDlg(), 0);
  EXPECT_EQ(settings_.GetPromptOnViewCommand(), before.GetPromptOnViewCommand());
  settings_.Save();  // a later save keeps nothing of the cancelled sheet
  EXPECT_EQ(Stored().GetStartUpCheckShowDlg(), 0);

  // OK after visiting only General stores its two ticks; start-up mode, volume size and list flags
  // must match the earlier snapshot.
  run(wxID_OK, false);
  const CProgramSettings after = Stored();
  EXPECT_EQ(after.GetStartUpCheckShowDlg(), 1);
  EXPECT_EQ(after.GetPromptOnViewCommand(), 0);
  EXPECT_EQ(after.GetStartUpMode(), before.GetStartUpMode());
  EXPECT_EQ(after.GetMVolUserCustomSize(), before.GetMVolUserCustomSize());
  EXPECT_EQ(after.GetListViewExtendedFlags(), before.GetListViewExtendedFlags());
  EXPECT_EQ(settings_.Profile().GetInt("Settings\\WarningMessageBxs", "FastExtraction", 0), 1u)
      << "the warning answers are kept unless the box is ticked";
}

TEST_F(SettingsSheet, ViewPageShowsColumnsAtOnceAndAppliesTheAppearanceOnOk) {
  CBrontalExplorerListView* list = frame_->GetListView();
  // Maps a column kind to its checkbox on the View page through the column table.
  auto box = [](wxWindow* page, int kind) {
    return user::Find<wxCheckBox>(page, ListViewColumnTable()[kind].checkBoxId);
  };
  UserScript user;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    auto* page = ShowPageByTab<CViewSettingsPage>(sheet);
    ASSERT_NE(page, nullptr);
    // The first run's flags (33): full row and grid, double click, underline greyed.
    EXPECT_TRUE(user::Find<wxCheckBox>(page, CViewSettingsPage::kFullRowCheck)->GetValue());
    EXPECT_TRUE(user::Find<wxCheckBox>(page, CViewSettingsPage::kGridCheck)->GetValue());
    EXPECT_TRUE(user::Find<wxRadioButton>(page, CViewSettingsPage::kDoubleClickRadio)->GetValue());
    auto* never = user::Find<wxRadioButton>(page, CViewSettingsPage::kNeverUnderlineRadio);
    EXPECT_TRUE(never->GetValue());
    EXPECT_FALSE(never->IsEnabled());
    EXPECT_EQ(box(page, COL_RATIO)->GetValue(), list->IsColumnShown(COL_RATIO));

    // Flipped from the list's current state, so the check holds whatever the first run shows.
    user::Tick(box(page, COL_RATIO), !list->IsColumnShown(COL_RATIO));
    EXPECT_EQ(box(page, COL_RATIO)->GetValue(), list->IsColumnShown(COL_RATIO)) << "at once";
    const bool encryption = list->IsColumnShown(COL_ENCRYPTION);
    user::Tick(box(page, COL_ENCRYPTION), !encryption);
    EXPECT_NE(list->IsColumnShown(COL_ENCRYPTION), encryption) << "the Encryption box works like the others";
    // The default-columns button shows five columns and hides four, in the list and in the boxes
    // alike.
    user::Click(page, CViewSettingsPage::kDefaultColumnsButton);
    for (const int kind : {COL_TYPE, COL_MODIFIED, COL_ORIGINAL, COL_COMPRESSED, COL_PATH})
      EXPECT_TRUE(list->IsColumnShown(kind) && box(page, kind)->GetValue()) << kind;
    for (const int kind : {COL_CRC, COL_ATTRIBUTE, COL_METHOD, COL_RATIO})
      EXPECT_FALSE(list->IsColumnShown(kind) || box(page, kind)->GetValue()) << kind;
    user::Tick(box(page, COL_TYPE), false);
    // TYPE is unticked, then Cancel: column changes made live are not undone, and the stored flags
    // stay 33.
    user::Click(&sheet, wxID_CANCEL);
  });
  user::Command(frame_, WindowCommandId(kSettingsCommand));
  user::Settle();
  EXPECT_FALSE(list->IsColumnShown(COL_TYPE)) << "Cancel keeps the columns";
  EXPECT_EQ(Stored().GetListViewExtendedFlags(), 33);

  auto choose = [&](int click, int underline, bool grid) {
    // The parameters are copied into the handler, which the script keeps and runs later; an
    // underline of 0 means no underline radio is chosen.
    user.Then<CMyResizePropSheet>([&, click, underline, grid](wxDialog& sheet) {
      auto* page = ShowPageByTab<CViewSettingsPage>(sheet);
      user::Choose(user::Find<wxRadioButton>(page, click));
      if (underline) user::Choose(user::Find<wxRadioButton>(page, underline));
      user::Tick(user::Find<wxCheckBox>(page, CViewSettingsPage::kGridCheck), grid);
      user::Click(&sheet, wxID_OK);
    });
    user::Command(frame_, WindowCommandId(kSettingsCommand));
    user::Settle();
  };
  choose(CViewSettingsPage::kSingleClickRadio, CViewSettingsPage::kAlwaysUnderlineRadio, false);
  // 0x20 | 0x1848 is 0x1868; on OK the tree view's single click, hover selection and grid lines
  // follow the choice.
  EXPECT_EQ(Stored().GetListViewExtendedFlags(), 0x20 | 0x1848);
  TreeViewState tree = ReadTreeViewState(list);
  EXPECT_TRUE(tree.singleClick);
  EXPECT_TRUE(tree.hoverSelection);
  EXPECT_FALSE(tree.gridLines);
  EXPECT_EQ(list->GetAppearance().underline, kUnderlineAlways);

  choose(CViewSettingsPage::kDoubleClickRadio, 0, true);
  // Back to double click with the grid on: the flags return to 0x21, the first run's 33, and the
  // tree state follows.
  EXPECT_EQ(Stored().GetListViewExtendedFlags(), 0x21) << "double click clears 0x1848";
  tree = ReadTreeViewState(list);
  EXPECT_FALSE(tree.singleClick);
  EXPECT_FALSE(tree.hoverSelection);
  EXPECT_TRUE(tree.gridLines);
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
}

// Box 1048 takes the archive types back when another program has some of them;
// with all of them the explorer's, it shows ticked and greyed.
TEST_F(SettingsSheet, GeneralPageTakesTheFileTypesBackWhenAsked) {
  // Both XDG homes point into the hive for the test's span, and mimeapps.list makes another
  // program the zip default.
  const std::string config = hive_.folder() + "/config", data = hive_.folder() + "/data";
  ScopedEnv configHome("XDG_CONFIG_HOME", config), dataHome("XDG_DATA_HOME", data);
  fs::create_directories(config);
  std::ofstream(config + "/mimeapps.list") << "[Default Applications]\napplication/zip=other.desktop;\n";
  // One OK of the sheet with the associate box set to tick; returns whether the box was enabled,
  // ticked and bold when the page was shown.
  auto visit = [&](bool tick) {
    UserScript user;
    bool enabled = false, ticked = false, bold = false;
    user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
      auto* page = ShowPageByTab<CGeneralSettingsPage>(sheet);
      ASSERT_NE(page, nullptr);
      auto* associate = user::Find<wxCheckBox>(page, CGeneralSettingsPage::kAssociateCheck);
      ASSERT_NE(associate, nullptr);
      EXPECT_TRUE(associate->IsShown());
      enabled = associate->IsEnabled();
      ticked = associate->GetValue();
      bold = associate->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
      user::Tick(associate, tick);
      user::Click(&sheet, wxID_OK);
    });
    user::Command(frame_, WindowCommandId(kSettingsCommand));
    user::Settle();
    return std::vector<bool>{enabled, ticked, bold};
  };
  // Another program owns zip: the box is offered unticked and bold, and leaving it unticked keeps
  // the other default.
  EXPECT_EQ(visit(false), (std::vector<bool>{true, false, true})) << "missing: offered, bold";
  EXPECT_EQ(shell::ListedDefaultFor("application/zip"), "other.desktop") << "left unticked: nothing taken";

  // Ticking it makes the explorer's desktop file the zip default and writes that file under
  // XDG_DATA_HOME; the state read before the tick matches the first visit.
  EXPECT_EQ(visit(true), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(shell::ListedDefaultFor("application/zip"), "BrontalExplorerFileType.desktop");
  EXPECT_TRUE(fs::exists(data + "/applications/BrontalExplorerFileType.desktop"));
  EXPECT_EQ(frame_->CheckFileAssociations(), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // Once the types are all the explorer's, the box shows ticked, greyed and not bold, and the
  // default is left as it is.
  EXPECT_EQ(visit(false), (std::vector<bool>{false, true, false})) << "all ours: nothing to take";
  EXPECT_EQ(shell::ListedDefaultFor("application/zip"), "BrontalExplorerFileType.desktop");
}

// The file managers' actions are files: OK writes them again when the System
// Integration options changed, and a failure is said in the sheet's message.
TEST_F(SettingsSheet, SystemIntegrationChangesRewriteTheFileManagerActions) {
  const std::string data = hive_.folder() + "/data", config = hive_.folder() + "/config";
  ScopedEnv dataHome("XDG_DATA_HOME", data), configHome("XDG_CONFIG_HOME", config);
  const fs::path nemo = fs::path(data) / "nemo" / "actions";
  // The sorted file names in the nemo actions folder; empty when the folder does not exist.
  auto actions = [&] {
    std::vector<std::string> names;
    if (fs::exists(nemo))
      for (const auto& entry : fs::directory_iterator(nemo)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // One OK of the System Integration page after ticking each listed box id on or off.
  auto visit = [&](const std::vector<std::pair<int, bool>>& ticks) {
    UserScript user;
    user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
      auto* page = ShowPageByTab<CShellIntegrationPanel>(sheet);
      ASSERT_NE(page, nullptr);
      for (const auto& [id, on] : ticks) user::Tick(user::Find<wxCheckBox>(page, id), on);
      user::Click(&sheet, wxID_OK);
    });
    user::Command(frame_, WindowCommandId(kSettingsCommand));
    user::Settle();
  };
  // Starts with the menu off but all six commands ticked, so turning the menu on writes six action
  // files.
  settings_.SetShellCntxMenusUsage(0);
  settings_.SetShellCntxAddMenuItems(1, 1, 1);
  settings_.SetShellCntxExtractionMenuItems(1, 1, 1);
  visit({{CShellIntegrationPanel::kEnableCheck, true}});
  const std::vector<std::string> all = actions();
  EXPECT_EQ(all.size(), 6u) << "three zip and three unzip commands";
  const std::string launcher = path_text::GetFileBesideModule("BrontalInPlaceCntxMenu");
  for (const std::string& name : all) {
    const std::string text = WholeFile(nemo / name);
    EXPECT_NE(text.find(launcher), std::string::npos) << name << " calls the launcher beside the explorer";
  }

  visit({{1234, false}, {1237, false}});  // two unzip commands off
  EXPECT_EQ(actions().size(), 4u);
  // Switching the menu off removes every action file even though the command ticks stay on.
  visit({{CShellIntegrationPanel::kEnableCheck, false}});
  EXPECT_TRUE(actions().empty()) << "the menu switched off leaves no action";
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // A data folder that cannot be written: the sheet says so once.
  fs::remove_all(data);
  // A regular file at the data path makes the nemo folder impossible to create, so writing the
  // actions fails.
  std::ofstream(data) << "a file where the folder should be";
  visit({{CShellIntegrationPanel::kEnableCheck, true}});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("context menu"), std::string::npos) << boxes_[0];
  EXPECT_EQ(Stored().GetShellCntxMenusUsage(), 1) << "the options are saved all the same";
}
