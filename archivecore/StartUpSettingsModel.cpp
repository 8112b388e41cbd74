/*
 * Moves the start-up page's state between the settings record and the model. Read turns the stored
 * integers into booleans and inverts the splash flag. Store writes each one back as 0 or 1.
 */
#include "StartUpSettingsModel.h"

int StartUpSettingsModel::ShownMode(int stored) {
  // An unknown stored mode, such as 17, reads as kNoAction.
  return stored == kNewArchive || stored == kOpenArchive || stored == kFavorites ? stored : kNoAction;
}

StartUpSettingsModel StartUpSettingsModel::Read(const CProgramSettings& settings) {
  StartUpSettingsModel model;
  model.mode = ShownMode(settings.GetStartUpMode());
  model.noStartUpDialog = settings.GetStartUpCheckShowDlg() != 0;
  model.noSplash = settings.GetShowSplashScreen() == 0;
  model.animate = settings.GetAnimateTrayIcon() != 0;
  model.minimizeToTray = settings.GetMinimizeToTray() != 0;
  model.loadAtStartUp = settings.GetAutoLoadAtStartUp() != 0;
  model.newWindow = settings.GetOpenInNewInstance() != 0;
  return model;
}

void StartUpSettingsModel::Store(CProgramSettings& settings) const {
  settings.SetStartUpMode(mode);
  settings.SetStartUpCheckShowDlg(noStartUpDialog ? 1 : 0);
  settings.SetShowSplashScreen(noSplash ? 0 : 1);
  settings.SetAnimateTrayIcon(animate ? 1 : 0);
  // Written as 1 whenever loadAtStartUp is set, even if the box was cleared.
  settings.SetAlwaysMinimizeToTray(minimizeToTray || MinimizeForced() ? 1 : 0);
  settings.SetAutoLoadAtStartUp(loadAtStartUp ? 1 : 0);
  settings.SetOpenInNewInstance(newWindow ? 1 : 0);
}
