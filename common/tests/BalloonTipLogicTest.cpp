/*
 * Checks the balloon tip's geometry and its show and hide timing. CalcBalloonTipBubble turns a
 * text size and an icon size into bubble, window, text origin and tail points, and
 * BalloonTipWindowOrigin places that window so the tail tip meets a cursor. BalloonTipSchedule is
 * driven by Move, Tick and ButtonDown calls that carry millisecond times.
 */
#include <gtest/gtest.h>

#include "BalloonTipLogic.h"

namespace {

TEST(BalloonTipLogic, BubbleSizesWithAndWithoutIcon) {
  const BalloonTipBubble plain = CalcBalloonTipBubble({100, 14}, {});
  EXPECT_EQ(plain.bubble, (BalloonSize{124, 34}));
  // The window is the 34-high bubble plus 25 more for the tail, giving 59.
  EXPECT_EQ(plain.window, (BalloonSize{124, 59}));
  EXPECT_EQ(plain.textOrigin, (BalloonPoint{12, 10}));
  const BalloonTipBubble icon = CalcBalloonTipBubble({100, 14}, {16, 16});
  EXPECT_EQ(icon.bubble, (BalloonSize{100 + 24 + 16 + 5, 34}));
  // 33 is the 12 margin, plus the 16-wide icon, plus a 5 gap.
  EXPECT_EQ(icon.textOrigin, (BalloonPoint{33, 10}));
  EXPECT_EQ(CalcBalloonTipBubble({0, 0}, {16, 40}).bubble.height, 40) << "a tall icon sets the height";
  // The tail's tip, 25 below the body, lands on the cursor.
  EXPECT_EQ(icon.tail[1], (BalloonPoint{145 - 12, 34 + 15}));
  const BalloonPoint origin = BalloonTipWindowOrigin(icon, {500, 400});
  EXPECT_EQ((BalloonPoint{origin.x + icon.tail[1].x, origin.y + icon.tail[1].y}), (BalloonPoint{500, 400}));
}

TEST(BalloonTipLogic, ShowsAfterRestingAndHidesOnLeavingOrPressing) {
  BalloonTipSchedule s;
  s.Move({10, 10}, true, 0);
  EXPECT_FALSE(s.Tick(499));
  EXPECT_FALSE(s.visible());
  s.Move({11, 10}, true, 300);  // one pixel further restarts the delay there
  EXPECT_FALSE(s.Tick(700));
  // 800 is 500 after the move at 300. Tick is true only on the tick that shows the tip.
  EXPECT_TRUE(s.Tick(800));
  EXPECT_TRUE(s.visible());
  EXPECT_EQ(s.tipPosition(), (BalloonPoint{11, 10}));
  EXPECT_FALSE(s.Tick(1300)) << "the cursor stays: the check keeps it";
  s.Move({40, 40}, false, 1400);
  EXPECT_FALSE(s.visible()) << "off every control: hidden at once";

  s.Move({60, 60}, true, 2000);
  s.Tick(2500);
  ASSERT_TRUE(s.visible());
  // A button press hides the tip and leaves nothing due.
  s.ButtonDown();
  EXPECT_FALSE(s.visible());
  EXPECT_EQ(s.nextDueMs(), -1);
}

}  // namespace
