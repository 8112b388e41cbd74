// What the General page edits: the explorer's launchers on the desktop and in
// the applications menu, the two prompts, the start-up choice, and resetting
// the answers of the warning boxes.
#pragma once

#include <string>
#include <vector>

#include "FileTypeRegistration.h"
#include "ProgramSettings.h"

struct GeneralSettingsModel {
  // The launcher's file name, as the installer names it.
  static constexpr char kShortcutFile[] = "Brontal Explorer v2.5.desktop";
  enum Place { kDesktop, kStartMenu, kPlaces };

  std::string shortcut[kPlaces];  // the launcher's path; empty where the folder is unknown
  bool existed[kPlaces] = {};     // when the page was filled
  bool wanted[kPlaces] = {};
  bool promptOnView = false;
  bool promptOnUnzip = false;
  bool noStartUpDialog = false;  // shared with the Start-up page
  bool resetWarnings = false;    // never ticked at first: the answers are kept unless asked
  shell::FileTypeClaim fileTypes;   // the explorer's claim
  bool fileTypesMissing = false;    // another program, or none, has some of them
  bool associate = false;           // take them back on OK

  static GeneralSettingsModel Read(const CProgramSettings& settings, const shell::FileTypeClaim& fileTypes = {});
  void Store(CProgramSettings& settings) const;
  // Deletes unwanted launchers and makes wanted ones that were missing at the
  // start (one deleted meanwhile is left deleted). Returns what failed.
  std::vector<std::string> ApplyShortcuts(const std::string& program) const;
  // When some types were missing and the user asks, the explorer takes them
  // all (unticking gives nothing back). Returns what failed.
  std::vector<std::string> ApplyFileTypes() const;
  // When asked: the explorer's and the in-place program's stored answers go.
  std::vector<std::string> ApplyWarningReset(const CProgramSettings& settings) const;
};
