/*
 * Tests the binary window-placement record and the fitting of a saved rectangle onto the current
 * displays. Also tests per-section dialog state kept in the program profile. The sheet-state test
 * runs while a TemporaryHive exists, and it writes its page and placement through CSheetState and
 * ProgramProfile.
 */
#include <gtest/gtest.h>

#include "ProgramProfile.h"
#include "SheetState.h"
#include "TemporaryHive.h"

namespace {

TEST(WindowPlacement, RecordRoundTripsAndOnlyAWholeRecordIsTaken) {
  WindowPlacement placement;
  placement.showCmd = WindowPlacement::kShowMaximized;
  placement.normal = {-20, 30, 620, 510};
  const auto record = placement.Encode();
  std::vector<uint8_t> bytes(record.begin(), record.end());
  // The record is exactly 44 bytes; Decode rejects any other length, as the 43-byte cases show.
  ASSERT_EQ(bytes.size(), 44u);
  const auto decoded = WindowPlacement::Decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->showCmd, WindowPlacement::kShowMaximized);
  EXPECT_EQ(decoded->normal.left, -20);
  EXPECT_EQ(decoded->normal.bottom, 510);

  bytes.pop_back();
  EXPECT_FALSE(WindowPlacement::Decode(bytes)) << "43 bytes";
  // left equal to right gives zero width, and such a record is refused as well.
  placement.normal = {10, 10, 10, 50};
  const auto empty = placement.Encode();
  EXPECT_FALSE(WindowPlacement::Decode({empty.begin(), empty.end()})) << "no area";
}

TEST(WindowPlacement, FittingOntoDisplays) {
  const std::vector<PlacementRect> displays = {{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}};
  // Rectangles are left, top, right, bottom. Off all displays, the 400x300 window keeps its size
  // at the first display's bottom right: 1280-400=880 and 1024-300=724. Mostly on the second
  // display, it is shifted inside: 3200-400=2800, with top 0. A window too large is shrunk to fill
  // the display holding more of it: 1720x1080 on the second against 1280x1024 on the first.
  struct Case { PlacementRect window; PlacementRect expected; } cases[] = {
      {{100, 100, 500, 400}, {100, 100, 500, 400}},          // visible: unchanged
      {{5000, 5000, 5400, 5300}, {880, 724, 1280, 1024}},    // gone display: onto the first
      {{3000, -50, 3400, 250}, {2800, 0, 3200, 300}},        // mostly on the second
      {{-100, -100, 3000, 3000}, {1280, 0, 3200, 1080}},     // too big: shrunk onto the larger share
  };
  for (const Case& c : cases) {
    const PlacementRect fitted = FitOntoDisplays(c.window, displays);
    EXPECT_EQ(fitted.left, c.expected.left);
    EXPECT_EQ(fitted.top, c.expected.top);
    EXPECT_EQ(fitted.right, c.expected.right);
    EXPECT_EQ(fitted.bottom, c.expected.bottom);
  }
}

TEST(SheetState, PageIndexAndPlacementPerSection) {
  TemporaryHive hive;
  CSheetState state("DialogSheets\\ShowSettings");
  // With nothing saved, -1 asks for the saved page and gets 0, and there is no placement.
  EXPECT_EQ(state.StartPage(-1), 0);
  EXPECT_FALSE(state.LoadPlacement());

  WindowPlacement placement;
  placement.normal = {1, 2, 301, 202};
  state.Save(2, placement);
  EXPECT_EQ(state.StartPage(-1), 2);
  EXPECT_EQ(state.StartPage(1), 1) << "an explicit page wins";
  ASSERT_TRUE(state.LoadPlacement());
  EXPECT_EQ(state.LoadPlacement()->normal.right, 301);
  // ResolvePage keeps a page below the page count and falls back to 0 otherwise.
  EXPECT_EQ(CSheetState::ResolvePage(2, 3), 2);
  EXPECT_EQ(CSheetState::ResolvePage(5, 3), 0);

  const std::vector<uint8_t> shortRecord(43, 0);
  // Overwrites the stored value directly, under the same section and key names that CSheetState
  // reads.
  ProgramProfile().WriteBinary("DialogSheets\\ShowSettings", "WindowPlacement", shortRecord.data(),
                               shortRecord.size());
  EXPECT_FALSE(state.LoadPlacement()) << "a 43-byte placement is ignored";
}

}  // namespace
