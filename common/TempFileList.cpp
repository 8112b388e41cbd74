#include "TempFileList.h"

#include <unistd.h>

#include <algorithm>

#include "FileFacts.h"
#include "KeptCopies.h"
#include "TemporaryFolders.h"

void CTempFileList::Add(std::string_view path, int kind, int flag) {
  if (path.empty()) return;
  entries_.push_back({kind, flag, std::string(path)});
}

void CTempFileList::Watch(const std::string& file) {
  Unwatch(file);
  if (const std::optional<FileDigest> digest = ReadFileDigest(file)) watched_.push_back({file, *digest});
}

void CTempFileList::Unwatch(const std::string& file) {
  watched_.erase(std::remove_if(watched_.begin(), watched_.end(),
                                [&](const WatchedFile& watched) { return watched.path == file; }),
                 watched_.end());
}

std::vector<std::string> CTempFileList::ChangedFiles() const {
  std::vector<std::string> changed;
  for (const WatchedFile& watched : watched_) {
    if (file_facts::ClassifyPath(watched.path) != PATH_FILE) continue;
    const std::optional<FileDigest> now = ReadFileDigest(watched.path);
    // A file that cannot be read is no longer known to be unchanged.
    if (!now || now->size != watched.digest.size || now->crc32 != watched.digest.crc32)
      changed.push_back(watched.path);
  }
  return changed;
}

bool CTempFileList::DeleteAll() {
  if (entries_.empty()) return false;
  // Nobody was asked about these (the program is ending on a signal, or no
  // window was left): they are kept where the user can find them.
  // One that cannot be moved keeps its folder.
  std::vector<std::string> unmoved;
  for (const std::string& changed : ChangedFiles()) {
    const std::string kept = MoveToKeptCopies(changed);
    if (kept.empty()) {
      unmoved.push_back(changed);
      continue;
    }
    kept_.push_back(kept);
    Unwatch(changed);
  }
  const auto holdsUnmoved = [&](const std::string& path) {
    return std::any_of(unmoved.begin(), unmoved.end(), [&](const std::string& file) {
      return file == path || file.compare(0, path.size() + 1, path + "/") == 0;
    });
  };
  for (const auto& entry : entries_) {
    if (entry.path.empty() || holdsUnmoved(entry.path)) continue;
    const int kind = file_facts::ClassifyPath(entry.path);
    if (entry.kind == kFile && kind == PATH_FILE) {
      ::unlink(entry.path.c_str());
    } else if (entry.kind == kFolder && kind == PATH_FOLDER) {
      folder_tree::DeleteFolderTree(entry.path, true);
    }
  }
  return true;
}
