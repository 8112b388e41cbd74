// "Save ZIP Files Search Project": asks the name a search is saved under.
#pragma once

#include <string>

#include <wx/dialog.h>

class CMyHistoryComboBox;

class CVornelSaveZipSearchPrj : public wxDialog {
 public:
  enum ControlId { kNameBoxId = 1058, kGroupId = 168 };

  explicit CVornelSaveZipSearchPrj(wxWindow* parent);

  std::string GetProjectName() const { return name_; }
  CMyHistoryComboBox* nameBox() const { return nameBox_; }

 private:
  CMyHistoryComboBox* nameBox_ = nullptr;
  std::string name_;
};
