// The options page: the installation folder and the boxes for the default zip
// program, the shortcuts, the program group and the launch at the end. Back
// returns to the detection page; Next stores the choices.
#pragma once

#include "VornelInstallerGenericPropertyPage.h"

class wxCheckBox;
class wxTextCtrl;

class CVornelInstallerSubStepDlg4 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId {
    kDesktopId = 1008,
    kStartMenuId = 1009,
    kLaunchId = 1010,
    kFolderGroupId = 1011,
    kQuickLaunchId = 1013,
    kProgramGroupId = 1017,
    kDefaultZipId = 1048,
    kFolderId = 1052,
    kBrowseId = 1054,
  };
  static constexpr int kTemplateId = 129;

  CVornelInstallerSubStepDlg4(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);

  wxWizardPage* GetPrev() const override;

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardNext() override;

 private:
  void OnBrowse();
  void UpdateNext();

  wxTextCtrl* folder_;
  wxCheckBox* defaultZip_;
  wxCheckBox* desktop_;
  wxCheckBox* startMenu_;
  wxCheckBox* quickLaunch_;
  wxCheckBox* programGroup_;
  wxCheckBox* launch_;
};
