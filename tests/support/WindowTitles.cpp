/*
 * Walks every window on the display from the root, depth first with an explicit stack, and writes
 * each one's title as a quoted line. The UTF-8 `_NET_WM_NAME` is preferred and `WM_NAME` is the
 * fallback. An error handler that ignores errors is installed for the walk.
 */
#include "WindowTitles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

std::string TextProperty(Display* display, Window window, Atom name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length is counted in 32-bit units, so at most 4096 bytes of a title are read.
  if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format, &count, &left,
                         &data) == Success &&
      data != nullptr) {
    // Only 8-bit data is taken as text; any other format leaves the title empty.
    if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return text;
}

// A window may close while the tree is walked; that is no failure of the test.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::string DisplayWindowTitles() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  const XErrorHandler previous = XSetErrorHandler(IgnoreError);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  std::string text;
  std::vector<Window> pending{DefaultRootWindow(display)};
  while (!pending.empty()) {
    const Window window = pending.back();
    pending.pop_back();
    std::string title = TextProperty(display, window, netName, utf8);
    // An empty UTF-8 name falls back to `WM_NAME` of any type.
    if (title.empty()) title = TextProperty(display, window, XA_WM_NAME, AnyPropertyType);
    text += '"' + title + "\"\n";
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window closed meanwhile makes `XQueryTree` fail, so its subtree is skipped.
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
      pending.insert(pending.end(), children, children + count);
      XFree(children);
    }
  }
  XCloseDisplay(display);
  // The previous handler returns, so other X code keeps its own.
  XSetErrorHandler(previous);
  return text;
}
