#include "WindowMoveDrag.h"

#include <wx/toplevel.h>

#include "GtkGlue.h"

bool BeginWindowMoveDrag(wxTopLevelWindow* window, const wxPoint& screenPoint) {
  // Time 0 is the toolkit's "current time".
  return gtk_glue::BeginWindowMove(window, screenPoint, 0);
}
