/*
 * Copies the multi-volume options between CProgramSettings and the page model. Read turns each
 * stored number into a flag, where any nonzero value is true. Store writes each flag back as 1 or
 * 0 and leaves the settings it does not model as they were.
 */
#include "MultiVolumeSettingsModel.h"

#include "VolumeSize.h"

MultiVolumeSettingsModel MultiVolumeSettingsModel::Read(const CProgramSettings& settings) {
  MultiVolumeSettingsModel model;
  model.useMultiVolume = settings.GetUseMultiVolume() != 0;
  model.formatMedia = settings.GetMVolFormatMedia() != 0;
  model.lowLevelFormat = settings.GetMVolLowFormatMedia() != 0;
  model.wipeMedia = settings.GetMVolWipeMediaFlag() != 0;
  model.centralDirectoryFirst = settings.GetMVolForceZipCDUpFront() != 0;
  model.volumeSize = settings.GetMVolUserCustomSize();
  return model;
}

// With volumes off, any size text passes, even one ParseVolumeSize refuses, so an unusable size
// can be stored while the option is off.
std::string MultiVolumeSettingsModel::Problem() const {
  if (!useMultiVolume || ParseVolumeSize(volumeSize)) return {};
  return "The volume size \"" + volumeSize +
         "\" is not a whole number of bytes of at least 65,536 (for example 1,048,576).";
}

void MultiVolumeSettingsModel::Store(CProgramSettings& settings) const {
  settings.SetUseMultiVolume(useMultiVolume ? 1 : 0);
  settings.SetMVolFormatMedia(formatMedia ? 1 : 0);
  settings.SetMVolLowFormatMedia(lowLevelFormat ? 1 : 0);
  settings.SetMVolWipeMediaFlag(wipeMedia ? 1 : 0);
  settings.SetMVolForceZipCDUpFront(centralDirectoryFirst ? 1 : 0);
  settings.SetMVolUserCustomSize(volumeSize);
}
