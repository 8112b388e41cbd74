// The setup program's about box: its name and version and the maker's line.
// The maker has no web site, so the box links to no online help or support page.
#pragma once

#include <wx/dialog.h>

class CSetupAboutDlg : public wxDialog {
 public:
  static constexpr int kTemplateId = 100;
  enum ControlId { kContactId = 4479 };

  explicit CSetupAboutDlg(wxWindow* parent);
  int DoModal() { return ShowModal(); }
};
