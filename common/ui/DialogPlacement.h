// A resizable dialog's remembered size and place ("WindowPlacement" in a section
// of the program's profile), put back onto a display that is there now.
#pragma once

#include <string>

class wxTopLevelWindow;

// False (and the window centred on its parent) when nothing is stored.
bool RestoreDialogPlacement(wxTopLevelWindow* window, const std::string& section);
void SaveDialogPlacement(const wxTopLevelWindow* window, const std::string& section);
