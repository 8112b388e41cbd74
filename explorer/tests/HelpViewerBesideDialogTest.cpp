// Help asked for from a dialog, as a user meets it: the viewer opens on the
// display beside the dialog (its buttons stay in sight), titles itself by the
// page shown, and closes by its own keys and by the window manager's close
// while the dialog still waits.
#include <gtk/gtk.h>

#include <filesystem>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>

#include "DesktopActions.h"
#include "GuiTestMain.h"
#include "HelpCoverage.h"
#include "HelpViewerFrame.h"
#include "UserDrivenWindow.h"
#include "XTestHand.h"

namespace {

// Yields to the event loop every 5 ms until done() holds or ms milliseconds (2000 by default)
// pass. It does not report a timeout, so callers check the condition again afterwards.
void WaitUntil(const std::function<bool()>& done, int ms = 2000) {
  const wxLongLong end = wxGetLocalTimeMillis() + ms;
  while (!done() && wxGetLocalTimeMillis() < end) {
    wxYield();
    wxMilliSleep(5);
  }
}

// As the window manager's close button and Alt+F4 ask a window to close.
void CloseAsTheWindowManagerDoes(wxWindow* window) {
  // gtk_window_close asks for the close just as a window manager's close button does, delete-event
  // included, so the viewer's own close handling runs.
  gtk_window_close(GTK_WINDOW(window->GetHandle()));
}

}  // namespace

TEST(HelpViewerBesideDialog, PlacedOnTheDisplayBesideTheDialog) {
  const wxRect area(0, 0, 1600, 1200);
  const wxSize wanted(898, 615);
  const wxRect dialogs[] = {{100, 300, 500, 500}, {1000, 300, 500, 500}, {402, 588, 796, 600},
                            {600, 100, 400, 1000}, {100, 100, 1400, 900}};
  for (const wxRect& dialog : dialogs) {
    const wxRect place = CHelpViewerFrame::PlaceBeside(dialog, wanted, area);
    EXPECT_TRUE(area.Contains(place)) << dialog.x << "," << dialog.y;
    EXPECT_GE(place.width, 400);
    // Checks whether either side of the dialog leaves at least 400 px. For {100,300,500,500}: left
    // 100, right 1599-599=1000, so there is room and no overlap is allowed. For
    // {100,100,1400,900}: left 100, right 1599-1499=100, so only containment and width are
    // checked.
    const bool room = std::max(dialog.x - area.x, area.GetRight() - dialog.GetRight()) >= 400;
    if (room) {
      EXPECT_FALSE(place.Intersects(dialog)) << dialog.x << "," << dialog.y;
    }
  }
  // Room on the right: there, at full size.
  EXPECT_EQ(CHelpViewerFrame::PlaceBeside({100, 300, 500, 500}, wanted, area), wxRect(600, 300, 898, 615));
}

#if BRONTAL_HAVE_XTEST
TEST(HelpViewerBesideDialog, ClosesByItsOwnKeysAndTheWindowManagerWhileTheDialogWaits) {
  ASSERT_TRUE(std::filesystem::exists(help_coverage::HelpFile()));
  InstallChmHelpViewer();
  auto* main = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(0, 0), wxSize(600, 400));
  main->Show();
  wxTheApp->SetTopWindow(main);
  const wxRect area = wxDisplay(0u).GetClientArea();

  struct Result { bool shown = false, beside = false, onScreen = false, closed = false; };
  std::vector<Result> results;
  std::string firstTitle, followedTitle;
  const char* const ways[] = {"Escape", "Ctrl+W", "window manager"};
  UserScript user;
  for (const char* way : ways) {
    // There is one handler per way, with way captured by value. Each runs while the dialog's
    // ShowModal waits, so the viewer is opened and closed while the dialog is still modal.
    user.Then<wxDialog>([&, way](wxDialog& dialog) {
      Result result;
      ASSERT_TRUE(desktop_actions::ShowHelpTopic(help_coverage::HelpFile(), "faq.html", false));
      CHelpViewerFrame* viewer = CHelpViewerFrame::Current();
      WaitUntil([&] { return viewer->IsShownOnScreen(); });
      // WaitUntil may have timed out, so visibility is read again here.
      result.shown = viewer->IsShownOnScreen() && viewer->IsEnabled();
      result.beside = !viewer->GetScreenRect().Intersects(dialog.GetScreenRect());
      result.onScreen = area.Contains(viewer->GetScreenRect());
      // Only the first round checks the title and follows a link. The later rounds only close the
      // viewer.
      if (firstTitle.empty()) {
        firstTitle = viewer->GetTitle().utf8_string();
        viewer->page()->OnLinkClicked(wxHtmlLinkInfo("explorer extraction_dlg.html"));
        followedTitle = viewer->GetTitle().utf8_string();
      }
      const wxRect on = viewer->GetScreenRect();
      const wxPoint middle(on.x + on.width / 2, on.y + on.height / 2);
      XTestHand hand;
      // Both key presses are sent with the pointer over the middle of the viewer.
      if (std::string(way) == "Escape")
        hand.Do([&](XTestHand& h) { h.MoveTo(middle); h.Key(XK_Escape); });
      else if (std::string(way) == "Ctrl+W")
        hand.Do([&](XTestHand& h) { h.MoveTo(middle); h.Key(XK_w, false, true); });
      else
        CloseAsTheWindowManagerDoes(viewer);
      WaitUntil([] { return CHelpViewerFrame::Current() == nullptr; });
      result.closed = CHelpViewerFrame::Current() == nullptr;
      results.push_back(result);
      // Ending the modal returns ShowModal at 461, so the loop goes on to the next way with a
      // fresh dialog.
      dialog.EndModal(wxID_CANCEL);
    });
    // A dialog low on the display, the viewer too tall to fit below it.
    wxDialog dialog(main, wxID_ANY, "Asks for help", wxPoint(area.x + area.width / 4, area.y + area.height / 2),
                    wxSize(area.width / 2, area.height / 3));
    dialog.ShowModal();
  }
  EXPECT_TRUE(user.done());
  // Results line up with ways by index, which is why the count is asserted before the loop.
  ASSERT_EQ(results.size(), 3u);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_TRUE(results[i].shown) << ways[i];
    EXPECT_TRUE(results[i].beside) << ways[i];
    EXPECT_TRUE(results[i].onScreen) << ways[i];
    EXPECT_TRUE(results[i].closed) << ways[i] << " closes the viewer while the dialog waits";
  }
  EXPECT_EQ(firstTitle, "Frequently asked questions");
  EXPECT_EQ(followedTitle, "Extract To") << "the title follows the page shown";
  // A viewer left open after a failed round is destroyed here, and the top window is reset so
  // later tests do not see main.
  if (CHelpViewerFrame* viewer = CHelpViewerFrame::Current()) viewer->Destroy();
  wxTheApp->SetTopWindow(nullptr);
  main->Destroy();
  user::Settle();
}
#endif
