#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>

#include "BalloonHelp.h"
#include "ExplorerStrings.h"
#include "MainFrame.h"
#include "ProfileStore.h"
#include "WxText.h"

namespace {

// The runner's wx environment is registered once, by MainFrameTest.cpp.

CBalloonHelp* OpenBalloon() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* balloon = dynamic_cast<CBalloonHelp*>(window); balloon != nullptr && balloon->IsShown())
      return balloon;
  return nullptr;
}

void Pump(long ms) {
  wxStopWatch watch;
  while (watch.Time() < ms) {
    wxYield();
    wxTheApp->ProcessIdle();
    wxMilliSleep(5);
  }
}

TEST(StatusIconBalloon, PointingAtTheBusyIconExplainsItAndAClickClosesIt) {
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  RegisterProgramStringTable(&kExplorerStringTable);
  MemoryProfileStore profile;
  SetExplorerProfile(&profile);
  auto* frame = new CMainFrame();
  frame->Show();
  Pump(50);

  std::vector<wxStaticBitmap*> panes;
  for (wxWindow* child : frame->GetStatusBar()->GetChildren())
    if (auto* pane = dynamic_cast<wxStaticBitmap*>(child)) panes.push_back(pane);
  ASSERT_EQ(panes.size(), 3u) << "busy, comment and password icons";

  wxMouseEvent enter(wxEVT_ENTER_WINDOW);
  enter.SetEventObject(panes[0]);
  panes[0]->ProcessWindowEvent(enter);
  panes[0]->ProcessWindowEvent(enter);
  Pump(50);
  CBalloonHelp* balloon = OpenBalloon();
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(CBalloonHelp::OpenCount(), 1) << "resting on the icon shows one balloon";
  EXPECT_EQ(FromWx(balloon->GetTitle()), "Brontal Explorer 2.5 Status - No ZIP File Loaded!");
  EXPECT_EQ(balloon->options() & CloseOnAnyMouseAction, uint32_t{CloseOnAnyMouseAction});
  const wxRect icon = panes[0]->GetScreenRect();
  const BalloonPlacement& p = balloon->placement();
  EXPECT_EQ(wxPoint(p.origin.x + p.tail[1].x, p.origin.y + p.tail[1].y).y, icon.y + icon.height / 2);

  wxMouseEvent click(wxEVT_LEFT_DOWN);
  frame->ProcessWindowEvent(click);
  Pump(400);
  EXPECT_EQ(CBalloonHelp::OpenCount(), 0) << "any mouse action closes it";

  frame->Close(true);
  Pump(20);
  SetExplorerProfile(nullptr);
  RegisterProgramStringTable(nullptr);
}

// The comment icon tells whether the open archive has a comment.
TEST(StatusIconBalloon, TheCommentIconSaysWhetherTheOpenArchiveHasAComment) {
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  RegisterProgramStringTable(&kExplorerStringTable);
  MemoryProfileStore profile;
  SetExplorerProfile(&profile);
  auto* frame = new CMainFrame();
  frame->Show();
  Pump(50);
  std::vector<wxStaticBitmap*> panes;
  for (wxWindow* child : frame->GetStatusBar()->GetChildren())
    if (auto* pane = dynamic_cast<wxStaticBitmap*>(child)) panes.push_back(pane);
  ASSERT_EQ(panes.size(), 3u);

  const std::string fixtures = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/";
  const struct {
    const char* archive;
    const char* title;
  } cases[] = {{"folders.zip", "ZIP Commentary Present..."}, {"utf8.zip", "No ZIP Comment!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ASSERT_EQ(frame->OpenArchive(fixtures + c.archive, ""), 0);
    Pump(20);
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(panes[1]);
    panes[1]->ProcessWindowEvent(enter);
    Pump(50);
    CBalloonHelp* balloon = OpenBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_NE(FromWx(balloon->GetTitle()).find(c.title), std::string::npos) << FromWx(balloon->GetTitle());
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    frame->ProcessWindowEvent(click);
    Pump(400);
  }

  frame->Close(true);
  Pump(20);
  SetExplorerProfile(nullptr);
  RegisterProgramStringTable(nullptr);
}

}  // namespace
