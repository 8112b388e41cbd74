// The extended add-files dialog: the basic dialog's browser with the options
// below it (subfolders, path mode, 8.3 names, action, level, encryption) and a
// list of recent folders; "Advanced >>" / "<< Simple" folds the options away.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "AddPlan.h"
#include "BalloonToolTip.h"
#include "SettingsBridge.h"

class CAddFilesBrowser;
class CMyHistoryComboBoxExtended;
class CProgramSettings;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPanel;
class wxStaticText;

class CXTAddFilesDialog : public wxDialog {
 public:
  enum ControlId {
    kToggle = 1009, kRecentFolders = 1288, kSubfolders = 1289, kPathMode = 1373, kDosNames = 1377,
    kAction = 1142, kLevel = 1282, kEncryption = 1246, kEncryptionNote = 1264,
  };
  CXTAddFilesDialog(wxWindow* parent, const std::string& title, CProgramSettings* settings,
                    const std::vector<std::string>& preselected, bool useStartFolder,
                    const std::string& startFolder);

  // What "Add to ZIP" does: false when nothing is chosen.
  bool CommitChoices();
  std::string GetChosenFolder() const { return selection_.folder; }
  const AddSelection& GetSelection() const { return selection_; }
  // Path-mode row 2 (names only) stays what it is.
  const AddDialogOptions& GetOptions() const { return options_; }
  bool IsExpanded() const { return expanded_; }
  void ToggleAdvanced();
  CAddFilesBrowser* browser() const { return browser_; }
  // Offers encryption only where the archive type's record says it encrypts.
  void OfferChoicesFor(int archiveType);

 private:
  void ReadOptionControls();

  CAddFilesBrowser* browser_ = nullptr;
  wxPanel* optionsPanel_ = nullptr;
  wxButton* toggle_ = nullptr;
  CMyHistoryComboBoxExtended* recent_ = nullptr;
  wxCheckBox* subfolders_ = nullptr;
  wxChoice* pathMode_ = nullptr;
  wxCheckBox* dosNames_ = nullptr;
  wxChoice* action_ = nullptr;
  wxChoice* level_ = nullptr;
  wxCheckBox* encryption_ = nullptr;
  wxStaticText* encryptionNote_ = nullptr;
  bool expanded_ = false;
  AddSelection selection_;
  AddDialogOptions options_;
  CBalloonToolTip toolTip_;
};
