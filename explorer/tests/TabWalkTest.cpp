// Tab and Shift+Tab, pressed as a user presses them, walk the stops of the main
// window and of each dialog: the toolkit prints nothing on the way, every stop
// is one that shows its focus, and a dialog opened again and again keeps the
// size it was left at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <typeinfo>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "Accelerators.h"
#include "BrontalArchiveTreeView.h"
#include "ArchiveFolderTreeCtrl.h"
#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "ListDropTarget.h"
#include "MainFrameCommands.h"
#include "MyResizePropSheet.h"
#include "ProgramSettings.h"
#include "PromptForViewFileDlg.h"
#include "StderrCapture.h"
#include "TempFileList.h"
#include "UserDrivenWindow.h"
#include "WindowManager.h"
#include "XTestHand.h"
#if BRONTAL_HAVE_XTEST
#include <X11/Xutil.h>
#include "TestPaths.h"
#endif
// X names a backing-store constant so.
#undef Always

#if BRONTAL_HAVE_XTEST
namespace {

namespace fs = std::filesystem;

// The pixels of `window` on the screen, as the X server holds them.
std::vector<unsigned long> Pixels(wxWindow* window) {
  std::vector<unsigned long> pixels;
  const wxRect area(window->GetScreenPosition(), window->GetSize());
  if (Display* display = XOpenDisplay(nullptr)) {
    if (XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                                 AllPlanes, ZPixmap)) {
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) pixels.push_back(XGetPixel(shot, x, y) & 0xFFFFFF);
      XDestroyImage(shot);
    }
    XCloseDisplay(display);
  }
  return pixels;
}

class TabWalk : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_);
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", work_ + "tour.zip");
  }
  void TearDown() override {
    ExplorerFrameTest::TearDown();
    fs::remove_all(work_);
  }
  // The windows that had the focus after each of `presses` Tabs, then as many Shift+Tabs.
  std::vector<wxWindow*> WalkTab(int presses) {
    std::vector<wxWindow*> stops;
    XTestHand hand;
    for (int i = 0; i < 2 * presses; ++i) {
      EXPECT_TRUE(hand.Do([&](XTestHand& h) { h.Key(XK_Tab, false, false, i >= presses); }));
      Wait(20);
      stops.push_back(wxWindow::FindFocus());
    }
    return stops;
  }
  static void ExpectNoToolkitWarnings(const std::string& printed) {
    EXPECT_EQ(printed.find("Gtk-"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("GLib-"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Gdk-"), std::string::npos) << printed;
  }

  CTempFileList temps_;
  std::string work_;
};

TEST_F(TabWalk, TheListHasTheFocusAfterAnOpenAndTabWalksTheMainWindowQuietly) {
  TestWindowManager windowManager;
  std::string printed;
  {
    StderrCapture capture;
    OpenFrame(wxRect(0, 0, 900, 640));
    Wait(300);
    // File > Open, as the user picks the archive.
    UserScript user;
    const std::string path = work_ + "tour.zip";
    user.Then<wxFileDialog>([&](wxFileDialog& dialog) {
      dialog.SetPath(wxString::FromUTF8(path));
      for (int i = 0; i < 1000 && dialog.GetPath() != wxString::FromUTF8(path); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
      }
      user::Click(&dialog, wxID_OK);
    });
    user::Command(frame_, WindowCommandId(ID_OPEN_ARCHIVE));
    Wait(300);
    ASSERT_EQ(frame_->GetListView()->GetArchivePath(), work_ + "tour.zip");
    wxWindow* focused = wxWindow::FindFocus();
    CBrontalExplorerListView* list = frame_->GetListView();
    EXPECT_TRUE(focused == list || (focused != nullptr && focused->GetParent() == list)) << "the list has the focus";

    // Each stop looks otherwise while it has the focus than once Tab has left it
    // (from the first key on, as the desktop shows focus once keys are used).
    {
      XTestHand walker;
      ASSERT_TRUE(walker.Do([](XTestHand& h) {
        h.Key(XK_Tab);
        h.Key(XK_Tab, false, false, true);
      }));
      Wait(150);
      ASSERT_EQ(wxWindow::FindFocus(), focused);
      EXPECT_TRUE(list->SelectedRows().empty()) << "the focus selects nothing";
      for (int i = 0; i < 8; ++i) {
        wxWindow* stop = wxWindow::FindFocus();
        const std::vector<unsigned long> focused = stop != nullptr ? Pixels(stop) : std::vector<unsigned long>();
        ASSERT_TRUE(walker.Do([](XTestHand& h) { h.Key(XK_Tab); }));
        Wait(150);
        if (stop == nullptr || wxWindow::FindFocus() == stop) continue;
        EXPECT_NE(Pixels(stop), focused) << "no focus shown on " << stop->GetClassInfo()->GetClassName();
      }
    }
    const std::vector<wxWindow*> stops = WalkTab(8);
    bool tree = false, listReached = false;
    for (wxWindow* stop : stops) {
      // A toolbar shows no focus: it is no stop.
      EXPECT_EQ(dynamic_cast<wxAuiToolBar*>(stop), nullptr);
      tree |= stop == frame_->GetTreeView()->tree();
      listReached |= stop == list || (stop != nullptr && stop->GetParent() == list);
    }
    EXPECT_TRUE(tree);
    EXPECT_TRUE(listReached);
    CloseFrame(100);
    printed = capture.Stop();
  }
  ExpectNoToolkitWarnings(printed);
}

TEST_F(TabWalk, EachDialogIsWalkedQuietlyAndOpensAtTheSizeItWasLeft) {
  TestWindowManager windowManager;
  std::string printed;
  std::map<std::string, std::vector<wxSize>> sizes;
  std::map<std::string, bool> walkedInside, hasDefault;
  {
    StderrCapture capture;
    OpenFrame(wxRect(0, 0, 900, 640));
    Wait(300);
    ASSERT_EQ(frame_->OpenArchive(work_ + "tour.zip", ""), 0);
    Wait(200);
    UserScript user;
    user.Always<wxDialog>([&](wxDialog& dialog) {
      // The desktop's own file choosers and message boxes are its business.
      if (dynamic_cast<wxMessageDialog*>(&dialog) != nullptr || dynamic_cast<wxFileDialog*>(&dialog) != nullptr) {
        Wait(150);
        user::AnswerNative(dialog, -6);  // Cancel
        return;
      }
      Wait(150);
      const std::string name = std::string(typeid(dialog).name()) + " " + dialog.GetTitle().utf8_string();
      sizes[name].push_back(dialog.GetSize());
      // Return presses the dialog's default button.
      auto* defaultButton = dynamic_cast<wxButton*>(dialog.GetDefaultItem());
      hasDefault[name] = defaultButton != nullptr && defaultButton->IsShownOnScreen();
      if (!walkedInside.count(name)) {
        bool inside = false;
        for (wxWindow* stop : WalkTab(6)) inside |= stop != nullptr && wxGetTopLevelParent(stop) == &dialog;
        walkedInside[name] = inside;
      }
      dialog.EndModal(wxID_CANCEL);
    });
    // Dialogs of other kinds in between: a fixed one's borders are not a resizable one's.
    // The extended add, once used, takes the simple one's place: it comes last.
    const std::vector<std::vector<int>> tours = {
        {ID_SETTINGS, ID_COPY_ARCHIVE, ID_RENAME_ARCHIVE, ID_ADD_FILES, ID_EXTRACT, ID_ARCHIVE_INFO, ID_ABOUT,
         ID_SYSTEM_INFORMATION, ID_TIP_OF_THE_DAY, ID_TOOLBAR_FAVORITES, ID_QUICK_START},
        {ID_USE_EXTENDED_ADD, ID_ABOUT}};
    for (const std::vector<int>& tour : tours)
      for (int round = 0; round < 5; ++round)
        for (const int command : tour) {
          user::Command(frame_, WindowCommandId(command));
          user::Settle();
          Wait(50);
        }
    CloseFrame(100);
    printed = capture.Stop();
  }
  EXPECT_GE(sizes.size(), 10u);
  for (const auto& [name, seen] : sizes) {
    SCOPED_TRACE(name);
    EXPECT_GE(seen.size(), 5u);
    for (const wxSize& size : seen)
      EXPECT_EQ(size, seen.front()) << size.x << "x" << size.y << " after " << seen.front().x << "x" << seen.front().y;
    EXPECT_TRUE(walkedInside[name]) << "Tab reached a control of the dialog";
    EXPECT_TRUE(hasDefault[name]) << "a default button";
  }
  ExpectNoToolkitWarnings(printed);
}

TEST_F(TabWalk, ReturnPressesTheDefaultButtonOfTheViewPrompt) {
  TestWindowManager windowManager;
  OpenFrame(wxRect(0, 0, 900, 640));
  Wait(300);
  CProgramSettings settings;
  settings.SetPromptOnViewCommand(1);
  CPromptForViewFileDlg dialog(work_ + "tour.zip", frame_, &settings);
  UserScript user;
  user.Then<CPromptForViewFileDlg>([&](CPromptForViewFileDlg& shown) {
    Wait(200);
    XTestHand hand;
    EXPECT_TRUE(hand.Do([](XTestHand& h) { h.Key(XK_Return); }));
    Wait(300);
    if (shown.IsModal()) shown.EndModal(wxID_CANCEL);  // Return did nothing
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(user.done());
}

// Files dragged from another program's window: the drop sheet, not that
// window, gets the keys.
TEST_F(TabWalk, TheDropSheetTakesTheFocusFromTheProgramTheDragCameFrom) {
  TestWindowManager windowManager;
  std::ofstream(work_ + "note.txt") << "dropped";
  OpenFrame(wxRect(0, 0, 700, 500));
  Wait(300);
  ASSERT_EQ(frame_->OpenArchive(work_ + "tour.zip", ""), 0);
  // The other program's window, clicked last.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const Window source = XCreateSimpleWindow(other, DefaultRootWindow(other), 720, 100, 300, 300, 0, 0, 0xFFFFFF);
  XStoreName(other, source, "file manager");
  XMapWindow(other, source);
  XFlush(other);
  Wait(400);
  // Wherever the window manager put it.
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(other, source, DefaultRootWindow(other), 150, 150, &x, &y, &child);
  XTestHand hand;
  ASSERT_TRUE(hand.Do([&](XTestHand& h) { h.Click(wxPoint(x, y)); }));
  Wait(300);
  ASSERT_FALSE(frame_->IsActive()) << "the other window has the focus";

  bool active = false;
  UserScript user;
  user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) {
    for (int i = 0; i < 40 && !sheet.IsActive(); ++i) Wait(25);
    active = sheet.IsActive();
    sheet.EndModal(wxID_CANCEL);
  });
  ASSERT_TRUE(frame_->GetListView()->dropTarget()->Deliver({work_ + "note.txt"}, false));
  user::Settle();
  Wait(300);
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(active);
  XDestroyWindow(other, source);
  XCloseDisplay(other);
}

}  // namespace
#endif
