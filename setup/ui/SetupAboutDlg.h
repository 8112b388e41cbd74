// The setup program's about box: its name and version, the maker's contact
// lines, and links to the online help and the support page.
#pragma once

#include <wx/dialog.h>

class CSetupAboutDlg : public wxDialog {
 public:
  static constexpr int kTemplateId = 100;
  enum ControlId { kHelpLinkId = 1113, kSupportLinkId = 1115, kContactId = 4479 };
  static constexpr char kHelpAddress[] = "https://brontal.example/onlinehelp/brontalexplorer/";
  static constexpr char kSupportAddress[] = "https://brontal.example/support.html";

  explicit CSetupAboutDlg(wxWindow* parent);
  int DoModal() { return ShowModal(); }
};
