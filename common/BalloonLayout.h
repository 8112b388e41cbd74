// The geometry and close rules of the balloon help window, without a display:
// where the balloon goes for an anchor (quadrant, tail, clamping to the work
// area), its sizes, and which user actions close it.
#pragma once

#include <cstdint>

struct BalloonPoint {
  int x = 0, y = 0;
  bool operator==(const BalloonPoint&) const = default;
};
struct BalloonSize {
  int width = 0, height = 0;
  bool operator==(const BalloonSize&) const = default;
};
// Edges as left, top, right, bottom (right and bottom exclusive).
struct BalloonRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(BalloonPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const BalloonRect&) const = default;
};

enum BalloonOption : uint32_t {
  CloseOnLeftButtonUp = 0x0001,
  CloseOnMiddleButtonUp = 0x0002,
  CloseOnRightButtonUp = 0x0004,
  CloseOnLeftButtonDown = 0x0008,
  CloseOnMiddleButtonDown = 0x0010,
  CloseOnRightButtonDown = 0x0020,
  CloseOnMouseMove = 0x0040,
  CloseOnKeyDown = 0x0080,
  CloseOnAnyMouseAction = 0x007F,
  DelayClose = 0x0100,
  DeleteOnDestroy = 0x0200,
  ShowCloseButton = 0x0400,
  ShowInnerShadow = 0x0800,
  ShowTopmost = 0x1000,
  NoDropShadow = 0x2000,
  NoFadeIn = 0x4000,
  NoFadeOut = 0x8000,
  NoFade = 0xC000,
};
constexpr int kBalloonTailHeight = 20;
constexpr int kBalloonMargin = 8;
constexpr int kBalloonHoverTolerance = 3;

// 0 upper right, 1 upper left, 2 lower right, 3 lower left (by the work area's halves).
int GetBalloonQuadrant(const BalloonRect& workArea, BalloonPoint anchor);

// Header beside nothing, content below it after a gap of the margin.
BalloonSize CalcClientSize(BalloonSize header, BalloonSize content);
// The client plus the margin on each side and the tail.
BalloonSize CalcWindowSize(BalloonSize client);

struct BalloonPlacement {
  int quadrant = 0;
  BalloonRect body;        // in window coordinates
  BalloonPoint tail[3];    // P0, P1 (the tip), P2 in window coordinates
  BalloonPoint origin;     // the window's top-left on the screen
  BalloonSize size;
};
// Places a window of `size` so that its tail's tip touches `anchor`, its body kept
// whole on the work area; when the window had to move sideways the tail moves back
// toward the anchor, staying inside the window.
BalloonPlacement PlaceBalloon(BalloonSize size, const BalloonRect& workArea, BalloonPoint anchor);

// The client rectangle inside a window of `size` for a quadrant.
BalloonRect BalloonClientRect(BalloonSize size, int quadrant);

// Whether the cursor went further than `tolerance` from `start` on either axis.
bool MovedBeyondTolerance(BalloonPoint start, BalloonPoint now, int tolerance);

enum class BalloonMouseAction { LeftDown, LeftUp, MiddleDown, MiddleUp, RightDown, RightUp, Move };
// Whether a mouse action anywhere in the program asks to close a balloon with `options`.
bool MouseActionCloses(uint32_t options, BalloonMouseAction action, BalloonPoint start,
                       BalloonPoint now, int tolerance);

// What a close request does: with DelayClose it only disarms (the mouse options
// and DelayClose go, the timeout starts) and the balloon stays.
struct BalloonCloseRequest {
  bool closes = false;
  bool startTimeout = false;
  uint32_t options = 0;
};
BalloonCloseRequest RequestBalloonClose(uint32_t options);

// The close button at the header's top right: pressed inside, it closes only
// when released inside.
class BalloonCloseButton {
 public:
  enum State : unsigned { kFlat = 0x4000, kHot = 0x1000, kPushed = 0x0200 };
  void Press() { state_ = kHot | kPushed; }
  // The state to draw for the cursor being inside or not.
  unsigned Move(bool inside);
  // True when the balloon is to close.
  bool Release(bool inside);
  bool pushed() const { return (state_ & kPushed) != 0; }
  unsigned state() const { return state_; }

 private:
  unsigned state_ = 0;
};
