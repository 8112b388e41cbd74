// What OK of the wizard's file-selection dialog makes of the selected items: the
// chosen items with their rows, the items to zip and the counts; and the paths
// that cannot be zipped by name.
#pragma once

#include <string>
#include <vector>

#include "TaskInfoRecord.h"

struct SelectedRow {
  int index = 0;
  std::string path;
  bool folder = false;
};

struct AddFilesChoice {
  std::vector<ChosenItem> chosen;
  std::vector<std::string> items;
  int files = 0;
  int folders = 0;
  // Paths holding '"', '*' or '?': the zip kit's list form would split or
  // expand them, so OK refuses them.
  std::vector<std::string> refused;
};

AddFilesChoice ChooseAddFiles(const std::vector<SelectedRow>& rows);
