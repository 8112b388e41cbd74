// The settings sheet's General page: the explorer's launchers, the prompts,
// the start-up choice and resetting the warning boxes.
#pragma once

#include "GeneralSettingsModel.h"
#include "SettingsPage.h"

class wxCheckBox;

class CGeneralSettingsPage : public CSettingsPage {
 public:
  enum ControlId {
    kDesktopCheck = 1051, kStartMenuCheck = 1050, kQuickLaunchCheck = 1055, kAssociateCheck = 1048,
    kPromptOnViewCheck = 1375, kPromptOnUnzipCheck = 1380, kNoStartUpDialogCheck = 1192, kResetWarningsCheck = 1054,
  };

  explicit CGeneralSettingsPage(CProgramSettings& working);

  bool OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnOK(CProgramSettings& record) override;

 private:
  GeneralSettingsModel model_;
  wxCheckBox* noStartUpDialog_ = nullptr;
  wxCheckBox* resetWarnings_ = nullptr;
};
