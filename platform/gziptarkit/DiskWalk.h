// Gathers the files and folders an add command names, without following symlinks.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gtkit {

struct DiskItem {
  std::string path;  // on disk
  std::string name;  // as it is to be stored
  struct stat st;
};

// The last name of a path.
std::string BaseName(const std::string& path);

// Opens an archive file for reading: AR_OK with *fd and *size set, else the
// system's reason (ReadFailureCode), or AR_CANNOT_OPEN_ARCHIVE for anything
// but a regular file.
int OpenArchiveFile(const std::string& path, int* fd, uint64_t* size);

// Drops a trailing all-files mask ("/*.*", "\*.*", "/*"); true when there was one.
bool StripFolderMask(std::string& path);

// A folder whose contents could not be listed: "PATH: reason", and its code.
struct UnlistedFolder {
  std::string named;
  int code;
};

// Adds `path` under `name` and, for a folder, what lies in it (subfolders only
// with `recurse`), in name order. AR_OK, or why `path` could not be looked at
// (ReadFailureCode, errno kept). A folder that cannot be opened is kept as an
// entry, its contents go to `unlisted` with the reason, and the walk goes on.
int CollectDiskItems(const std::string& path, const std::string& name, bool recurse,
                     std::vector<DiskItem>& out, std::vector<UnlistedFolder>& unlisted);

}  // namespace gtkit
