#include "MainFrame.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, "Brontal Explorer 2.5", wxDefaultPosition, wxSize(900, 600)) {
  SetMinSize(wxSize(480, 320));
  CreateStatusBar();
  SetStatusText("Ready");
}
