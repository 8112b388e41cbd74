// The uninstall wizard's first page: whether the suite is installed, a link
// that starts the installation wizard instead, the maker's mail addresses, and
// the choice to remove the user's settings too. With nothing installed it is
// the last page.
#pragma once

#include "VornelInstallerGenericPropertyPage.h"

class CMyHyperLinkText;
class wxCheckBox;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;

class CVornelUnInstallPage1 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId {
    kPromptId = 1075,
    kFirstMailId = 1089,
    kSecondMailId = 1090,
    kMessageId = 1099,
    kReinstallLabelId = 1100,
    kReinstallLinkId = 1101,
    kRemoveSettingsId = 1103,
  };
  static constexpr int kTemplateId = 134;

  CVornelUnInstallPage1(CMyNewInstallerPropertySheet* sheet, CSetupApp& app);

  wxWizardPage* GetPrev() const override { return nullptr; }
  wxWizardPage* GetNext() const override;

  // The maker's addresses the mail links write to.
  static const char* const kMailAddresses[2];

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;

 private:
  void OnMail(wxHyperlinkEvent& event);

  wxStaticText* title_;
  wxStaticText* message_;
  wxStaticText* prompt_;
  wxStaticText* reinstallLabel_;
  CMyHyperLinkText* reinstallLink_;
  wxCheckBox* removeSettings_;
};
