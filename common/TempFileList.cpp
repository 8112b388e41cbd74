#include "TempFileList.h"

#include <unistd.h>

#include "AppUtilities.h"

void CTempFileList::Add(std::string_view path, int kind, int flag) {
  if (path.empty()) return;
  entries_.push_back({kind, flag, std::string(path)});
}

bool CTempFileList::DeleteAll() {
  if (entries_.empty()) return false;
  CAppUtilities utils;
  for (const auto& entry : entries_) {
    if (entry.path.empty()) continue;
    const int kind = utils.ClassifyPath(entry.path);
    if (entry.kind == kFile && kind == PATH_FILE) {
      ::unlink(entry.path.c_str());
    } else if (entry.kind == kFolder && kind == PATH_FOLDER) {
      utils.DeleteFolderTree(entry.path, true);
    }
  }
  return true;
}
