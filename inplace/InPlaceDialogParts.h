// What the two in-place dialogs share: the browse button beside the history
// box and the row of Run, Cancel and Help.
#pragma once

#include <wx/sizer.h>

class wxButton;
class wxDialog;
class wxWindow;

// The program's icon, the explorer's.
void SetProgramIcon(wxDialog* dialog);
// An icon button that opens a picker; its tip says what it picks.
wxButton* MakeBrowseButton(wxWindow* parent, int id, const wxString& tip);
// About (left), then Run (the default button), Cancel and Help (right); About
// opens the suite's about box, Help (or F1) the program's help topic. GTK dialogs have
// no system menu to hold About.
wxSizer* MakeRunButtons(wxDialog* dialog, int runId, const wxString& runLabel, int helpId);

inline constexpr int kAboutButtonId = 1022;
