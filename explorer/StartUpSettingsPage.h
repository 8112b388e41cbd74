// The settings sheet's start-up page: what the explorer does when it starts,
// and starting with the session.
#pragma once

#include "SettingsPage.h"
#include "StartUpSettingsModel.h"

class wxCheckBox;
class wxRadioButton;

class CStartUpSettingsPage : public CSettingsPage {
 public:
  // Control ids of the page. kNoActionRadio is also where the radio group starts.
  enum ControlId {
    kNoActionRadio = 1062, kNewArchiveRadio = 1060, kOpenArchiveRadio = 1184, kFavoritesRadio = 1070,
    kNoStartUpDialogCheck = 1192, kNoSplashCheck = 1196, kLoadAtStartUpCheck = 1382,
    kMinimizeToTrayCheck = 1200, kAnimateCheck = 1263, kNewWindowCheck = 1318, kNoTrayNote = 1201,
  };

  explicit CStartUpSettingsPage(CProgramSettings& working);

  bool OnInitDialog() override;
  void OnSetActive() override;
  void OnKillActive() override;
  void OnOK(CProgramSettings& record) override;

 private:
  void ShowTrayState();

  // Holds the page's edits until OnOK; the controls only mirror it. minimizeToTray_ can show
  // ticked while the model's flag is false.
  StartUpSettingsModel model_;
  bool trayAvailable_ = false;
  wxCheckBox* noStartUpDialog_ = nullptr;
  wxCheckBox* noSplash_ = nullptr;
  wxCheckBox* loadAtStartUp_ = nullptr;
  wxCheckBox* minimizeToTray_ = nullptr;
  wxCheckBox* animate_ = nullptr;
  wxCheckBox* newWindow_ = nullptr;
};
