// The licence page: the agreement the setup carries, and Next only while
// "I accept the agreement" is chosen.
#pragma once

#include "VornelInstallerGenericPropertyPage.h"

class wxRadioButton;
class wxTextCtrl;

class CVornelInstallerSubStepDlg1 : public CVornelInstallerGenericPropertyPage {
 public:
  enum ControlId { kAcceptId = 1049, kDeclineId = 1050, kLicenceTextId = 1051, kIntroId = 1074 };
  static constexpr int kTemplateId = 123;
  static constexpr int kBalloonTimer = 4096;
  // The agreement's name in the payload.
  static constexpr char kLicenceEntry[] = "BrontalExplorerLicense.txt";

  CVornelInstallerSubStepDlg1(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);

 protected:
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnTimer(int id) override;

 private:
  wxTextCtrl* text_;
  wxRadioButton* accept_;
  wxRadioButton* decline_;
};
