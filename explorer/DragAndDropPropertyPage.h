// The page of the drop sheet that names the archive receiving dropped files:
// a history of target archives, a pick from it opens that archive, and Browse
// opens another one. The target is what the combo shows when OK is pressed.
#pragma once

#include <string>

#include "MyResizePropPage.h"

struct ListViewHost;
class CMyHistoryComboBoxExtended;
class wxStaticText;

class CDragAndDropPropertyPage : public CMyResizePropPage {
 public:
  enum ControlId {
    kGroup = 1156, kBitmap = 4440, kTitle = 1148, kIcon = 1140, kLabel = 1150, kTarget = 1152,
    kBrowse = 1160,
  };
  CDragAndDropPropertyPage(const std::string& targetPath, const ListViewHost* owner);

  bool OnInitDialog() override;
  // The archive the combo shows.
  std::string GetTargetPath() const;
  CMyHistoryComboBoxExtended* targetCombo() const { return target_; }

 private:
  void OnBrowseForZip();
  void OnTargetSelEndOk();
  void OnTargetEditChange();

  std::string targetPath_;
  const ListViewHost* owner_;  // opens the archive the page picks
  wxStaticText* label_ = nullptr;
  CMyHistoryComboBoxExtended* target_ = nullptr;
};
