/*
 * Defines a left-aligned hyperlink that launches a configured program instead of opening a URL.
 * After a successful launch it hides its top-level dialog and ends that dialog's modal loop
 * shortly afterwards.
 */
#include "ReinstallLink.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "MessageBox.h"
#include "ProgramLauncher.h"
#include "SetupStrings.h"
#include "WxText.h"

CMyHyperLinkText::CMyHyperLinkText(wxWindow* parent, int id, const std::string& label)
    : wxHyperlinkCtrl(parent, id, ToWx(label), ToWx(label), wxDefaultPosition, wxDefaultSize,
                      (wxHL_DEFAULT_STYLE & ~wxHL_ALIGN_CENTRE) | wxHL_ALIGN_LEFT) {
  Bind(wxEVT_HYPERLINK, &CMyHyperLinkText::OnClick, this);
}

void CMyHyperLinkText::OnClick(wxHyperlinkEvent&) {
  // With no target, the click does nothing.
  if (target_.empty()) return;
  auto* window = dynamic_cast<wxDialog*>(wxGetTopLevelParent(this));
  if (shell::StartProgram(target_, {}) != shell::kStarted) {
    ShowMessageBox(window, FormatString(254, target_), LoadString(134), MB_OK | MB_ICONERROR);
    return;
  }
  // If the link is not inside a dialog, the program still starts but nothing is closed.
  if (window == nullptr) return;
  // The new wizard takes over; this one goes once it is out of sight.
  window->Hide();
  wxDialog* wizard = window;
  auto* later = new wxTimer();
  // The timer deletes itself through CallAfter, because it cannot be deleted inside its own
  // handler.
  later->Bind(wxEVT_TIMER, [wizard, later](wxTimerEvent&) {
    if (wizard->IsModal()) wizard->EndModal(wxID_CANCEL);
    wxTheApp->CallAfter([later] { delete later; });
  });
  later->StartOnce(300);
}
