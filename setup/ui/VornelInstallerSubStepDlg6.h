// The finish page: what the installation came to (or the step that failed and
// why), a Finish button reading "Done!", and the explorer started at the end
// when that was chosen.
#pragma once

#include "VornelInstallerGenericPropertyPage.h"

class wxStaticText;

class CVornelInstallerSubStepDlg6 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId { kResultId = 1043 };
  static constexpr int kTemplateId = 133;

  CVornelInstallerSubStepDlg6(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);

  wxWizardPage* GetPrev() const override { return nullptr; }

 protected:
  void OnSetActive() override;
  bool OnWizardNext() override;

 private:
  wxStaticText* title_;
  wxStaticText* result_;
};
