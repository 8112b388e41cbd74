// How a session begins: a new archive, an archive to open, a favourite, or
// nothing; the answer can be remembered so later starts apply it at once.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;

class CStartSelectionDlg : public wxDialog {
 public:
  enum Choice { kNewArchive = 16, kOpenArchive = 18, kFavorites = 19, kNoAction = 20 };

  explicit CStartSelectionDlg(wxWindow* parent);
  int GetSelection() const;
  bool GetAlways() const;

  // The stored choice, without asking when it is to be applied at once and
  // `forceShow` is false; nothing (-1) when the user cancels.
  static int Run(bool forceShow, wxWindow* parent);

 private:
  wxRadioButton* choices_[4] = {};
  wxCheckBox* always_ = nullptr;
};
