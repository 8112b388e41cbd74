// What the multi-volume page edits. The removable-media choices cannot be
// changed here (nothing writes to removable media) and are kept as read.
#pragma once

#include <string>

#include "ProgramSettings.h"

struct MultiVolumeSettingsModel {
  // The sizes the page offers, as shown and stored.
  static constexpr const char* kListedSizes[] = {"1,048,576", "524,288", "262,144", "131,072"};

  bool useMultiVolume = false;
  bool formatMedia = false;
  bool lowLevelFormat = false;
  bool wipeMedia = false;
  bool centralDirectoryFirst = false;
  std::string volumeSize;  // as typed

  static MultiVolumeSettingsModel Read(const CProgramSettings& settings);
  // The text OK refuses: a size that is not a whole number of at least 65,536
  // bytes while volumes are on. Empty when the values can be stored.
  std::string Problem() const;
  void Store(CProgramSettings& settings) const;
};
