// A user's press on a progress window's Stop while an operation runs: the
// pointer clicks it from a thread and display connection of its own, a while
// after the window was first seen, as a real press comes whatever the program
// is doing. What the test measures is the time from that press to the end of
// the operation. Without the X test extension the press is sent from the
// window's own loop instead, which cannot show a late answer.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <wx/button.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#if BRONTAL_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's macros would take names the tests use (the user script's Always, Status()).
#undef Always
#undef Status
#endif

// Seconds from a press on Stop to the end of the operation a test accepts: a
// user expects half a second; the rest is room for a loaded machine's disk.
// Copies in gigabyte steps took one to two and a half seconds here.
constexpr double kStopBound = 0.8;

class StopPress : public wxTimer {
 public:
  using Clock = std::chrono::steady_clock;

  // `isTheWindow` picks the progress window among the top-level windows.
  StopPress(std::function<bool(wxTopLevelWindow*)> isTheWindow, int delayMs)
      : isTheWindow_(std::move(isTheWindow)), delayMs_(delayMs) {
    Start(20);
  }
  ~StopPress() override {
    wxTimer::Stop();
    if (hand_.joinable()) hand_.join();
  }

  // Once the operation has ended: true when Stop was pressed.
  bool pressed() {
    if (hand_.joinable()) hand_.join();
    return pressedAt_.load() != Clock::time_point{};
  }
  Clock::time_point pressedAt() const { return pressedAt_.load(); }

  void Notify() override {
    if (seen_) return;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* top = dynamic_cast<wxTopLevelWindow*>(window);
      if (top == nullptr || !top->IsShown() || !isTheWindow_(top)) continue;
      auto* stop = dynamic_cast<wxButton*>(top->FindWindow(wxID_CANCEL));
      if (stop == nullptr) continue;
      seen_ = true;
#if BRONTAL_HAVE_XTEST
      const wxPoint at = stop->GetScreenRect().GetPosition() + stop->GetSize() / 2;
      hand_ = std::thread([this, at] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        XTestFakeMotionEvent(display, -1, at.x, at.y, 0);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pressedAt_ = Clock::now();
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        XCloseDisplay(display);
      });
#else
      wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
      press.SetEventObject(stop);
      stop->ProcessWindowEvent(press);
      pressedAt_ = Clock::now();
#endif
      return;
    }
  }

 private:
  std::function<bool(wxTopLevelWindow*)> isTheWindow_;
  int delayMs_;
  bool seen_ = false;
  std::thread hand_;
  std::atomic<Clock::time_point> pressedAt_{Clock::time_point{}};
};
