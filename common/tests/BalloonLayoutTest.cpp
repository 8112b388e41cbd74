#include <gtest/gtest.h>

#include <algorithm>

#include "BalloonLayout.h"

namespace {

const BalloonRect kWorkArea{0, 0, 1280, 1000};

TEST(BalloonLayout, QuadrantTailAndOriginPutTheTipOnTheAnchor) {
  // A 200-pixel window in the upper left quadrant.
  const BalloonPlacement p = PlaceBalloon({200, 100}, kWorkArea, {300, 200});
  EXPECT_EQ(p.quadrant, 1);
  EXPECT_EQ(p.tail[0], (BalloonPoint{65, 21}));
  EXPECT_EQ(p.tail[1], (BalloonPoint{45, 1}));
  EXPECT_EQ(p.tail[2], (BalloonPoint{45, 21}));
  EXPECT_EQ(p.origin, (BalloonPoint{255, 199}));
  EXPECT_EQ(p.body, (BalloonRect{0, 20, 200, 100}));

  const struct {
    BalloonPoint anchor;
    int quadrant;
  } quadrants[] = {{{900, 100}, 0}, {{100, 100}, 1}, {{900, 900}, 2}, {{100, 900}, 3}};
  for (const auto& c : quadrants) {
    const BalloonPlacement q = PlaceBalloon({200, 100}, kWorkArea, c.anchor);
    EXPECT_EQ(q.quadrant, c.quadrant);
    EXPECT_EQ(q.origin.x + q.tail[1].x, c.anchor.x) << "quadrant " << c.quadrant;
    EXPECT_EQ(q.origin.y + q.tail[1].y, c.anchor.y) << "quadrant " << c.quadrant;
  }
}

TEST(BalloonLayout, SizesAndNarrowWindows) {
  EXPECT_EQ(CalcClientSize({120, 16}, {80, 40}), (BalloonSize{120, 64}));
  EXPECT_EQ(CalcWindowSize({120, 64}), (BalloonSize{136, 100}));
  // Narrower than 36: every tail point is pushed into [8, width - 8].
  const BalloonPlacement thin = PlaceBalloon({30, 60}, kWorkArea, {100, 100});
  for (const BalloonPoint& point : thin.tail) {
    EXPECT_GE(point.x, 8);
    EXPECT_LE(point.x, 22);
  }
}

TEST(BalloonLayout, KeptOnTheWorkArea) {
  // Near the left edge the window starts at the edge and the tip moves left.
  const BalloonPlacement left = PlaceBalloon({200, 100}, kWorkArea, {10, 200});
  EXPECT_EQ(left.origin.x, 0);
  EXPECT_EQ(left.tail[1].x, 10) << "the tip still touches the anchor";
  // An anchor below the work area (on a panel): the body ends at the bottom edge.
  const BalloonPlacement below = PlaceBalloon({200, 100}, kWorkArea, {900, 1020});
  EXPECT_EQ(below.quadrant, 2);
  EXPECT_EQ(below.origin.y + 100 - kBalloonTailHeight, 1000);
  EXPECT_LT(below.origin.y + below.tail[1].y, 1020) << "the tail points toward it without touching";
}

// Whatever the anchor (at, near or beyond an edge of the work area, which may
// start beside a dock or below a panel), the body is whole on the work area and
// the tail whole in the window, its tip on the anchor when the anchor is on it.
TEST(BalloonLayout, BodyWholeOnTheWorkAreaAndTailWholeInTheWindow) {
  const struct {
    BalloonRect area;
    BalloonSize size;
  } screens[] = {
      {{0, 0, 1280, 1024}, {443, 78}},
      {{0, 0, 640, 480}, {325, 95}},
      {{0, 0, 640, 480}, {300, 400}},  // taller than half the screen
      {{70, 27, 1920, 1080}, {443, 78}},  // a dock on the left, a panel on top
  };
  for (const auto& [area, size] : screens) {
    const BalloonPoint anchors[] = {
        {area.left, area.top + 200}, {area.left + 5, area.top + 100}, {area.left - 30, area.top + 300},
        {area.left, area.top},       {area.left + 5, area.bottom - 3}, {area.right - 3, area.top + 100},
        {area.right - 1, area.bottom - 1}, {area.left + 19, area.top + 177},
    };
    for (const BalloonPoint anchor : anchors) {
      SCOPED_TRACE(testing::Message() << "work area from " << area.left << "," << area.top << " size "
                                      << size.width << "x" << size.height << ", anchor " << anchor.x << ","
                                      << anchor.y);
      const BalloonPlacement p = PlaceBalloon(size, area, anchor);
      EXPECT_GE(p.origin.x + p.body.left, area.left);
      EXPECT_LE(p.origin.x + p.body.right, area.right);
      EXPECT_GE(p.origin.y + p.body.top, area.top);
      EXPECT_LE(p.origin.y + p.body.bottom, area.bottom);
      for (const BalloonPoint& point : p.tail) {
        EXPECT_GE(point.x, 0);
        EXPECT_LT(point.x, size.width);
      }
      if (area.Contains(anchor)) {
        EXPECT_EQ(p.origin.x + p.tail[1].x, anchor.x) << "the tip on the anchor";
      }
      const int baseLeft = std::min(p.tail[0].x, p.tail[2].x);
      EXPECT_EQ(std::max(p.tail[0].x, p.tail[2].x) - baseLeft, 20) << "the base keeps its width";
      EXPECT_GE(baseLeft, 8) << "the base on the body's straight edge";
    }
  }
}

TEST(BalloonLayout, MouseActionsByOption) {
  const BalloonPoint start{100, 100};
  EXPECT_FALSE(MouseActionCloses(CloseOnMouseMove, BalloonMouseAction::Move, start, {103, 97}, 3));
  EXPECT_TRUE(MouseActionCloses(CloseOnMouseMove, BalloonMouseAction::Move, start, {104, 100}, 3));
  EXPECT_FALSE(MouseActionCloses(CloseOnLeftButtonDown, BalloonMouseAction::Move, start, {200, 200}, 3));
  EXPECT_TRUE(MouseActionCloses(CloseOnAnyMouseAction, BalloonMouseAction::RightUp, start, start, 3));
  EXPECT_FALSE(MouseActionCloses(CloseOnLeftButtonDown, BalloonMouseAction::LeftUp, start, start, 3));
}

TEST(BalloonLayout, DelayCloseOnlyDisarmsTheFirstRequest) {
  const uint32_t armed = DelayClose | CloseOnAnyMouseAction | CloseOnKeyDown;
  const BalloonCloseRequest first = RequestBalloonClose(armed);
  EXPECT_FALSE(first.closes);
  EXPECT_TRUE(first.startTimeout) << "with timeout 0 nothing will close it but the user";
  EXPECT_EQ(first.options, uint32_t{CloseOnKeyDown}) << "the mouse options go, the key stays";
  EXPECT_FALSE(MouseActionCloses(first.options, BalloonMouseAction::LeftDown, {}, {}, 3));
  EXPECT_TRUE(RequestBalloonClose(first.options).closes);
}

TEST(BalloonLayout, CloseButtonReleasedOutsideKeepsTheBalloon) {
  BalloonCloseButton button;
  button.Press();
  EXPECT_EQ(button.Move(false), unsigned{BalloonCloseButton::kFlat});
  EXPECT_FALSE(button.Release(false));
  EXPECT_EQ(button.Move(false), unsigned{BalloonCloseButton::kFlat});
  button.Press();
  EXPECT_EQ(button.Move(true), unsigned{BalloonCloseButton::kHot | BalloonCloseButton::kPushed});
  EXPECT_TRUE(button.Release(true));
}

}  // namespace
