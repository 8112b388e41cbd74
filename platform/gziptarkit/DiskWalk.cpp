/*
 * Finds what an add command names on disk and opens archive files. CollectDiskItems looks at the
 * top path with lstat, then for a folder AddChildren lists its entries, sorts them and recurses
 * depth-first, so each folder's entry comes before what it holds. Folders are recognised from
 * lstat, so a symlink to a folder is kept as a link and never entered. Folders that cannot be
 * opened go to `unlisted` and the walk goes on.
 */
#include "DiskWalk.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ResultCodes.h"

namespace gtkit {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int OpenArchiveFile(const std::string& path, int* fd, uint64_t* size) {
  *fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe is refused, not waited on
  if (*fd < 0) return ReadFailureCode(errno);
  struct stat st;
  // A folder, pipe or device is refused with this one code, whatever the system would say.
  if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) return AR_CANNOT_OPEN_ARCHIVE;
  *size = static_cast<uint64_t>(st.st_size);
  return AR_OK;
}

bool StripFolderMask(std::string& path) {
  for (const std::string mask : {"/*.*", "\\*.*", "/*", "\\*"}) {
    if (path.size() > mask.size() &&
        path.compare(path.size() - mask.size(), mask.size(), mask) == 0) {
      path.resize(path.size() - mask.size());
      return true;
    }
  }
  return false;
}

namespace {

void AddChildren(const std::string& path, const std::string& name, bool recurse,
                 std::vector<DiskItem>& out, std::vector<UnlistedFolder>& unlisted) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    // Named with its reason, as the ZIP road names it: never passed over without a word.
    const int error = errno;
    unlisted.push_back({path + ": " + std::strerror(error), ReadFailureCode(error)});
    return;
  }
  std::vector<std::string> children;
  while (const dirent* d = readdir(dir)) {
    const std::string child = d->d_name;
    if (child != "." && child != "..") children.push_back(child);
  }
  closedir(dir);
  // Sorting makes the result independent of the order readdir gives.
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    DiskItem item;
    item.path = path + "/" + child;
    item.name = name.empty() ? child : name + "/" + child;
    // An entry that vanished, or cannot be looked at after listing, is passed over.
    if (lstat(item.path.c_str(), &item.st) != 0) continue;
    const bool folder = S_ISDIR(item.st.st_mode);
    // Without `recurse`, subfolders are dropped with their own entry, not just their contents.
    if (folder && !recurse) continue;
    out.push_back(item);
    if (folder) AddChildren(item.path, item.name, recurse, out, unlisted);
  }
}

}  // namespace

int CollectDiskItems(const std::string& path, const std::string& name, bool recurse,
                     std::vector<DiskItem>& out, std::vector<UnlistedFolder>& unlisted) {
  DiskItem item;
  item.path = path;
  while (item.path.size() > 1 && item.path.back() == '/') item.path.pop_back();
  item.name = name;
  while (!item.name.empty() && item.name.back() == '/') item.name.pop_back();
  if (lstat(item.path.c_str(), &item.st) != 0) return ReadFailureCode(errno);
  // With an empty name the top item is not stored, and its children are named without a prefix:
  // "a.txt", not "/a.txt".
  if (!item.name.empty()) out.push_back(item);
  if (S_ISDIR(item.st.st_mode)) AddChildren(item.path, item.name, recurse, out, unlisted);
  return AR_OK;
}

}  // namespace gtkit
