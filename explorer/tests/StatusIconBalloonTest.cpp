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

}  // namespace
