// "Create New Folder": a name (with its history) for one folder inside a given
// location; with the create flag it is made on OK. A name that reaches elsewhere
// ("/", "..") or a folder that cannot be made is said and the dialog stays.
#pragma once

#include <string>

#include <wx/dialog.h>

class CMyHistoryComboBox;

class CNewFolderDlg : public wxDialog {
 public:
  enum ControlId { kNameCombo = 1014, kLocationText = 1269, kHeading = 1207, kHelpButton = 42 };

  CNewFolderDlg(wxWindow* parent, const std::string& location, bool create);

  // The new folder with a closing "/", after OK.
  const std::string& GetNewFolderPath() const { return newFolderPath_; }
  CMyHistoryComboBox* nameCombo() const { return name_; }

 private:
  void OnOk();

  std::string location_;
  bool create_;
  std::string newFolderPath_;
  CMyHistoryComboBox* name_ = nullptr;
};
