/*
 * Checks that once control tooltips are installed, each control created afterwards gets the
 * registered string whose id matches its window id. A control is left without one when it has its
 * own tip, a balloon tip or an id with no string, or when it is top-level; windows made before the
 * installation are left alone.
 */
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>

#include "BalloonToolTip.h"
#include "ControlToolTipIds.h"
#include "ControlToolTips.h"
#include "StringTable.h"
#include "WxText.h"

namespace {

const StringTableEntry kTipTexts[] = {
    {1001, "Pick the folder to extract to"},
    {1002, "Has a balloon tip instead"},
    {5020, "A control whose id was moved out of the reserved range"},
    {700, "Made before the installation"},
};
const CStringTable kTipTable(kTipTexts);

void RunEventsFor(long ms) {
  wxStopWatch watch;
  while (watch.Time() < ms) {
    wxYield();
    wxMilliSleep(5);
  }
}

std::string ToolTipOf(wxWindow* window) { return FromWx(window->GetToolTipText()); }

TEST(ControlToolTips, LaterControlsGetTheTipNumberedLikeTheirId) {
  RegisterProgramStringTable(&kTipTable);
  auto* earlier = new wxDialog(nullptr, wxID_ANY, "earlier");
  auto* earlierButton = new wxButton(earlier, 700, "Early");
  // A second install call returns false while the first one is still in place.
  ASSERT_TRUE(InstallControlToolTips());
  EXPECT_FALSE(InstallControlToolTips()) << "installed once";

  auto* dialog = new wxDialog(nullptr, wxID_ANY, "later");
  auto* folder = new wxButton(dialog, 1001, "Folder", wxPoint(10, 10));
  auto* ok = new wxButton(dialog, wxID_OK, "OK", wxPoint(10, 50));
  auto* own = new wxButton(dialog, 1001, "Own", wxPoint(10, 90));
  own->SetToolTip("my own tip");
  auto* balloon = new wxButton(dialog, 1002, "Balloon", wxPoint(10, 130));
  // WindowControlId turns string id 5020 into the window id this control must carry for the lookup
  // to find that string again.
  auto* moved = new wxStaticText(dialog, WindowControlId(5020), "Moved", wxPoint(10, 170));
  auto* low = new wxStaticText(dialog, 37, "Low", wxPoint(10, 200));
  CBalloonToolTip tips;
  ASSERT_TRUE(tips.Create(dialog));
  tips.AddTool(balloon, 1002, 1);
  dialog->Show();
  earlier->Show();
  // Events run for 100 ms after both dialogs are shown, before any tooltip is read.
  RunEventsFor(100);

  EXPECT_EQ(ToolTipOf(folder), "Pick the folder to extract to");
  EXPECT_EQ(ToolTipOf(ok), "") << "OK has no tip";
  EXPECT_EQ(ToolTipOf(own), "my own tip");
  EXPECT_EQ(ToolTipOf(balloon), "") << "a balloon tip is not doubled";
  EXPECT_EQ(ToolTipOf(moved), "A control whose id was moved out of the reserved range");
  EXPECT_EQ(ToolTipOf(low), "");
  EXPECT_EQ(ToolTipOf(earlierButton), "") << "windows made before the installation stay as they are";
  EXPECT_EQ(ToolTipOf(dialog), "") << "top-level windows never get one";

  RemoveControlToolTips();
  dialog->Destroy();
  earlier->Destroy();
  RunEventsFor(20);
  // The string table is unregistered only after the dialogs are gone and events have run.
  RegisterProgramStringTable(nullptr);
}

}  // namespace
