/*
 * Checks the balloon help that the explorer frame's status-bar icons open. SetUp opens the frame
 * and collects its bitmap panes, in child order, into panes_. Point sends a pointer-enter event to
 * one pane and returns the balloon then shown, and Click sends a left-button press to the frame,
 * which should close it. Between these steps Pump runs yields and idle processing for a set time.
 * OpenBalloon searches the top-level windows for a shown balloon.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>

#include "BalloonHelp.h"
#include "ExplorerFrameTest.h"
#include "WxText.h"
#include "TestPaths.h"

namespace {

// The runner's wx environment is registered once, by MainFrameTest.cpp.

CBalloonHelp* OpenBalloon() {
  // Returns the first shown CBalloonHelp among the top-level windows, or null when none is shown,
  // for example after a click has closed it.
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* balloon = dynamic_cast<CBalloonHelp*>(window); balloon != nullptr && balloon->IsShown())
      return balloon;
  return nullptr;
}

// Runs yields and idle processing in 5 ms steps until ms milliseconds pass, so events, timers and
// idle handlers the balloon relies on get a chance to run.
void Pump(long ms) {
  wxStopWatch watch;
  while (watch.Time() < ms) {
    wxYield();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  }
}

// A shown explorer window and its three status-bar icons.
class StatusIconBalloon : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    OpenFrame();
    Pump(50);
    for (wxWindow* child : frame_->GetStatusBar()->GetChildren())
      if (auto* pane = dynamic_cast<wxStaticBitmap*>(child)) panes_.push_back(pane);
    ASSERT_EQ(panes_.size(), 3u) << "busy, comment and password icons";
  }
  void TearDown() override { CloseFrame(20); }
  // Rests the pointer on icon `index` and gives the balloon it opens.
  CBalloonHelp* Point(size_t index) {
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(panes_[index]);
    panes_[index]->ProcessWindowEvent(enter);
    Pump(50);
    return OpenBalloon();
  }
  void Click() {
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    frame_->ProcessWindowEvent(click);
    Pump(400);
  }

  std::vector<wxStaticBitmap*> panes_;
};

TEST_F(StatusIconBalloon, PointingAtTheBusyIconExplainsItAndAClickClosesIt) {
  Point(0);
  // Entering twice must not stack a second balloon on the first.
  CBalloonHelp* balloon = Point(0);  // entered twice, still one balloon
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(CBalloonHelp::OpenCount(), 1) << "resting on the icon shows one balloon";
  EXPECT_EQ(FromWx(balloon->GetTitle()), "Brontal Explorer 2.5 Status - No ZIP File Loaded!");
  EXPECT_EQ(balloon->options() & CloseOnAnyMouseAction, uint32_t{CloseOnAnyMouseAction});
  const wxRect icon = panes_[0]->GetScreenRect();
  const BalloonPlacement& p = balloon->placement();
  // The tail point tail[1], moved into screen space by origin, must sit at the icon's vertical
  // middle: an icon at y 700 with height 20 needs y 710.
  EXPECT_EQ(wxPoint(p.origin.x + p.tail[1].x, p.origin.y + p.tail[1].y).y, icon.y + icon.height / 2);
  Click();
  EXPECT_EQ(CBalloonHelp::OpenCount(), 0) << "any mouse action closes it";
}

// The comment icon tells whether the open archive has a comment.
TEST_F(StatusIconBalloon, TheCommentIconSaysWhetherTheOpenArchiveHasAComment) {
  const std::string fixtures = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/";
  const struct {
    const char* archive;
    const char* title;
  } cases[] = {{"folders.zip", "ZIP Commentary Present..."}, {"utf8.zip", "No ZIP Comment!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ASSERT_EQ(frame_->OpenArchive(fixtures + c.archive, ""), 0);
    Pump(20);
    CBalloonHelp* balloon = Point(1);
    ASSERT_NE(balloon, nullptr);
    EXPECT_NE(FromWx(balloon->GetTitle()).find(c.title), std::string::npos) << FromWx(balloon->GetTitle());
    // Closes this case's balloon so the next Point finds the one for the next archive.
    Click();
  }
}

}  // namespace
