// F1 opens the help of the window in focus: a dialog's own Help button where it
// has one, else the explorer's help. Installed once for the main window's life.
#pragma once

#include <string>

#include <wx/eventfilter.h>

class wxWindow;

class CHelpKeyFilter : public wxEventFilter {
 public:
  CHelpKeyFilter();
  ~CHelpKeyFilter() override;
  int FilterEvent(wxEvent& event) override;
};

// The topic F1 opens in `window` (a top-level window without a Help button),
// for the window's life.
void SetWindowHelpTopic(wxWindow* window, const std::string& topic);

// Presses the Help button of the top-level window around `focus`, or opens the
// explorer's help; what F1 does.
void ShowHelpForWindow(wxWindow* focus);
