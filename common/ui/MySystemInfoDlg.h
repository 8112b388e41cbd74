// The system information dialog: one editable text of user, computer, operating
// system, toolkit, processor and screen facts, built when the dialog opens. The
// user may select, copy and change the text; nothing is stored.
#pragma once

#include <wx/dialog.h>

#include "SystemInfoText.h"

class wxTextCtrl;

class CMySystemInfoDlg : public wxDialog {
 public:
  enum ControlId { kIconId = 4439, kTextId = 4494, kGroupId = 4496 };

  explicit CMySystemInfoDlg(wxWindow* parent);

  int DoModal() { return ShowModal(); }
  wxTextCtrl* text() const { return text_; }

  // This machine's facts, the toolkit and the primary screen included.
  static SystemFacts CollectFacts();

 private:
  wxTextCtrl* text_ = nullptr;
};
