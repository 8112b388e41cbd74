// Finds a file whose name the test knows only in part (a date or a number in it).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Wildcard.h"

// Every name in `folder`, in sorted order, that matches the DOS wildcard
// pattern, as folder + name; dot names never match.
inline std::vector<std::string> FilesMatching(const std::string& pattern, const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> matches;
  for (const std::string& name : names) {
    if (name.front() != '.' && WildcardMatch(name, pattern, false)) matches.push_back(prefix + name);
  }
  return matches;
}

// The first of them; empty when none matches.
inline std::string FirstFileMatching(const std::string& pattern, const std::string& folder) {
  const std::vector<std::string> matches = FilesMatching(pattern, folder);
  return matches.empty() ? std::string() : matches.front();
}
