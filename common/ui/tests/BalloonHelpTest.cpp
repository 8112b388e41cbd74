/*
 * Tests the balloon help window inside a real GUI event loop: its placement against the anchor,
 * and its closing by timeout, by a click that passes its address to the desktop opener, and by a
 * key press. PumpUntil runs timers, idle work and delayed deletions while polling OpenCount, which
 * reaches 0 once a balloon is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "BalloonHelp.h"

namespace fs = std::filesystem;

namespace {

// Lets events, timers and delayed deletions run until `done` or `ms` pass.
template <class Done>
bool PumpUntil(Done done, long ms) {
  // Each round yields, runs idle processing and sleeps 5 ms; the result is false only when the
  // limit passes first, so checking a 300 ms timeout against 3000 ms leaves ample margin.
  wxStopWatch watch;
  while (!done()) {
    if (watch.Time() > ms) return false;
    wxYield();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  }
  return true;
}

class BalloonHelpTest : public ::testing::Test {
 protected:
  wxGUIEventLoop loop_;
  wxEventLoopActivator activate_{&loop_};
};

TEST_F(BalloonHelpTest, TheTailTouchesTheAnchorAndTheBalloonGoesAfterItsTimeout) {
  const wxPoint anchor(400, 300);
  CBalloonHelp* balloon = CBalloonHelp::Launch("Status", "Nothing is loaded.\nClick to open one.",
                                               anchor, CBalloonHelp::kInformationIcon,
                                               CloseOnKeyDown, nullptr, "", 300);
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(CBalloonHelp::OpenCount(), 1);
  // A predicate that is never true turns this into a plain 50 ms wait for the balloon to be placed
  // and shown.
  PumpUntil([] { return false; }, 50);
  const BalloonPlacement& p = balloon->placement();
  EXPECT_EQ(balloon->GetPosition(), wxPoint(p.origin.x, p.origin.y));
  // Origin plus tail[1] must land exactly on the anchor (400, 300), so tail[1] is the tail's tip
  // relative to the window.
  EXPECT_EQ(p.origin.x + p.tail[1].x, anchor.x);
  EXPECT_EQ(p.origin.y + p.tail[1].y, anchor.y);
  EXPECT_EQ(balloon->GetSize(), wxSize(p.size.width, p.size.height));
  EXPECT_FALSE(balloon->HasFocus());
  EXPECT_TRUE(PumpUntil([] { return CBalloonHelp::OpenCount() == 0; }, 3000))
      << "the 300 ms timeout closes it";
}

TEST_F(BalloonHelpTest, AClickFollowsTheAddressThroughTheDesktopOpener) {
  // A fake opener first on PATH records what it was asked to open.
  const fs::path dir = fs::temp_directory_path() / ("balloon-open-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path record = dir / "opened.txt";
  {
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\necho \"$1\" > '" << record.string() << "'\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Prepending the folder makes the fake xdg-open shadow the system one; PATH is restored only
  // after the balloon has closed, and the record is read after that.
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  CBalloonHelp* balloon = CBalloonHelp::Launch("Update", "See what is new.", wxPoint(600, 600), 0,
                                               0, nullptr, "https://brontal.example/news", 0);
  ASSERT_NE(balloon, nullptr);
  PumpUntil([] { return false; }, 30);
  wxMouseEvent up(wxEVT_LEFT_UP);
  const BalloonRect client = BalloonClientRect(balloon->placement().size, balloon->placement().quadrant);
  // The release point is two pixels inside the client rectangle for the balloon's size and
  // quadrant, so it falls on the balloon's body.
  up.SetPosition(wxPoint(client.left + 2, client.top + 2));
  up.SetEventObject(balloon);
  balloon->ProcessWindowEvent(up);
  EXPECT_TRUE(PumpUntil([] { return CBalloonHelp::OpenCount() == 0; }, 2000));
  setenv("PATH", oldPath.c_str(), 1);
  std::ifstream in(record);
  std::string opened;
  std::getline(in, opened);
  EXPECT_EQ(opened, "https://brontal.example/news");
  fs::remove_all(dir);
}

TEST_F(BalloonHelpTest, AKeyPressAnywhereClosesABalloonThatAsksForIt) {
  CBalloonHelp* balloon = CBalloonHelp::Launch("Tip", "Press any key.", wxPoint(200, 700), 0,
                                               CloseOnKeyDown | ShowCloseButton, nullptr, "", 0);
  ASSERT_NE(balloon, nullptr);
  PumpUntil([] { return false; }, 30);
  // Pressing the close button and releasing outside it leaves the balloon open.
  const wxRect button = balloon->CloseButtonRect();
  ASSERT_FALSE(button.IsEmpty());
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(button.GetPosition() + wxPoint(2, 2));
  balloon->ProcessWindowEvent(down);
  wxMouseEvent upOutside(wxEVT_LEFT_UP);
  // Twenty pixels left of and thirty below the button's corner, outside the button.
  upOutside.SetPosition(wxPoint(button.x - 20, button.y + 30));
  balloon->ProcessWindowEvent(upOutside);
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(CBalloonHelp::OpenCount(), 1);

  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = 'A';
  // The key goes to the top window when there is one, so the balloon has to close without
  // receiving the event itself.
  wxTheApp->GetTopWindow() ? wxTheApp->GetTopWindow()->ProcessWindowEvent(key)
                           : balloon->ProcessWindowEvent(key);
  // The filter sees every event the program handles, whoever receives it.
  EXPECT_TRUE(PumpUntil([] { return CBalloonHelp::OpenCount() == 0; }, 2000));
}

}  // namespace
