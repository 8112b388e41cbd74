// "Rename ZIP File": a new name for the open archive in its own folder. A typed
// folder is dropped and the old extension kept when none is typed. An existing
// name is refused, and a rename that fails is said; the dialog then stays.
#pragma once

#include <string>

#include <wx/dialog.h>

class CMyHistoryComboBox;
class wxStaticText;

class CRenameArchiveDlg : public wxDialog {
 public:
  enum ControlId { kHeading = 1280, kNameCombo = 1260, kHelpButton = 1751 };

  CRenameArchiveDlg(wxWindow* parent, const std::string& archivePath, bool rename);

  // The full new path, after OK.
  const std::string& GetNewPath() const { return newPath_; }
  CMyHistoryComboBox* nameCombo() const { return name_; }

 private:
  void OnOk();

  std::string archivePath_;
  bool rename_;
  std::string newPath_;
  CMyHistoryComboBox* name_ = nullptr;
};
