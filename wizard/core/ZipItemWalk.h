// The files that zipping the wizard's items takes, found the way the zip kit
// finds them: a folder stands for everything below it, links are never
// followed, and each file is stored under its full path without the leading "/".
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

struct WalkedFile {
  std::string path;
  std::string storedName;
  struct stat st {};
};

// Regular files and links below the items, in no particular order. A file that is
// `exclude` (same device and inode) is left out. 0, or the system's reason an item
// cannot be looked at or a folder read (ReadFailureCode: missing 9, refused 64, ...).
int WalkZipItems(const std::vector<std::string>& items, const struct stat* exclude,
                 std::vector<WalkedFile>* files);

// What deleting after zipping takes of the items as they are now: the regular
// files below them (links and folders stay), and how many items are folders.
struct DeletionCount {
  size_t files = 0;
  size_t folders = 0;
};
// `now_and_then` is called every few thousand files, to keep a window painting.
DeletionCount CountFilesToDelete(const std::vector<std::string>& items, const struct stat* exclude,
                                 const std::function<void()>& now_and_then = {});
