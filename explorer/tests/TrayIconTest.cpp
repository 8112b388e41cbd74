// The tray icon under Xvfb: with a tray on the desktop (trayer) closing and
// minimising hide the window there and the tray menu's Quit ends it; without a
// tray the window closes as any other.
#include <signal.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/utils.h>

#include "Accelerators.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "MyResizePropSheet.h"
#include "StartUpSettingsPage.h"
#include "UserDrivenWindow.h"
#include "Shell.h"
#include "XTestHand.h"

namespace {

#if BRONTAL_HAVE_XTEST
// The middle of the icon the tray embeds (the window carrying _XEMBED_INFO), in
// screen coordinates; (-1, -1) when there is none.
wxPoint EmbeddedIconCentre() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return wxPoint(-1, -1);
  const Atom embedInfo = XInternAtom(display, "_XEMBED_INFO", True);
  wxPoint centre(-1, -1);
  std::function<void(Window)> walk = [&](Window window) {
    if (centre.x >= 0) return;
    int count = 0;
    if (embedInfo != 0) {
      Atom* atoms = XListProperties(display, window, &count);
      for (int i = 0; i < count; ++i) {
        if (atoms[i] != embedInfo) continue;
        XWindowAttributes attributes;
        Window child;
        int x = 0, y = 0;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
          centre = wxPoint(x + attributes.width / 2, y + attributes.height / 2);
      }
      if (atoms != nullptr) XFree(atoms);
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return;
    for (unsigned i = 0; i < n; ++i) walk(children[i]);
    if (children != nullptr) XFree(children);
  };
  walk(DefaultRootWindow(display));
  XCloseDisplay(display);
  return centre;
}
#endif

class TrayIcon : public ExplorerFrameTest {
 protected:
  void SetUp() override { settings_.SetAlwaysMinimizeToTray(1); }
  void TearDown() override {
    if (frame_ != nullptr && !Closed()) frame_->Close(true);
    Wait(100);
    if (trayer_ > 0) wxKill(trayer_, wxSIGTERM);
    Wait(200);  // the tray's owner gone before the next test
    CloseFrame();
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
  // The tray takes a moment to embed the icon.
  void OpenFrame() {
    ExplorerFrameTest::OpenFrame();
    Wait(50);
  }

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

// OK on the settings sheet makes or removes the icon at once, as the minimise
// box on the Start-Up page now says. Without a tray the box is greyed and OK
// makes no icon.
TEST_F(TrayIcon, SettingsOkMakesOrRemovesTheIconAtOnce) {
  const bool tray = StartTray();
  OpenFrame();
  EXPECT_EQ(frame_->IsTrayIconCreated(), tray);
  auto setMinimize = [&](bool on) {
    UserScript user;
    bool enabled = false;
    user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) {
      wxBookCtrlBase* book = sheet.GetBookCtrl();
      for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (dynamic_cast<CStartUpSettingsPage*>(book->GetPage(i)) != nullptr) book->SetSelection(i);
      wxWindow* page = book->GetCurrentPage();
      auto* minimize = user::Find<wxCheckBox>(page, CStartUpSettingsPage::kMinimizeToTrayCheck);
      enabled = minimize->IsEnabled();
      user::Tick(minimize, on);
      user::Click(&sheet, wxID_OK);
    });
    user::Command(frame_, WindowCommandId(1694));
    user::Settle();
    EXPECT_TRUE(user.done());
    return enabled;
  };
  if (!tray) {
    EXPECT_FALSE(setMinimize(false)) << "no tray: the box is greyed";
    EXPECT_FALSE(frame_->IsTrayIconCreated());
    EXPECT_EQ(settings_.GetMinimizeToTray(), 1) << "kept as stored";
    return;
  }
  EXPECT_TRUE(setMinimize(false));
  EXPECT_EQ(settings_.GetMinimizeToTray(), 0);
  EXPECT_FALSE(frame_->IsTrayIconCreated()) << "removed at OK";
  EXPECT_TRUE(setMinimize(true));
  EXPECT_EQ(settings_.GetMinimizeToTray(), 1);
  EXPECT_TRUE(frame_->IsTrayIconCreated()) << "made at OK";
  frame_->Close();
  EXPECT_TRUE(frame_->IsHiddenInTray()) << "the new icon takes the window";
}

// A click on the icon brings the hidden window back, and so does a double click
// (which must not hide it again at its second click); a click while the window
// shows keeps it shown.
TEST_F(TrayIcon, AClickOrDoubleClickOnTheIconBringsTheWindowBack) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  if (!StartTray()) GTEST_SKIP() << "trayer (Debian package trayer) is missing or gave no tray";
  OpenFrame();
  ASSERT_TRUE(frame_->IsTrayIconCreated());
  wxPoint icon(-1, -1);
  for (int i = 0; i < 100 && icon.x < 0; ++i) {
    Wait(20);
    icon = EmbeddedIconCentre();
  }
  ASSERT_GE(icon.x, 0) << "the tray shows no icon";

  XTestHand hand;
  // A click reaches the program through the tray: on a loaded machine that
  // takes more than a moment.
  const auto untilShown = [this] {
    for (int i = 0; i < 100 && (frame_->IsHiddenInTray() || !frame_->IsShown()); ++i) Wait(50);
  };
  frame_->Close();
  ASSERT_TRUE(frame_->IsHiddenInTray());
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Click(icon); }));
  untilShown();
  EXPECT_TRUE(frame_->IsShown());
  EXPECT_FALSE(frame_->IsHiddenInTray());

  frame_->Close();
  ASSERT_TRUE(frame_->IsHiddenInTray());
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.DoubleClick(icon); }));
  untilShown();
  Wait(300);  // the second click's turn
  EXPECT_TRUE(frame_->IsShown()) << "a double click leaves the window shown";
  EXPECT_FALSE(frame_->IsHiddenInTray());

  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Click(icon); }));
  Wait(300);
  EXPECT_TRUE(frame_->IsShown());
#endif
}
