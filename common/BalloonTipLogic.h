// The balloon tooltip's bubble geometry and its show/hide timing, without a
// display: a tip shows 500 ms after the cursor rests on a registered control,
// with the tail's tip on the cursor, and goes when the cursor moves off or a
// mouse button is pressed.
#pragma once

#include <cstdint>

#include "BalloonLayout.h"

struct BalloonTipBubble {
  BalloonSize bubble;       // the rounded body, W x H
  BalloonPoint tail[3];     // A, B (the tip, 25 below the body), C
  BalloonSize window;       // W x (H + 25)
  BalloonPoint textOrigin;  // where the text starts inside the window
};
// The bubble for a text of `text` size and an icon of `icon` size (0 x 0 for none).
BalloonTipBubble CalcBalloonTipBubble(BalloonSize text, BalloonSize icon);
// The window's top-left so that the tail's tip lies on `tip`.
BalloonPoint BalloonTipWindowOrigin(const BalloonTipBubble& bubble, BalloonPoint tip);

class BalloonTipSchedule {
 public:
  static constexpr int64_t kShowDelayMs = 500;
  static constexpr int64_t kHideCheckMs = 500;

  // The cursor moved to `cursor`; `overTool` when it is over a registered control.
  void Move(BalloonPoint cursor, bool overTool, int64_t nowMs);
  // A mouse button went down.
  void ButtonDown();
  // Time passed: shows a pending tip when its delay ran out, hides a shown one
  // when the cursor left its position. True when the visibility changed.
  bool Tick(int64_t nowMs);

  bool visible() const { return visible_; }
  bool pending() const { return pending_; }
  BalloonPoint tipPosition() const { return tip_; }
  // When the next Tick is due, or -1 when nothing waits.
  int64_t nextDueMs() const;

 private:
  BalloonPoint tip_{-1000000, -1000000};
  BalloonPoint cursor_{-1000000, -1000000};
  bool visible_ = false;
  bool pending_ = false;
  int64_t pendingSince_ = 0;
  int64_t lastCheck_ = 0;
};
