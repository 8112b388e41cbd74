// The extract-to dialog: where to extract (a folder tree beside a path box with
// its history), which entries (all, the selected, by filter), what to do with
// existing files, and the folder options. The path in the box is the path used.
// OK and Cancel both keep the chosen options in the settings record.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "BalloonToolTip.h"
#include "ExtractPlan.h"

class CMyHistoryComboBoxExtended;
class CProgramSettings;
class CShellFolderTreeCtrl;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

class CUnZipToPropertyPg : public wxDialog {
 public:
  enum ControlId {
    kPathCombo = 1023, kTree = 1089, kAllRadio = 1104, kSelectedRadio = 1115,
    kFilterRadio = 1363, kFilterEdit = 1353, kPromptRadio = 1390, kOverwriteRadio = 1381,
    kSkipRadio = 1392, kRecurseCheck = 1273, kRecreateCheck = 1095, kOpenFolderCheck = 1097,
    kNewFolderButton = 1383, kSyncButton = 1385, kHelpButton = 1264,
  };

  // `defaultFolder` is the extraction folder of the settings record's slot 1.
  CUnZipToPropertyPg(wxWindow* parent, CProgramSettings* settings, const std::string& defaultFolder,
                     int selectedCount);
  ~CUnZipToPropertyPg() override;

  // What "UnZIP" does: true when the choices are complete and stored; otherwise
  // the dialog says what is missing and stays open.
  bool CommitChoices();
  // What Cancel does: the options are kept, the extraction is not run.
  void KeepOptions();

  std::string GetDestinationFolder() const { return model_.GetDestinationFolder(); }
  int GetExtractMode() const { return model_.GetExtractMode(); }
  int GetOverwriteMode() const { return model_.GetOverwriteMode(); }
  std::string GetFileFilter() const { return model_.GetFileFilter(); }
  bool GetRecurse() const { return model_.GetRecurse(); }
  bool GetRecreatePaths() const { return model_.GetRecreateFolders(); }
  bool GetOpenFolderAfter() const { return model_.GetOpenFolderAfter(); }
  const ExtractToModel& model() const { return model_; }

  CShellFolderTreeCtrl* tree() const { return tree_; }
  CMyHistoryComboBoxExtended* pathCombo() const { return combo_; }

 private:
  void BuildControls();
  void ShowModel();
  void ReadControls();
  void SyncTreeWithPath();
  void OnNewFolder();

  CProgramSettings* settings_;
  ExtractToModel model_;
  uint32_t overwriteDetails_ = 0;
  uint32_t unzipDetails_ = 0;
  CMyHistoryComboBoxExtended* combo_ = nullptr;
  CShellFolderTreeCtrl* tree_ = nullptr;
  wxRadioButton* modeRadios_[3] = {};
  wxRadioButton* overwriteRadios_[3] = {};
  wxTextCtrl* filter_ = nullptr;
  wxCheckBox* recurse_ = nullptr;
  wxCheckBox* recreate_ = nullptr;
  wxCheckBox* openFolder_ = nullptr;
  CBalloonToolTip toolTip_;
};
