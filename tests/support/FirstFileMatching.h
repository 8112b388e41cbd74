// Finds a file whose name the test knows only in part (a date or a number in it).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Wildcard.h"

// The first name in `folder`, in sorted order, that matches the DOS wildcard
// pattern, as folder + name; dot names never match. Empty when none does.
inline std::string FirstFileMatching(const std::string& pattern, const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    if (name.front() != '.' && WildcardMatch(name, pattern, false)) return prefix + name;
  }
  return {};
}
