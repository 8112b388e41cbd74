// The basic add-files dialog: browse the file system and choose the files and
// folders to add ("Add to ZIP"). It remembers its folder and view style.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "AddPlan.h"

class CAddFilesBrowser;

class CAddFilesSimpleDlg : public wxDialog {
 public:
  // `startFolder` (when not empty) wins over the remembered folder; `preselected`
  // full paths are selected when the dialog opens.
  CAddFilesSimpleDlg(wxWindow* parent, const std::string& caption,
                     const std::vector<std::string>& preselected, const std::string& startFolder);
  ~CAddFilesSimpleDlg() override;

  // What "Add to ZIP" does: false (and a message) when nothing is selected.
  bool CommitChoices();
  // The folder with a trailing "/".
  std::string GetCurrentFolder() const;
  const AddSelection& GetSelection() const { return selection_; }
  CAddFilesBrowser* browser() const { return browser_; }

 private:
  CAddFilesBrowser* browser_ = nullptr;
  AddSelection selection_;
};
