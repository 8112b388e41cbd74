// The compression and encryption page: how files are added (path mode,
// action, level, boost, recursion) and the encryption. On the settings sheet
// its password is the session password, which stays in memory; on the drop
// sheet it is typed for that one add and goes nowhere else.
#pragma once

#include "CompressionOptionsModel.h"
#include "SettingsPage.h"

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CCompressionOptionsPage : public CSettingsPage {
 public:
  enum ControlId {
    kPathModeCombo = 1142, kAddActionCombo = 1131, kLevelCombo = 1282, kBoostCheck = 1261,
    kRecursiveCheck = 1181, kEncryptionCombo = 654, kPasswordEdit = 1327, kHidePasswordCheck = 1371,
  };

  enum class Purpose { kSettings, kOneAdd };
  explicit CCompressionOptionsPage(CProgramSettings& working, Purpose purpose = Purpose::kSettings);

  bool OnInitDialog() override;
  void OnKillActive() override;
  std::string Problem() const override;
  void OnOK(CProgramSettings& record) override;

  const CompressionOptionsModel& model() const { return model_; }
  // The field the password is typed in now: GTK cannot switch a field's
  // masking, so a masked and a plain field take turns.
  wxTextCtrl* passwordEdit() const;

 private:
  void ShowPasswordState();
  void ReadPassword();

  Purpose purpose_;
  CompressionOptionsModel model_;
  wxChoice* pathMode_ = nullptr;
  wxChoice* addAction_ = nullptr;
  wxChoice* level_ = nullptr;
  wxChoice* encryption_ = nullptr;
  wxCheckBox* boost_ = nullptr;
  wxCheckBox* recursive_ = nullptr;
  wxCheckBox* hidePassword_ = nullptr;
  wxTextCtrl* plainPassword_ = nullptr;
  wxTextCtrl* maskedPassword_ = nullptr;
};
