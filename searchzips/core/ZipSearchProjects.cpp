/*
 * Stores each saved search as a subkey of kSavedProjectsKey in the current user's hive, with five
 * string values and three flags. Searches are saved, loaded, deleted and listed by name.
 * ProjectKeyName turns a name into its key name before every access, and ProjectDisplayName turns
 * key names back when listing.
 */
#include "ZipSearchProjects.h"

#include <algorithm>

#include "Registry.h"

namespace {

std::string ProjectKeyPath(std::string_view name) {
  return std::string(kSavedProjectsKey) + "\\" + ProjectKeyName(name);
}

// A missing or unreadable value reads as false, just like a stored zero.
bool ReadFlag(HKEY key, const char* valueName) {
  uint32_t value = 0;
  return RegGetDword(key, valueName, &value) == ERROR_SUCCESS && value != 0;
}

std::string ReadText(HKEY key, const char* valueName) {
  std::string text;
  // A failed read gives an empty string.
  return RegGetString(key, valueName, &text) == ERROR_SUCCESS ? text : std::string();
}

}  // namespace

std::string ProjectKeyName(std::string_view projectName) {
  std::string key(projectName);
  // For example, the name work\old becomes the key work+old, and ProjectDisplayName turns it back.
  std::replace(key.begin(), key.end(), '\\', '+');
  return key;
}

std::string ProjectDisplayName(std::string_view keyName) {
  std::string name(keyName);
  std::replace(name.begin(), name.end(), '+', '\\');
  return name;
}

bool SaveZipSearchProject(std::string_view name, const ZipSearchProject& project) {
  if (name.empty()) return false;
  HKEY key = nullptr;
  if (RegCreateKey(HKEY_CURRENT_USER, ProjectKeyPath(name), &key) != ERROR_SUCCESS) return false;
  // Every value is attempted even after one fails. ok reports whether all eight writes succeeded,
  // and the key is closed either way.
  bool ok = true;
  ok &= RegSetString(key, "StringLookIntoFolders", project.lookIn) == ERROR_SUCCESS;
  ok &= RegSetString(key, "StringZIPFileNameToSearch", project.named) == ERROR_SUCCESS;
  ok &= RegSetString(key, "ZipSearchFilterZipFilesAtLeast", project.atLeastText) == ERROR_SUCCESS;
  ok &= RegSetString(key, "ZipSearchFilterZipFilesAtMost", project.atMostText) == ERROR_SUCCESS;
  ok &= RegSetString(key, "StringSearchOnlyInZIPFilesContaining", project.contains) ==
        ERROR_SUCCESS;
  ok &= RegSetDword(key, "CheckBoxIncludeSubFolders", project.includeSubfolders) == ERROR_SUCCESS;
  ok &= RegSetDword(key, "CheckBoxAtLeastZIPFileSize", project.atLeastChecked) == ERROR_SUCCESS;
  ok &= RegSetDword(key, "CheckBoxAtMostZIPFileSize", project.atMostChecked) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

ZipSearchProject LoadZipSearchProject(std::string_view name) {
  ZipSearchProject project;
  HKEY key = nullptr;
  // An empty name or a missing key yields the default project: empty texts and all flags false.
  if (name.empty() || RegOpenKey(HKEY_CURRENT_USER, ProjectKeyPath(name), &key) != ERROR_SUCCESS)
    return project;
  project.lookIn = ReadText(key, "StringLookIntoFolders");
  project.named = ReadText(key, "StringZIPFileNameToSearch");
  project.atLeastText = ReadText(key, "ZipSearchFilterZipFilesAtLeast");
  project.atMostText = ReadText(key, "ZipSearchFilterZipFilesAtMost");
  project.contains = ReadText(key, "StringSearchOnlyInZIPFilesContaining");
  project.includeSubfolders = ReadFlag(key, "CheckBoxIncludeSubFolders");
  project.atLeastChecked = ReadFlag(key, "CheckBoxAtLeastZIPFileSize");
  project.atMostChecked = ReadFlag(key, "CheckBoxAtMostZIPFileSize");
  RegCloseKey(key);
  return project;
}

bool DeleteZipSearchProject(std::string_view name) {
  if (name.empty()) return false;
  HKEY parent = nullptr;
  if (RegOpenKey(HKEY_CURRENT_USER, kSavedProjectsKey, &parent) != ERROR_SUCCESS) return false;
  // Removes the project's key and everything below it, naming it relative to the parent key.
  const bool ok = RegDeleteTree(parent, ProjectKeyName(name)) == ERROR_SUCCESS;
  RegCloseKey(parent);
  return ok;
}

std::vector<std::string> ListZipSearchProjects() {
  std::vector<std::string> names;
  HKEY parent = nullptr;
  if (RegOpenKey(HKEY_CURRENT_USER, kSavedProjectsKey, &parent) != ERROR_SUCCESS) return names;
  std::string keyName;
  // Enumeration runs from index 0 until the hive reports an error, which ends the list.
  for (uint32_t index = 0; RegEnumKey(parent, index, &keyName) == ERROR_SUCCESS; ++index)
    if (!keyName.empty()) names.push_back(ProjectDisplayName(keyName));
  RegCloseKey(parent);
  return names;
}
