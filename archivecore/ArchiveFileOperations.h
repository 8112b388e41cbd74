// The open archive's file as a whole: copied, moved, renamed or deleted on disk
// without a display. A split set (name.z01, ..., name.zip) goes as a set: every
// volume, named after the last one, or nothing with the reason. Each operation
// says why it failed, in the system's words, and a failure leaves the source
// and any old target as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FileOperationResult {
  int error = 0;        // errno of the step that failed; 0 on success
  std::string reason;   // the system's text for it
  bool ok() const { return error == 0; }
  static FileOperationResult Failure(int error);
  static FileOperationResult Failure(int error, std::string reason);
};

namespace archive_file {

// One file under two names (same device and inode: a link, a symlinked folder,
// "a/../a"). False when either is missing.
bool SameFile(const std::string& a, const std::string& b);

// Told the bytes copied so far of the total, every few megabytes and before
// the first; false stops the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

// The files of the archive at `path`: a split set's earlier volumes in order,
// then `path`; a single file alone. A set with a volume missing is refused
// (ENOENT, the volume named).
FileOperationResult ArchiveVolumes(const std::string& path, std::vector<std::string>* volumes);

// The reason given while another writer of the suite holds the archive.
inline constexpr const char* kArchiveBusyText = "another program is working on this archive";

// Each volume is written as the suite's marked copy beside its target, synced,
// given the source's mode and modification time and renamed over the target;
// a kill leaves no copy for good. Copying a file onto itself does nothing. A
// stopped copy (ECANCELED) leaves no file behind. The source is read under the
// archive's write lock, so no writer of the suite changes it meanwhile (the
// wait for one shows as progress, and Stop ends it).
FileOperationResult CopyFile(const std::string& source, const std::string& target,
                             const CopyProgress& progress = {});

// A rename of every volume; across file systems the copy above, then the
// source is removed under the archive's write lock and only when it is still
// what was copied (else the copy goes and the source stays, with the reason).
// Moving a file onto itself does nothing; a stopped move leaves the source.
FileOperationResult MoveFile(const std::string& source, const std::string& target,
                             const CopyProgress& progress = {});

// A rename that never replaces: an existing `target` (or a volume's target) is
// refused (EEXIST). A set's volumes take the new name with the last one.
FileOperationResult RenameNoReplace(const std::string& source, const std::string& target);

// Removes the archive, every volume of a set, unless another writer of the
// suite holds it.
FileOperationResult DeleteArchive(const std::string& path);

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
