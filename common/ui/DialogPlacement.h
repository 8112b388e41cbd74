// A resizable dialog's remembered size and place ("WindowPlacement" in a section
// of the program's profile), put back onto a display that is there now.
#pragma once

#include <string>

#include "WindowPlacement.h"

class wxTopLevelWindow;

// Puts `window` where `placement` says, fitted onto the displays there are now
// and no smaller than its minimum size. A window shown before the window
// manager has told its borders is sized again once they are known, so the
// frame, not the inside, gets the remembered size and the window never grows
// from one start to the next; closed before then, it is saved as it was given.
void ApplyWindowPlacement(wxTopLevelWindow* window, const WindowPlacement& placement);
// The window's size and place as ApplyWindowPlacement takes them.
WindowPlacement WindowPlacementOf(const wxTopLevelWindow* window);

// False (and the window centred on its parent) when nothing is stored.
bool RestoreDialogPlacement(wxTopLevelWindow* window, const std::string& section);
void SaveDialogPlacement(const wxTopLevelWindow* window, const std::string& section);
