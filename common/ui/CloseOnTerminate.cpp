#include "CloseOnTerminate.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <csignal>

namespace {

// Runs on the main thread, from the event loop, not inside the signal.
void CloseMainWindow(int) {
  wxWindow* main = wxTheApp->GetTopWindow();
  // An open modal dialog would keep its loop, and with it the program, going.
  wxDialog* modal = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal() && dialog != main)
      modal = dialog;
  if (modal) modal->EndModal(wxID_CANCEL);
  if (main) main->Close();
  else wxTheApp->ExitMainLoop();
}

}  // namespace

void CloseMainWindowOnTerminate() { wxTheApp->SetSignalHandler(SIGTERM, CloseMainWindow); }
