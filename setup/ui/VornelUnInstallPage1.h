// The uninstall wizard's first page: whether the suite is installed, a link
// that starts the installation wizard instead, and the choice to remove the
// user's settings too. The maker has no mail address to offer. With nothing installed it is
// the last page.
#pragma once

#include "VornelInstallerGenericPropertyPage.h"

class CMyHyperLinkText;
class wxCheckBox;
class wxStaticText;

class CVornelUnInstallPage1 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId {
    kPromptId = 1075,
    kMessageId = 1099,
    kReinstallLabelId = 1100,
    kReinstallLinkId = 1101,
    kRemoveSettingsId = 1103,
  };
  static constexpr int kTemplateId = 134;

  CVornelUnInstallPage1(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);

  wxWizardPage* GetPrev() const override { return nullptr; }
  wxWizardPage* GetNext() const override;

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;

 private:
  wxStaticText* title_;
  wxStaticText* message_;
  wxStaticText* prompt_;
  wxStaticText* reinstallLabel_;
  CMyHyperLinkText* reinstallLink_;
  wxCheckBox* removeSettings_;
};
