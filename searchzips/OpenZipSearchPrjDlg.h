// "Open ZIP Files Search Project": lists the saved searches; Open picks one,
// Delete removes the selected one and closes.
#pragma once

#include <string>

#include <wx/dialog.h>

class wxListBox;

class CVornelOpenZipSearchPrj : public wxDialog {
 public:
  enum ControlId { kListId = 1071, kDeleteId = 1063, kGroupId = 1073 };

  explicit CVornelOpenZipSearchPrj(wxWindow* parent);

  std::string GetChosenName() const { return chosen_; }
  wxListBox* list() const { return list_; }

 private:
  void OnOpen();
  void OnDelete();

  wxListBox* list_ = nullptr;
  std::string chosen_;
};
