// The explorer behaves as GTK users expect of a desktop window: a first start
// big enough to read, and a keyboard route into every menu.
#include <gtest/gtest.h>

#include <set>

#include <wx/display.h>
#include <wx/menu.h>

#include "ExplorerFrameTest.h"

namespace {

// The runner's wx environment is registered once, by MainFrameTest.cpp.

using DesktopConventions = ExplorerFrameTest;

TEST_F(DesktopConventions, AFirstStartTakesAboutTwoThirdsOfTheScreen) {
  OpenFrame();
  frame_->RestoreWindowPlacement();
  Wait(200);
  const wxRect area = wxDisplay(frame_).GetClientArea();
  const wxSize size = frame_->GetSize();
  EXPECT_GE(size.x, area.width * 6 / 10);
  EXPECT_LE(size.x, area.width * 3 / 4);
  EXPECT_GE(size.y, area.height * 6 / 10);
  EXPECT_LE(size.y, area.height * 3 / 4);
  CloseFrame();
}

TEST_F(DesktopConventions, EveryMenuOpensWithItsOwnAltLetter) {
  OpenFrame();
  const wxMenuBar* bar = frame_->GetMenuBar();
  std::set<wxChar> letters;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    const wxString label = bar->GetMenuLabel(i);
    const int at = label.Find('&');
    ASSERT_TRUE(at != wxNOT_FOUND && static_cast<size_t>(at) + 1 < label.size()) << label.utf8_str().data();
    EXPECT_TRUE(letters.insert(wxTolower(label[at + 1])).second) << "two menus share Alt+" << label.utf8_str().data();
  }
  CloseFrame();
}

}  // namespace
