/*
 * Stores and restores the record of what registration wrote, as values under one class key in the
 * current user's hive. ReadRegistrationManifest fills a RegistrationManifest from that key, and
 * WriteRegistrationManifest stores one back. The file list is stored flat as alternating path and
 * hash strings, so both functions must agree on that order. Writing an empty manifest deletes the
 * key instead of storing empty values.
 */
#include "RegistrationManifest.h"

#include "Registry.h"

const char kExtensionClassKey[] = "Software\\Classes\\CLSID\\{3FC0F55C-8BC1-4f68-A19A-AFE1D10FC5C8}";

namespace {
constexpr char kClassName[] = "BrontalExplorerShellCntxMenu Extension";
}

RegistrationManifest ReadRegistrationManifest() {
  RegistrationManifest manifest;
  HKEY key = nullptr;
  if (RegOpenKey(HKEY_CURRENT_USER, kExtensionClassKey, &key) != ERROR_SUCCESS) return manifest;
  RegGetString(key, "Launcher", &manifest.launcher);
  // Path and hash pairs: value names compare without case, paths must not.
  std::vector<std::string> files;
  RegGetMultiString(key, "Files", &files);
  // Only whole pairs are read, so an odd trailing string is ignored: five strings give two files.
  for (size_t i = 0; i + 1 < files.size(); i += 2) manifest.files.push_back({files[i], files[i + 1]});
  RegGetString(key, "ThunarFile", &manifest.thunarFile);
  RegGetMultiString(key, "ThunarActions", &manifest.thunarIds);
  // Starts at 0, so the flag reads false unless a nonzero value comes back.
  uint32_t created = 0;
  RegGetDword(key, "ThunarFileCreated", &created);
  manifest.thunarFileCreated = created != 0;
  RegGetMultiString(key, "Folders", &manifest.folders);
  RegCloseKey(key);
  return manifest;
}

bool WriteRegistrationManifest(const RegistrationManifest& manifest) {
  if (manifest.empty()) {
    // A key that is already gone counts as success, so unregistering twice still reports success.
    const long result = RegDeleteTree(HKEY_CURRENT_USER, kExtensionClassKey);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = nullptr;
  if (RegCreateKey(HKEY_CURRENT_USER, kExtensionClassKey, &key) != ERROR_SUCCESS) return false;
  // Flattened as path, hash, path, hash, which is the layout the reader's pair loop expects.
  std::vector<std::string> files;
  for (const WrittenFile& file : manifest.files) {
    files.push_back(file.path);
    files.push_back(file.sha256);
  }
  // The chain stops at the first failed write, so later values are not written. The key is still
  // closed below either way.
  const bool written =
      RegSetString(key, "", kClassName) == ERROR_SUCCESS &&
      RegSetString(key, "Launcher", manifest.launcher) == ERROR_SUCCESS &&
      RegSetMultiString(key, "Files", files) == ERROR_SUCCESS &&
      RegSetString(key, "ThunarFile", manifest.thunarFile) == ERROR_SUCCESS &&
      RegSetMultiString(key, "ThunarActions", manifest.thunarIds) == ERROR_SUCCESS &&
      RegSetDword(key, "ThunarFileCreated", manifest.thunarFileCreated ? 1 : 0) == ERROR_SUCCESS &&
      RegSetMultiString(key, "Folders", manifest.folders) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}
