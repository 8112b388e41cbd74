/*
 * Sorts the selected rows into refused paths, chosen rows, and items to zip with their file and
 * folder counts.
 */
#include "AddFilesChoice.h"

AddFilesChoice ChooseAddFiles(const std::vector<SelectedRow>& rows) {
  AddFilesChoice choice;
  for (const SelectedRow& row : rows) {
    if (row.path.find_first_of("\"*?") != std::string::npos) {
      choice.refused.push_back(row.path);
      continue;
    }
    choice.chosen.push_back({row.index, row.path});
    // An empty path stays chosen but is neither listed nor counted.
    if (row.path.empty()) continue;
    choice.items.push_back(row.path);
    ++(row.folder ? choice.folders : choice.files);
  }
  return choice;
}
