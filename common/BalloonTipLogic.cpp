/*
 * Lays out a balloon tip and times it without any window code. CalcBalloonTipBubble sizes the
 * body, tail and text, and BalloonTipWindowOrigin places the window so the tail's tip lands on a
 * point. BalloonTipSchedule turns Move, ButtonDown and Tick calls into show and hide decisions,
 * and nextDueMs tells the host when to tick next.
 */
#include "BalloonTipLogic.h"

#include <algorithm>

BalloonTipBubble CalcBalloonTipBubble(BalloonSize text, BalloonSize icon) {
  BalloonTipBubble b;
  // Example: text 100 x 30 with no icon gives a 124 x 50 body, tail tip B at (112, 65) and a 124 x
  // 75 window. A 32 x 32 icon widens it to 161 and moves the text to x 49.
  int w = text.width + 24, h = text.height + 20;
  b.textOrigin = {12, 10};
  if (icon.width > 0 || icon.height > 0) {
    w += icon.width + 5;
    h = std::max(h, icon.height);
    b.textOrigin.x += icon.width + 5;
  }
  b.bubble = {w, h};
  b.tail[0] = {w - 12, h - 10};
  b.tail[1] = {w - 12, h + 15};
  b.tail[2] = {w - 37, h - 10};
  b.window = {w, h + 25};
  return b;
}

BalloonPoint BalloonTipWindowOrigin(const BalloonTipBubble& bubble, BalloonPoint tip) {
  return {tip.x - bubble.window.width + 12, tip.y - bubble.window.height + 10};
}

void BalloonTipSchedule::Move(BalloonPoint cursor, bool overTool, int64_t nowMs) {
  cursor_ = cursor;
  // A move back onto the tip's own point neither restarts the delay nor hides the tip.
  if (cursor == tip_) return;
  if (overTool) {
    // Every move over a control starts the delay again at the new place.
    tip_ = cursor;
    pending_ = true;
    pendingSince_ = nowMs;
  } else {
    visible_ = false;
    pending_ = false;
  }
}

void BalloonTipSchedule::ButtonDown() {
  visible_ = false;
  pending_ = false;
}

bool BalloonTipSchedule::Tick(int64_t nowMs) {
  if (pending_ && nowMs - pendingSince_ >= kShowDelayMs) {
    pending_ = false;
    visible_ = true;
    lastCheck_ = nowMs;
    return true;  // shown, or moved to the new place
  }
  // While shown, the cursor is compared with the tip only once per kHideCheckMs, and never while a
  // new delay is running.
  if (visible_ && !pending_ && nowMs - lastCheck_ >= kHideCheckMs) {
    lastCheck_ = nowMs;
    if (!(cursor_ == tip_)) {
      visible_ = false;
      return true;
    }
  }
  return false;
}

int64_t BalloonTipSchedule::nextDueMs() const {
  if (pending_) return pendingSince_ + kShowDelayMs;
  if (visible_) return lastCheck_ + kHideCheckMs;
  return -1;
}
