#include "TempFileList.h"

#include <unistd.h>

#include "FileFacts.h"
#include "TemporaryFolders.h"

void CTempFileList::Add(std::string_view path, int kind, int flag) {
  if (path.empty()) return;
  entries_.push_back({kind, flag, std::string(path)});
}

bool CTempFileList::DeleteAll() {
  if (entries_.empty()) return false;
  for (const auto& entry : entries_) {
    if (entry.path.empty()) continue;
    const int kind = file_facts::ClassifyPath(entry.path);
    if (entry.kind == kFile && kind == PATH_FILE) {
      ::unlink(entry.path.c_str());
    } else if (entry.kind == kFolder && kind == PATH_FOLDER) {
      folder_tree::DeleteFolderTree(entry.path, true);
    }
  }
  return true;
}
