// Gathers the files and folders an add command names, without following symlinks.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace gtkit {

struct DiskItem {
  std::string path;  // on disk
  std::string name;  // as it is to be stored
  struct stat st;
};

// Drops a trailing all-files mask ("/*.*", "\*.*", "/*"); true when there was one.
bool StripFolderMask(std::string& path);

// Adds `path` under `name` and, for a folder, what lies in it (subfolders only
// with `recurse`), in name order. AR_OK or AR_FILE_NOT_FOUND.
int CollectDiskItems(const std::string& path, const std::string& name, bool recurse,
                     std::vector<DiskItem>& out);

}  // namespace gtkit
