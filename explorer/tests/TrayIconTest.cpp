// The tray icon under Xvfb: with a tray on the desktop (trayer) closing and
// minimising hide the window there and the tray menu's Quit ends it; without a
// tray the window closes as any other.
#include <signal.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/utils.h>

#include "Accelerators.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "GuiTestMain.h"
#include "MainFrame.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "Shell.h"
#include "StringTable.h"
#include "WxMessageBox.h"

namespace {

class TrayIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramStringTable(&kExplorerStringTable);
    InstallWxMessageBoxes();
    SetExplorerProfile(&profile_);
    settings_.ResetToDefaults();
    settings_.SetAlwaysMinimizeToTray(1);
    explorer_settings::SetSettingsRecord(&settings_);
  }
  void TearDown() override {
    if (frame_ != nullptr && !Closed()) frame_->Close(true);
    Wait(100);
    if (trayer_ > 0) wxKill(trayer_, wxSIGTERM);
    Wait(200);  // the tray's owner gone before the next test
    explorer_settings::SetSettingsRecord(nullptr);
    SetExplorerProfile(nullptr);
    RegisterProgramStringTable(nullptr);
  }
  void Wait(int milliseconds) {
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end) {
      wxYield();
      wxMilliSleep(10);
    }
  }
  // Starts a system tray on the display; false when the tool is missing.
  bool StartTray() {
    if (shell::FindProgramInPath("trayer").empty()) return false;
    trayer_ = wxExecute("trayer --expand false --widthtype pixel --width 64 --height 32", wxEXEC_ASYNC);
    for (int i = 0; i < 300 && !wxTaskBarIcon::IsAvailable(); ++i) Wait(10);
    return wxTaskBarIcon::IsAvailable();
  }
  // The window is gone, or goes at the next idle time.
  bool Closed() const { return wxPendingDelete.Member(frame_) || GetMainFrame() != frame_; }
  void OpenFrame() {
    frame_ = new CMainFrame();
    frame_->Show();
    Wait(50);
  }

  MemoryProfileStore profile_;
  CProgramSettings settings_;
  wxGUIEventLoop loop_;
  wxEventLoopActivator activate_{&loop_};
  CMainFrame* frame_ = nullptr;
  long trayer_ = 0;
};

}  // namespace

TEST_F(TrayIcon, WithoutATrayTheWindowClosesAsAnyOther) {
  ASSERT_FALSE(wxTaskBarIcon::IsAvailable()) << "a tray is already running on this display";
  OpenFrame();
  EXPECT_FALSE(frame_->IsTrayIconCreated());
  frame_->Close();
  EXPECT_TRUE(Closed()) << "wanted but without an icon, close is not swallowed";
}

TEST_F(TrayIcon, CloseAndMinimiseHideInTheTrayAndItsQuitEndsTheProgram) {
  if (!StartTray()) GTEST_SKIP() << "trayer (Debian package trayer) is missing or gave no tray";
  OpenFrame();
  ASSERT_TRUE(frame_->IsTrayIconCreated());

  frame_->Close();
  EXPECT_FALSE(Closed());
  EXPECT_FALSE(frame_->IsShown());
  EXPECT_TRUE(frame_->IsHiddenInTray());

  // While hidden the menu offers Restore first; never the archive file operations.
  std::unique_ptr<wxMenu> menu(frame_->CreateTrayMenu());
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), WindowCommandId(1728));
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Restore Window...");
  for (const int operation : {558, 559, 560, 562}) EXPECT_EQ(menu->FindItem(operation), nullptr);
  EXPECT_NE(menu->FindItem(561), nullptr) << "mailing the archive stays";
  EXPECT_NE(menu->FindItem(WindowCommandId(57601)), nullptr) << "the File menu's Open";
  EXPECT_NE(menu->FindItem(1699), nullptr) << "the ZIP menu's Test";
  EXPECT_NE(menu->FindItem(590), nullptr) << "the Options menu's reset";

  frame_->RunTrayCommand(WindowCommandId(1728));
  EXPECT_TRUE(frame_->IsShown());
  EXPECT_FALSE(frame_->IsHiddenInTray());
  std::unique_ptr<wxMenu> shown(frame_->CreateTrayMenu());
  EXPECT_NE(shown->FindItemByPosition(0)->GetId(), WindowCommandId(1728)) << "Restore only while hidden";

  wxIconizeEvent minimise(frame_->GetId(), true);
  minimise.SetEventObject(frame_);
  frame_->ProcessWindowEvent(minimise);
  EXPECT_TRUE(frame_->IsHiddenInTray());
  EXPECT_FALSE(frame_->IsShown());

  frame_->RunTrayCommand(WindowCommandId(57665));
  Wait(100);
  EXPECT_TRUE(Closed()) << "the tray's Quit ends the program";
  frame_ = nullptr;
}
