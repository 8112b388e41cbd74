// What the directories page edits: for each default folder (opening archives,
// extracting, adding) whether the last-used folder is taken or a fixed one,
// and the folder text shown.
#pragma once

#include <string>

#include "ProgramSettings.h"

struct DirectoriesSettingsModel {
  struct Slot {
    bool useLastUsed = false;
    std::string text;  // the last-used folder or the fixed one, as chosen
  };
  // The history lists of the three combo boxes, by slot.
  static constexpr const char* kHistoryNames[CProgramSettings::kDefaultFolderSlots] = {
      "DefStartUpFolder", "DefUnZipToFolder", "DefAddFolder"};

  Slot slots[CProgramSettings::kDefaultFolderSlots];

  static DirectoriesSettingsModel Read(const CProgramSettings& settings);
  // Each slot's text becomes its last-used or its fixed folder, as chosen.
  void Store(CProgramSettings& settings) const;
};
