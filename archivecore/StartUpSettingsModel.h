// What the start-up page edits: the action at start, whether the start-up
// choice is asked, and starting with the session (the autostart entry) and
// the tray options.
#pragma once

#include "ProgramSettings.h"

struct StartUpSettingsModel {
  enum Mode { kNewArchive = 16, kOpenArchive = 18, kFavorites = 19, kNoAction = 20 };

  int mode = kNoAction;
  bool noStartUpDialog = false;  // shared with the General page
  bool noSplash = false;         // the box's state: the stored value is its inverse
  bool animate = false;
  bool minimizeToTray = false;
  bool loadAtStartUp = false;
  bool newWindow = false;

  // Any mode but 16, 18 and 19 is shown and stored as 20.
  static int ShownMode(int stored);
  static StartUpSettingsModel Read(const CProgramSettings& settings);
  void Store(CProgramSettings& settings) const;
  // Starting with the session loads the tray icon, so closing minimises to it.
  bool MinimizeForced() const { return loadAtStartUp; }
};
