/*
 * Copies each default-folder slot between CProgramSettings and the page's model. The stored int
 * flag becomes a bool when read, and the bool is written back as 1 or 0.
 */
#include "DirectoriesSettingsModel.h"

DirectoriesSettingsModel DirectoriesSettingsModel::Read(const CProgramSettings& settings) {
  DirectoriesSettingsModel model;
  for (int slot = 0; slot < CProgramSettings::kDefaultFolderSlots; ++slot) {
    int useLastUsed = 0;
    settings.GetDefaultFolder(slot, &useLastUsed, &model.slots[slot].text);
    model.slots[slot].useLastUsed = useLastUsed != 0;
  }
  return model;
}

void DirectoriesSettingsModel::Store(CProgramSettings& settings) const {
  for (int slot = 0; slot < CProgramSettings::kDefaultFolderSlots; ++slot)
    settings.SetDefaultFolder(slot, slots[slot].useLastUsed ? 1 : 0, &slots[slot].text);
}
