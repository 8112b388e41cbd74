/*
 * Collects dropped or listed paths, keeping each accepted one with its position and whether it is
 * a folder. From them it derives the common base folder and the add lists. SelectionOfDroppedPaths
 * answers the folder question from the collected flags rather than asking the disk again.
 */
#include "DroppedPaths.h"

#include <sys/stat.h>

#include <algorithm>

#include "PathTexts.h"

int AcceptDroppedPath(const std::string& path) {
  struct stat own{};
  if (path.empty() || lstat(path.c_str(), &own) != 0) return 0;
  struct stat target{};
  // stat follows a link and lstat does not, so the pair tells a live link from a dangling one.
  if (stat(path.c_str(), &target) != 0) return 0;  // a link whose target is gone
  // A link, even one to a folder, is taken as a file, so it never gets the folder flag.
  if (S_ISLNK(own.st_mode)) return 0x80;             // the link itself is added
  if (S_ISDIR(target.st_mode)) return 0x40;
  return S_ISREG(target.st_mode) ? 0x80 : 0;
}

void AddPathToAddLists(std::vector<DroppedPath>& droppedPaths, const std::string& path, int index) {
  if (index == 0) droppedPaths.clear();
  const int kind = AcceptDroppedPath(path);
  if (kind == 0) return;
  // Trailing slashes are dropped, a lone "/" kept, so GetFolderPart finds the real parent.
  std::string kept = path;
  while (kept.size() > 1 && kept.back() == '/') kept.pop_back();
  droppedPaths.push_back({index, std::move(kept), kind == 0x40});
}

std::string CommonParentFolder(const std::vector<DroppedPath>& droppedPaths) {
  if (droppedPaths.empty()) return {};
  std::string common = path_text::GetFolderPart(droppedPaths.front().path);
  for (const DroppedPath& dropped : droppedPaths) {
    const std::string folder = path_text::GetFolderPart(dropped.path);
    // Shorten to the longest shared prefix that ends at a separator.
    size_t shared = 0;
    while (shared < common.size() && shared < folder.size() && common[shared] == folder[shared]) ++shared;
    common.resize(shared);
    // "/a/bc/" and "/a/bd/" share "/a/b"; cutting back to the last "/" gives "/a/", not the false
    // folder "/a/b".
    const size_t slash = common.rfind('/');
    common.resize(slash == std::string::npos ? 0 : slash + 1);
  }
  // Folders with nothing in common fall back to the root.
  return common.empty() ? "/" : common;
}

AddSelection SelectionOfDroppedPaths(const std::vector<DroppedPath>& droppedPaths,
                                     const std::string& baseFolder) {
  return BuildAddSelection(baseFolder, PathsOf(droppedPaths), [&](const std::string& path) {
    return std::any_of(droppedPaths.begin(), droppedPaths.end(),
                       [&](const DroppedPath& d) { return d.path == path && d.folder; });
  });
}

std::vector<std::string> PathsOf(const std::vector<DroppedPath>& droppedPaths) {
  std::vector<std::string> paths;
  for (const DroppedPath& dropped : droppedPaths) paths.push_back(dropped.path);
  return paths;
}
