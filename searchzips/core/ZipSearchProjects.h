// Saved searches: one key per project below the search program's
// "SavedProjects" key of the user's hive, holding the form's eight inputs. A
// backslash in a project's name is stored as "+" (the hive's key separator).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SuiteKeys.h"

struct ZipSearchProject {
  std::string lookIn;
  std::string named;
  std::string atLeastText;
  std::string atMostText;
  std::string contains;
  bool includeSubfolders = false;
  bool atLeastChecked = false;
  bool atMostChecked = false;
};

inline const std::string kSavedProjectsKey = suite_keys::Path(suite_keys::kFindZips, "SavedProjects");

std::string ProjectKeyName(std::string_view projectName);
std::string ProjectDisplayName(std::string_view keyName);

// False for an empty name or when the hive refused the write.
bool SaveZipSearchProject(std::string_view name, const ZipSearchProject& project);
// A missing project or value reads as empty and unchecked.
ZipSearchProject LoadZipSearchProject(std::string_view name);
bool DeleteZipSearchProject(std::string_view name);
// The saved projects' names as shown, in the hive's order.
std::vector<std::string> ListZipSearchProjects();
