#include "ToolkitEnvironment.h"

#include <cstdlib>

void PrepareToolkitEnvironment() {
  // Window placement needs X11; GTK falls back to Wayland by itself when X11 is absent.
  if (std::getenv("DISPLAY") != nullptr) setenv("GDK_BACKEND", "x11,wayland", 0);
  // The windows draw with cairo only. Without this, opening the X display loads
  // the OpenGL driver to pick a visual, a third of the time to the first window.
  setenv("GDK_GL", "disable", 0);
  // The toolkit's start sets this one while start-up threads already read the
  // environment (the time zone, for one, at every local date made). Present
  // beforehand, it is replaced in its slot, not added by growing the table a
  // reader may be walking. The toolkit sets it to the same value.
  setenv("G_FILENAME_ENCODING", "UTF-8", 0);
  // Without a session bus the desktop's settings store cannot be written (the
  // file chooser keeps its choices there) and each write warns on the
  // terminal: such a session keeps them in memory.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("GSETTINGS_BACKEND", "memory", 0);
}
