/*
 * Turns the portable box type bits into a wxMessageDialog style and the dialog's result back into
 * the portable answer codes, and installs the handler that does both around a modal dialog.
 */
#include "WxMessageBox.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "WxText.h"

long WxMessageBoxStyle(unsigned type) {
  long style = 0;
  switch (type & kMessageBoxButtonsMask) {
    case MB_OKCANCEL: style = wxOK | wxCANCEL; break;
    case MB_YESNO: style = wxYES_NO; break;
    case MB_YESNOCANCEL: style = wxYES_NO | wxCANCEL; break;
    // Any other button set, plain OK included, gets a single OK; an unknown icon value adds no
    // icon.
    default: style = wxOK;
  }
  switch (type & kMessageBoxIconMask) {
    case MB_ICONERROR: style |= wxICON_ERROR; break;
    case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
    case MB_ICONWARNING: style |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
    default: break;
  }
  return style;
}

int MessageBoxAnswerFromWx(int wxId) {
  switch (wxId) {
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_CANCEL: return IDCANCEL;
    // wxID_OK and any other result map to IDOK.
    default: return IDOK;
  }
}

void InstallWxMessageBoxes() {
  SetMessageBoxHandler([](wxWindow* owner, const std::string& text, const std::string& caption,
                          unsigned type) {
    wxString title = ToWx(caption);
    // An empty caption takes the app's display name.
    if (title.empty() && wxTheApp != nullptr) title = wxTheApp->GetAppDisplayName();
    wxMessageDialog dialog(owner, ToWx(text), title, WxMessageBoxStyle(type));
    return MessageBoxAnswerFromWx(dialog.ShowModal());
  });
}
