/*
 * Exercises the hover balloon tooltip on a real frame: registering a control by string id, the
 * delay before the bubble shows, the tail pinned to the cursor, and hiding on a click or when the
 * cursor leaves. The program string table is registered first so id 361 resolves to a text, and it
 * is cleared at the end.
 */
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>

#include "BalloonTipWnd.h"
#include "BalloonToolTip.h"
#include "StringTable.h"

namespace {

const StringTableEntry kBalloonTexts[] = {{361, "Press the &UnZIP Files to Extract to the selected folder"}};
const CStringTable kBalloonTable(kBalloonTexts);

// Runs events for a fixed time with no early exit, because the checks read state only after the
// tooltip's delay.
void Pump(long ms) {
  wxStopWatch watch;
  while (watch.Time() < ms) {
    wxYield();
    wxMilliSleep(5);
  }
}

TEST(BalloonToolTip, AHoverShowsTheBubbleOnTheCursorAndAClickHidesIt) {
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  RegisterProgramStringTable(&kBalloonTable);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "tips", wxPoint(100, 100), wxSize(400, 300));
  auto* button = new wxButton(frame, wxID_ANY, "UnZIP", wxPoint(150, 150));
  frame->Show();
  Pump(50);
  {
    CBalloonToolTip tips;
    // Create fails without a parent window.
    EXPECT_FALSE(tips.Create(nullptr));
    ASSERT_TRUE(tips.Create(frame));
    tips.AddTool(button, 0, 1);
    EXPECT_FALSE(CBalloonToolTip::IsTool(button)) << "string id 0 registers nothing";
    tips.AddTool(button, 361, 1);
    EXPECT_TRUE(CBalloonToolTip::IsTool(button));

    wxMouseEvent move(wxEVT_MOTION);
    move.SetEventObject(button);
    move.SetPosition(wxPoint(5, 6));
    button->ProcessWindowEvent(move);
    CBalloonTipWnd* bubble = tips.window();
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->IsShown()) << "not before the delay";
    // 700 ms of events covers the hover delay; right after the motion the bubble was still hidden.
    Pump(700);
    ASSERT_TRUE(bubble->IsShown());
    const wxPoint cursor = button->ClientToScreen(wxPoint(5, 6));
    const BalloonTipBubble& b = bubble->bubble();
    // tail[1] is the tail tip relative to the bubble's origin, so the window must be placed with
    // that tip on the cursor's screen point.
    EXPECT_EQ(bubble->GetPosition() + wxPoint(b.tail[1].x, b.tail[1].y), cursor);
    EXPECT_EQ(bubble->GetSize(), wxSize(b.window.width, b.window.height));
    EXPECT_EQ(b.textOrigin.x, 12 + 16 + 5) << "icon kind 1 shows the information icon";

    // Leaving the control onto the bubble's own tail keeps it.
    wxMouseEvent ontoTail(wxEVT_LEAVE_WINDOW);
    ontoTail.SetEventObject(button);
    ontoTail.SetPosition(wxPoint(5, 6));
    button->ProcessWindowEvent(ontoTail);
    EXPECT_TRUE(bubble->IsShown());

    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    EXPECT_FALSE(bubble->IsShown());

    // Shown again after a rest, it goes when the cursor leaves the control.
    move.SetPosition(wxPoint(8, 6));
    button->ProcessWindowEvent(move);
    Pump(700);
    ASSERT_TRUE(bubble->IsShown());
    wxMouseEvent away(wxEVT_LEAVE_WINDOW);
    away.SetEventObject(button);
    away.SetPosition(wxPoint(-200, 300));
    button->ProcessWindowEvent(away);
    EXPECT_FALSE(bubble->IsShown());
  }
  EXPECT_FALSE(CBalloonToolTip::IsTool(button)) << "the tools go with their tooltip object";
  frame->Destroy();
  // Destroy is delayed, so events run briefly for the frame to go before the string table is
  // unregistered.
  Pump(20);
  RegisterProgramStringTable(nullptr);
}

}  // namespace
