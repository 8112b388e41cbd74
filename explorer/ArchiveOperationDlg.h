// "Destination Selection...": the folder the open archive is copied or moved to,
// chosen in a folder tree or typed (with a history) and taken with "->",
// Enter or OK. OK asks before replacing a file of that name, does nothing when the
// target is the archive itself under another name, and on a failure says why
// and stays open. The copy shows the progress window, whose Stop ends it with
// the archive where it was and no part copy left. The chosen folder is
// remembered however the dialog ends.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "ArchiveFileOperations.h"
#include "BalloonToolTip.h"

class CMyHistoryComboBoxExtended;
class CProgramSettings;
class CShellFolderTreeCtrl;

class CArchiveOperationDlg : public wxDialog {
 public:
  enum ControlId {
    kHeading = 1286, kPathCombo = 1311, kSyncButton = 1265, kTree = 1300, kNewFolderButton = 1383,
    kOkButton = 1386, kCancelButton = 1388, kHelpButton = 1384,
  };

  // `perform` false only picks the destination. An empty placement section is "ArcOpertnDlg".
  CArchiveOperationDlg(wxWindow* parent, bool move, bool perform, const std::string& archivePath,
                       const std::string& placementSection);
  ~CArchiveOperationDlg() override;

  // With `perform`, the copy or move runs once the dialog has closed, so the
  // progress window stands alone over the main window; when it fails, the
  // reason is shown and the dialog comes back for another folder.
  int ShowModal() override;

  // The folder, "/" and the archive's file name, after OK.
  const std::string& GetDestination() const { return destination_; }
  // The copy or move was stopped from its progress window (the dialog ends with Cancel).
  bool stopped() const { return stopped_; }
  CShellFolderTreeCtrl* tree() const { return tree_; }
  CMyHistoryComboBoxExtended* pathCombo() const { return combo_; }

 private:
  void OnOk();
  void OnCreateNewFolder();
  // Selects the typed folder in the tree; false when it could not be selected.
  bool SelectTypedFolder(const std::string& text);
  // Before OK: the typed folder when it is not the tree's selection already.
  bool TakeTypedFolder();
  FileOperationResult CopyOrMove(const std::string& destination);

  bool move_;
  bool perform_;
  std::string archivePath_;
  std::string placementSection_;
  std::string destination_;
  std::string chosen_;  // what OK chose, copied or moved after the dialog closed
  bool stopped_ = false;
  CProgramSettings* settings_;
  CMyHistoryComboBoxExtended* combo_ = nullptr;
  CShellFolderTreeCtrl* tree_ = nullptr;
  CBalloonToolTip toolTip_;
};
