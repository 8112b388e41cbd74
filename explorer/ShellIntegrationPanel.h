// The settings sheet's system integration page: the file manager's context
// menu commands, all at once or one by one.
#pragma once

#include "SettingsPage.h"

class wxCheckBox;
class wxStaticText;

class CShellIntegrationPanel : public CSettingsPage {
 public:
  static constexpr int kEnableCheck = 1250;
  // The boxes 1250 switches, in the order of their values.
  static constexpr int kCommandChecks[8] = {1215, 1217, 1220, 1224, 1228, 1231, 1234, 1237};

  explicit CShellIntegrationPanel(CProgramSettings& working);

  bool OnInitDialog() override;
  void OnOK(CProgramSettings& record) override;

 private:
  void ShowEnabled(bool on);

  wxCheckBox* enable_ = nullptr;
  wxCheckBox* commands_[8] = {};
  wxStaticText* commandsLabel_ = nullptr;
};
