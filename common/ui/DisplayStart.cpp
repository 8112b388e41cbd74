#include "DisplayStart.h"

#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OutOfMemoryExit.h"

namespace {

// GLib reports the memory it could not get, and a thread it could not start
// (as good as memory under an address-space limit), as fatal errors of its own
// domain, then aborts; the handler runs before that and ends the program as
// any other shortage does.
void OnGLibError(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (message != nullptr && (std::strstr(message, "failed to allocate") != nullptr ||
                             std::strstr(message, "creating thread") != nullptr))
    ExitOutOfMemory();
  g_log_default_handler(domain, level, message, data);
}

// Why no display could be opened, in the user's terms.
std::string NoDisplayReason() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 != nullptr && *x11 != '\0') return std::string("cannot open display '") + x11 + "'";
  if (wayland != nullptr && *wayland != '\0') return std::string("cannot open display '") + wayland + "'";
  return x11 != nullptr ? "DISPLAY is empty" : "DISPLAY is not set";
}

}  // namespace

bool OpenDisplay(std::string* why) {
  g_log_set_handler("GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL), &OnGLibError,
                    nullptr);
  // Window placement needs X11; GTK falls back to Wayland by itself when X11 is absent.
  if (std::getenv("DISPLAY") != nullptr) setenv("GDK_BACKEND", "x11,wayland", 0);
  // Opened before GTK starts (which wx does, after settings of its own): the
  // display stays open and GTK takes it as its default.
  if (gdk_display_open(nullptr) != nullptr) return true;
  *why = NoDisplayReason();
  return false;
}

bool OpenDisplayOrSay(const char* program) {
  std::string why;
  if (OpenDisplay(&why)) return true;
  std::fprintf(stderr, "%s: no display: %s\n", program, why.c_str());
  return false;
}
