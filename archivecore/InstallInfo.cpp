/*
 * Stores the explorer's version and folder under its profile's key path in the current user's
 * hive.
 */
#include "InstallInfo.h"

#include <string>

#include "ProgramProfile.h"
#include "RegistryKey.h"

bool WriteInstallInfo(std::string_view programFolder) {
  std::string folder(programFolder);
  if (folder.empty() || folder.back() != '/') folder += '/';
  CRegistryKey key;
  if (!key.Create(HKEY_CURRENT_USER, CProgramProfile(kExplorerProfileTitle).KeyPath(), 0)) return false;
  // The folder is still written when writing the version fails.
  const bool version = key.WriteString("CurrentVersion", kExplorerVersion, 0);
  return key.WriteString("InstallationFolder", folder, 1) && version;
}
