// The open archive's file as a whole: copied, moved or renamed on disk without a
// display. Each operation says why it failed, in the system's words, and a
// failure leaves the source and any old target as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct FileOperationResult {
  int error = 0;        // errno of the step that failed; 0 on success
  std::string reason;   // the system's text for it
  bool ok() const { return error == 0; }
  static FileOperationResult Failure(int error);
};

namespace archive_file {

// One file under two names (same device and inode: a link, a symlinked folder,
// "a/../a"). False when either is missing.
bool SameFile(const std::string& a, const std::string& b);

// Told the bytes copied so far of the total, every few megabytes and before
// the first; false stops the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Writes a private temporary file beside `target`, syncs it, keeps the source's
// mode and modification time and renames it over `target`. Copying a file onto
// itself does nothing. A stopped copy (ECANCELED) leaves no file behind.
FileOperationResult CopyFile(const std::string& source, const std::string& target,
                             const CopyProgress& progress = {});

// A rename; across file systems the copy above, then the source is removed.
// Moving a file onto itself does nothing; a stopped move leaves the source.
FileOperationResult MoveFile(const std::string& source, const std::string& target,
                             const CopyProgress& progress = {});

// A rename that never replaces: an existing `target` is refused (EEXIST).
FileOperationResult RenameNoReplace(const std::string& source, const std::string& target);

// Creates the folder and every missing folder above it.
FileOperationResult CreateFolders(const std::string& path);

// The rename dialog's new path: the typed name in the archive's own folder
// (a typed folder is dropped), with the old extension when none is typed;
// empty when no name is left.
std::string RenamedPath(const std::string& archivePath, const std::string& typedName);

// The new-folder dialog's folder: the name (one folder or a path of several)
// below the location, with a closing "/"; empty when it names no folder there
// (empty, absolute, only "." parts, or a ".." part).
std::string NewFolderPath(const std::string& location, const std::string& name);

// Tests stand in for rename(2), e.g. to stage a move across file systems.
using RenameFunction = int (*)(const char* from, const char* to);
void SetRenameFunction(RenameFunction rename);

}  // namespace archive_file
