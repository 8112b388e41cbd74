#include <cstdlib>

#include "SearchZipsApp.h"
#include "OutOfMemoryExit.h"

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalSearchZips");
  // Window placement needs X11; GTK falls back to Wayland by itself when X11 is absent.
  if (std::getenv("DISPLAY") != nullptr) setenv("GDK_BACKEND", "x11,wayland", 0);
  wxApp::SetInstance(new CSearchZipsApp());
  return wxEntry(argc, argv);
}
