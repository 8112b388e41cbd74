// The wizard's file-selection dialog: browse the file system and choose the
// files and folders to zip. OK hands the chosen items to the caller's list;
// the folder shown and the items to zip are read afterwards.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "TaskInfoRecord.h"

class CAddFilesBrowser;

class CAddFilesDlg : public wxDialog {
 public:
  enum ControlId {
    kPlacesId = 1003, kLookInId = 1073, kListId = 1040, kLocationId = 1042,
    kLocationLabelId = 1043, kLineId = 1044,
    kBackId = 32901, kParentId = 32902, kDeleteId = 32904, kViewStyleId = 32905,
  };

  CAddFilesDlg(std::vector<ChosenItem>* chosenItems, wxWindow* parent);
  ~CAddFilesDlg() override;

  // What OK does: false (and the user told why) when nothing may be taken.
  bool CommitChoices();
  // The folder shown, without a trailing "/" (the root stays "/").
  std::string GetCurrentFolder() const;
  const std::vector<std::string>& GetItems() const { return items_; }
  // The items in the zip kit's list form.
  std::string GetFilesList() const;
  int fileCount() const { return files_; }
  int folderCount() const { return folders_; }
  CAddFilesBrowser* browser() const { return browser_; }

 private:
  std::vector<ChosenItem>* chosenItems_;
  CAddFilesBrowser* browser_ = nullptr;
  std::vector<std::string> items_;
  int files_ = 0;
  int folders_ = 0;
};
