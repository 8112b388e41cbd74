/*
 * Computes the balloon window's geometry and close decisions from plain numbers. PlaceBalloon asks
 * GetBalloonQuadrant which side of the anchor the body goes on, lays out the tail from a quarter
 * of the width, clamps the window onto the work area and then shifts the tail back toward the
 * anchor. BalloonClientRect gives the client area for the same quadrant, and CalcClientSize with
 * CalcWindowSize produce the size PlaceBalloon expects. MouseActionCloses and RequestBalloonClose
 * turn option bits into close decisions, while BalloonCloseButton tracks its pushed state across
 * Press, Move and Release.
 */
#include "BalloonLayout.h"

#include <algorithm>
#include <cstdlib>

int GetBalloonQuadrant(const BalloonRect& workArea, BalloonPoint anchor) {
  // An anchor exactly on a midline counts as lower or right.
  const bool upper = anchor.y < workArea.top + workArea.Height() / 2;
  const bool left = anchor.x < workArea.left + workArea.Width() / 2;
  if (upper) return left ? 1 : 0;
  return left ? 3 : 2;
}

BalloonSize CalcClientSize(BalloonSize header, BalloonSize content) {
  return {std::max(header.width, content.width), header.height + kBalloonMargin + content.height};
}

BalloonSize CalcWindowSize(BalloonSize client) {
  return {client.width + 2 * kBalloonMargin, client.height + 2 * kBalloonMargin + kBalloonTailHeight};
}

BalloonPlacement PlaceBalloon(BalloonSize size, const BalloonRect& workArea, BalloonPoint anchor) {
  BalloonPlacement p;
  p.size = size;
  const int cx = size.width, cy = size.height;
  p.quadrant = GetBalloonQuadrant(workArea, anchor);
  const bool below = p.quadrant == 0 || p.quadrant == 1;
  p.body = below ? BalloonRect{0, kBalloonTailHeight, cx, cy} : BalloonRect{0, 0, cx, cy - kBalloonTailHeight};
  // For example, a width of 200 gives q = 45. In quadrant 0 the tail is then (135,21), (155,1),
  // (155,21), with the tip 1 pixel below the window top.
  const int q = (cx - 20) / 4;
  switch (p.quadrant) {
    case 0: p.tail[0] = {3 * q, 21}; p.tail[1] = {3 * q + 20, 1}; p.tail[2] = {3 * q + 20, 21}; break;
    case 1: p.tail[0] = {q + 20, 21}; p.tail[1] = {q, 1}; p.tail[2] = {q, 21}; break;
    case 2: p.tail[0] = {3 * q, cy - 22}; p.tail[1] = {3 * q + 20, cy - 2}; p.tail[2] = {3 * q + 20, cy - 22}; break;
    default: p.tail[0] = {q + 20, cy - 22}; p.tail[1] = {q, cy - 2}; p.tail[2] = {q, cy - 22}; break;
  }
  // This keeps every tail x at least 8 pixels inside the window's sides.
  for (BalloonPoint& point : p.tail) point.x = std::clamp(point.x, 8, std::max(8, cx - 8));

  // The body whole on the work area, its left edge first where it is wider.
  const BalloonPoint wanted{anchor.x - p.tail[1].x, anchor.y - p.tail[1].y};
  BalloonPoint origin = wanted;
  origin.x = std::max(std::min(origin.x, workArea.right - cx), workArea.left);
  // The bound on y uses the body, not the whole window, so the tail may hang off the work area
  // while the body stays on it.
  origin.y = std::max(std::min(origin.y, workArea.bottom - p.body.bottom), workArea.top - p.body.top);
  // Moved sideways, the tail goes back toward the anchor: its base as far as the
  // body's straight edge allows, its tip onto the anchor but never out of the window.
  const int shift = wanted.x - origin.x;
  const int baseLeft = std::min(p.tail[0].x, p.tail[2].x), baseRight = std::max(p.tail[0].x, p.tail[2].x);
  // Example: window 200 wide, quadrant 0, work area 0 to 1000, anchor x 990. The wanted x is 835,
  // the origin becomes 800, and the shift is 35. The base moves to 170 and 190 and the tip to 190,
  // which lands the tip on 990 again.
  const int baseShift = std::max(std::min(shift, cx - 8 - baseRight), 8 - baseLeft);
  p.tail[0].x += baseShift;
  p.tail[2].x += baseShift;
  p.tail[1].x = std::clamp(p.tail[1].x + shift, 0, std::max(0, cx - 1));
  p.origin = origin;
  return p;
}

BalloonRect BalloonClientRect(BalloonSize size, int quadrant) {
  BalloonRect r{kBalloonMargin, kBalloonMargin, size.width - kBalloonMargin, size.height - kBalloonMargin};
  if (quadrant == 0 || quadrant == 1) r.top += kBalloonTailHeight;
  else r.bottom -= kBalloonTailHeight;
  r.right = std::max(r.right, r.left);
  // A window too small for the margins and tail gives an empty rectangle rather than one with
  // negative size.
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

bool MovedBeyondTolerance(BalloonPoint start, BalloonPoint now, int tolerance) {
  // The test is strict: with a tolerance of 3, moving 3 pixels does not count, but moving 4 does.
  return std::abs(now.x - start.x) > tolerance || std::abs(now.y - start.y) > tolerance;
}

bool MouseActionCloses(uint32_t options, BalloonMouseAction action, BalloonPoint start,
                       BalloonPoint now, int tolerance) {
  switch (action) {
    case BalloonMouseAction::LeftDown: return options & CloseOnLeftButtonDown;
    case BalloonMouseAction::LeftUp: return options & CloseOnLeftButtonUp;
    case BalloonMouseAction::MiddleDown: return options & CloseOnMiddleButtonDown;
    case BalloonMouseAction::MiddleUp: return options & CloseOnMiddleButtonUp;
    case BalloonMouseAction::RightDown: return options & CloseOnRightButtonDown;
    case BalloonMouseAction::RightUp: return options & CloseOnRightButtonUp;
    case BalloonMouseAction::Move:
      return (options & CloseOnMouseMove) && MovedBeyondTolerance(start, now, tolerance);
  }
  return false;
}

BalloonCloseRequest RequestBalloonClose(uint32_t options) {
  // The mask 0x017F removes CloseOnAnyMouseAction and DelayClose but keeps CloseOnKeyDown.
  if (options & DelayClose) return {false, true, options & ~uint32_t{0x017F}};
  return {true, false, options};
}

unsigned BalloonCloseButton::Move(bool inside) {
  unsigned next = inside ? unsigned{kHot} : unsigned{kFlat};
  if (inside && pushed()) next |= kPushed;
  // A pushed button stays pushed until released, wherever the cursor goes.
  state_ = next | (state_ & kPushed);
  return next;
}

bool BalloonCloseButton::Release(bool inside) {
  if (!pushed()) return false;
  state_ &= ~unsigned{kPushed};
  return inside;
}
