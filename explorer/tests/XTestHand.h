// A user's hand on the display under Xvfb: pointer moves, clicks, drags and keys
// sent as XTest events from a thread and display connection of its own, so the
// program's loop (and the loops of its menus) keeps running meanwhile.
#pragma once

#if BRONTAL_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's macro would take a name the tests use (the user script's Always).
#undef Always

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <wx/gdicmn.h>
#include <wx/utils.h>

class XTestHand {
 public:
  ~XTestHand() {
    if (thread_.joinable()) thread_.join();
  }
  // Starts `steps` on the hand's thread, then runs the window's events until
  // they are done (at most `timeoutMs`). False when they did not finish.
  bool Do(std::function<void(XTestHand&)> steps, int timeoutMs = 8000) {
    done_ = false;
    thread_ = std::thread([this, steps] {
      display_ = XOpenDisplay(nullptr);
      if (display_ != nullptr) {
        steps(*this);
        XCloseDisplay(display_);
      }
      done_ = true;
    });
    const wxLongLong end = wxGetLocalTimeMillis() + timeoutMs;
    while (!done_ && wxGetLocalTimeMillis() < end) {
      wxYield();
      wxMilliSleep(5);
    }
    const bool finished = done_;
    if (finished) thread_.join();
    return finished;
  }

  // Only on the hand's thread, inside Do.
  void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void MoveTo(wxPoint at) {
    XTestFakeMotionEvent(display_, -1, at.x, at.y, 0);
    Flush(40);
  }
  void Button(int button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, 0);
    Flush(60);
  }
  void Click(wxPoint at, int button = 1) {
    MoveTo(at);
    Button(button, true);
    Button(button, false);
  }
  void DoubleClick(wxPoint at) {
    Click(at);
    Click(at);
  }
  // Pressed at `from`, moved in steps to `to`, released there.
  void Drag(wxPoint from, wxPoint to) {
    MoveTo(from);
    Button(1, true);
    constexpr int kSteps = 20;
    for (int i = 1; i <= kSteps; ++i)
      MoveTo(wxPoint(from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps));
    Pause(100);
    Button(1, false);
  }
  // A key, with Alt held when `alt`, Ctrl when `ctrl` and Shift when `shift`.
  void Key(KeySym key, bool alt = false, bool ctrl = false, bool shift = false) {
    const KeyCode altCode = XKeysymToKeycode(display_, XK_Alt_L);
    const KeyCode ctrlCode = XKeysymToKeycode(display_, XK_Control_L);
    const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
    if (alt) XTestFakeKeyEvent(display_, altCode, True, 0);
    if (ctrl) XTestFakeKeyEvent(display_, ctrlCode, True, 0);
    if (shift) XTestFakeKeyEvent(display_, shiftCode, True, 0);
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    if (shift) XTestFakeKeyEvent(display_, shiftCode, False, 0);
    if (ctrl) XTestFakeKeyEvent(display_, ctrlCode, False, 0);
    if (alt) XTestFakeKeyEvent(display_, altCode, False, 0);
    Flush(80);
  }

 private:
  void Flush(int pauseMs) {
    XFlush(display_);
    Pause(pauseMs);
  }

  Display* display_ = nullptr;
  std::thread thread_;
  std::atomic<bool> done_{false};
};
#endif
