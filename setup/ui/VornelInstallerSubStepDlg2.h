// The detection page: the earlier installations found, each ticked and fixed,
// with its version and folder on selection. It leads to the removal page when
// it found any, else to the options page, where it goes by itself.
#pragma once

#include "VornelInstallerGenericPropertyPage.h"

class wxCheckListBox;
class wxHyperlinkCtrl;
class wxStaticText;

class CVornelInstallerSubStepDlg2 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId {
    kMessageId = 1003,
    kProductListId = 1012,
    kNameId = 1015,
    kVersionId = 1019,
    kFolderValidityId = 1030,
    kFolderLinkId = 1032,
    kInstalledPathId = 1047,
  };
  static constexpr int kTemplateId = 125;
  enum TimerId { kFirstSearchTimer = 4128, kMoveOnTimer = 4129, kSearchAgainTimer = 4130 };

  CVornelInstallerSubStepDlg2(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);

  wxWizardPage* GetNext() const override;

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnTimer(int id) override;

 private:
  void FillFromSearch();
  void OnSelect();

  wxStaticText* title_;
  wxCheckListBox* list_;
  wxStaticText* name_;
  wxStaticText* version_;
  wxStaticText* message_;
  wxStaticText* path_;
  wxStaticText* validity_;
  wxHyperlinkCtrl* link_;
};
