// Each suite program's own picture, drawn from its SVG at whatever size a
// taskbar, Alt+Tab or the title bar asks for.
#pragma once

#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

enum class ProgramPicture { kExplorer, kSearchZips, kWizard, kInPlace };

wxBitmapBundle ProgramPictureBundle(ProgramPicture picture);
// At the sizes icon themes use (16 to 256).
wxIconBundle ProgramIconBundle(ProgramPicture picture);

// Called once in OnInit, before any window opens: every window the program
// shows carries `picture`, and its WM_CLASS is `wmClass` so a dock matches
// the window to the launcher naming it as StartupWMClass.
void SetProgramIdentity(ProgramPicture picture, const char* wmClass);
