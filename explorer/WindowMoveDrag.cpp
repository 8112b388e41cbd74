#include "WindowMoveDrag.h"

#include <dlfcn.h>

#include <wx/toplevel.h>

bool BeginWindowMoveDrag(wxTopLevelWindow* window, const wxPoint& screenPoint) {
  using BeginMoveDrag = void (*)(void* gtkWindow, int button, int rootX, int rootY, unsigned timestamp);
  static const auto begin = reinterpret_cast<BeginMoveDrag>(dlsym(RTLD_DEFAULT, "gtk_window_begin_move_drag"));
  if (window == nullptr || begin == nullptr || window->GetHandle() == nullptr) return false;
  // Button 1; time 0 is the toolkit's "current time".
  begin(window->GetHandle(), 1, screenPoint.x, screenPoint.y, 0);
  return true;
}
