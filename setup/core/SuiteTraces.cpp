/*
 * Gathers the paths of what the suite leaves in a home folder. These are each hive file that
 * exists and still holds a value, the suite's task files in the tasks folder, and the timer files
 * in the user's systemd folder whose names carry the task prefix. FindSuiteTraces is the entry
 * point, and HoldsNoValue and IsSuiteTaskFile decide which hives and task files count.
 */
#include "SuiteTraces.h"

#include <sys/stat.h>

#include <filesystem>

#include "XdgFolders.h"

namespace fs = std::filesystem;

// Works recursively: a key with no value of its own is empty only if every sub-key is, and a
// sub-key that will not open counts as holding something.
bool HoldsNoValue(HKEY key) {
  std::string name;
  if (RegEnumValue(key, 0, &name) == ERROR_SUCCESS) return false;
  for (uint32_t i = 0; RegEnumKey(key, i, &name) == ERROR_SUCCESS; ++i) {
    HKEY sub = nullptr;
    if (RegOpenKey(key, name, &sub) != ERROR_SUCCESS) return false;
    const bool empty = HoldsNoValue(sub);
    RegCloseKey(sub);
    if (!empty) return false;
  }
  return true;
}

bool IsSuiteTaskFile(const fs::directory_entry& entry) {
  std::error_code ec;
  // is_regular_file follows links, so it is the is_symlink test that turns away a link pointing to
  // a regular file.
  return entry.path().filename().string().ends_with(kSuiteTaskFileSuffix) && entry.is_regular_file(ec) &&
         !entry.is_symlink(ec);
}

std::vector<std::string> FindSuiteTraces() {
  std::vector<std::string> traces;
  // Only a hive file that is there is looked into: opening one would make it.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string file = registry::HiveFile(root);
    struct stat st {};
    if (!file.empty() && ::lstat(file.c_str(), &st) == 0 && !HoldsNoValue(root)) traces.push_back(file);
  }
  const std::string config = shell::ConfigHome();
  std::error_code ec;
  // A missing folder leaves the iterator at its end with ec set, adding nothing; ec is shared by
  // both loops.
  for (const fs::directory_entry& entry : fs::directory_iterator(config + "/brontal/tasks", ec))
    if (IsSuiteTaskFile(entry)) traces.push_back(entry.path().string());
  for (const fs::directory_entry& entry : fs::directory_iterator(config + "/systemd/user", ec))
    if (entry.path().filename().string().rfind("brontal-task-", 0) == 0) traces.push_back(entry.path().string());
  return traces;
}
