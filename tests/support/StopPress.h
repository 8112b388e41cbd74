// A user's press on a progress window's Stop while an operation runs: the
// pointer clicks it from a thread and display connection of its own, a while
// after the window was first seen, as a real press comes whatever the program
// is doing. What the test measures is the time from that press to the end of
// the operation. Without the X test extension the press is sent from the
// window's own loop instead, which cannot show a late answer.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <wx/button.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#if BRONTAL_HAVE_XTEST
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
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

// The bound for this machine as it is now: a few of the program's 8 MiB copy
// steps, timed here as it makes them (a hole read, its bytes written), so a
// disk made slow by other work widens it; gigabyte steps stay far past it.
inline double StopBound(const std::string& folder) {
  constexpr size_t kStep = size_t{8} << 20;
  constexpr int kSteps = 4;
  const std::string from = folder + "/.pace-from", to = folder + "/.pace-to";
  const int in = ::open(from.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  double seconds = 0;
  if (in >= 0 && out >= 0 && ::ftruncate(in, kStep * kSteps) == 0) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i)
      if (::copy_file_range(in, nullptr, out, nullptr, kStep, 0) <= 0) break;
    ::fdatasync(out);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  ::unlink(from.c_str());
  ::unlink(to.c_str());
  return std::max(kStopBound, 0.3 + 6 * seconds / kSteps);
}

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
    ended_ = true;
    if (hand_.joinable()) hand_.join();
  }

  // Once the operation has ended: true when Stop was pressed.
  bool pressed() {
    ended_ = true;
    if (hand_.joinable()) hand_.join();
    return pressedAt_.load() != Clock::time_point{};
  }
  Clock::time_point pressedAt() const { return pressedAt_.load(); }
  // Whether the press reached Stop: a press that missed it tells nothing of the program.
  bool reached() const { return reached_; }

  void Notify() override {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* top = dynamic_cast<wxTopLevelWindow*>(window);
      if (top == nullptr || !top->IsShown() || !isTheWindow_(top)) continue;
      auto* stop = dynamic_cast<wxButton*>(top->FindWindow(wxID_CANCEL));
      if (stop == nullptr) continue;
#if BRONTAL_HAVE_XTEST
      // Followed until the press: the window manager may still place the
      // window after it was first seen, and a press where Stop stood before
      // would miss it.
      const wxPoint at = stop->GetScreenRect().GetPosition() + stop->GetSize() / 2;
      stopAt_.store(Packed(at));
      FollowFrame(top);
      // An operation may show a new progress window after the first one seen.
      if (watched_.get() != stop) {
        watched_ = stop;
        stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
          reached_ = true;
          event.Skip();
        });
      }
      if (seen_) return;
      seen_ = true;
      hand_ = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        // A user presses Stop once it is on the screen: an operation may close
        // its first progress window and map the next one a while later (late
        // on a loaded machine), and a press between the two would miss both.
        // This connection names no window but the root: one the program
        // closed meanwhile would be an X error.
        while (!ended_.load()) {
          const wxPoint at = Unpacked(stopAt_.load());
          XTestFakeMotionEvent(display, -1, at.x, at.y, 0);
          XSync(display, False);
          if (PointerIsOver(display, frameAt_.load())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pressedAt_ = Clock::now();
            XTestFakeButtonEvent(display, 1, True, 0);
            XTestFakeButtonEvent(display, 1, False, 0);
            XFlush(display);
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(display);
      });
#else
      if (seen_) return;
      seen_ = true;
      wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
      press.SetEventObject(stop);
      stop->ProcessWindowEvent(press);
      reached_ = true;
      pressedAt_ = Clock::now();
#endif
      return;
    }
  }

 private:
#if BRONTAL_HAVE_XTEST
  // The window manager's frame around a top-level window: what is raised.
  static ::Window FrameOf(Display* display, ::Window window) {
    for (;;) {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return window;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == 0) return window;
      window = parent;
    }
  }
  // The frame the window manager put around `top` (or the window itself
  // without one), asked over the toolkit's connection with its errors caught:
  // the window may close meanwhile. Raised when it changes, so another
  // program's window on a shared display cannot take the press.
  void FollowFrame(wxTopLevelWindow* top) {
    GdkWindow* own = gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle()));
    if (own == nullptr || !GDK_IS_X11_WINDOW(own)) return;
    GdkDisplay* display = gdk_window_get_display(own);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    const ::Window frame = FrameOf(x, gdk_x11_window_get_xid(own));
    if (frame != frameAt_.load()) XRaiseWindow(x, frame);
    if (gdk_x11_display_error_trap_pop(display) == 0) frameAt_.store(frame);
  }
  // Whether the pointer is over `frame` on the server.
  static bool PointerIsOver(Display* display, ::Window frame) {
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    return frame != 0 &&
           XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask) &&
           child == frame;
  }
#endif

  static uint64_t Packed(wxPoint at) {
    return uint64_t(uint32_t(at.x)) << 32 | uint32_t(at.y);
  }
  static wxPoint Unpacked(uint64_t packed) {
    return wxPoint(int32_t(uint32_t(packed >> 32)), int32_t(uint32_t(packed)));
  }

  std::function<bool(wxTopLevelWindow*)> isTheWindow_;
  int delayMs_;
  bool seen_ = false;
  bool reached_ = false;  // set on the window's own thread
  wxWeakRef<wxButton> watched_;  // the Stop button last told to report a press
  std::atomic<uint64_t> stopAt_{0};  // Stop's centre on the screen, as last seen
  std::atomic<unsigned long> frameAt_{0};  // the X window holding it on the screen, as last seen
  std::atomic<bool> ended_{false};  // the operation is over: no press is due any more
  std::thread hand_;
  std::atomic<Clock::time_point> pressedAt_{Clock::time_point{}};
};
