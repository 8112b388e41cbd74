// What proves a leftover beside an archive to be the suite's own where the
// copy itself cannot carry the mark (NewArchiveCopy.h):
// - on a file system without user extended attributes, a small mark file
//   beside the copy, ".brontal-mark-HOST-PID-TOKEN", that names the copy by
//   inode (a rename keeps it) and holds the copy's leader, with the random
//   token of its name and a checksum in its bytes: no user's file is one by
//   accident. The writer holds a lock on it until the copy has a name, so a
//   mark whose copy has no name yet is never taken for an orphan;
// - an empty file of the exact pattern of this host whose process is gone
//   and whose lock is free: what a kill leaves between a copy's name and its
//   mark where the file system has no nameless files (or a mark file's name
//   and its bytes). Empty, it holds nothing of anyone's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "HOST-PID" of this process, as copies' and marks' names carry it.
std::string CopyNameTag();

// Takes the lock a writer holds on its copy or mark; false when another holds it.
bool TakeCopyLock(int fd);

// Unlinks `name` of `dirFd` while `fd` (its file, locked here) is still what
// the name holds; true when it went.
bool UnlinkHeld(int dirFd, const char* name, int fd);

// Whether `name` has this host's tag, then the number of a process that runs
// nothing here, then a random part, as a copy's or a mark file's name has.
bool NamedByGoneProcessOfThisHost(std::string_view name);

bool IsCopyMarkFileName(std::string_view name);

struct CopyMarkFile {
  std::string name;
  uint64_t inode = 0;
  std::string leader;
};

// Writes a mark in `folder` for the copy open as `copyFd`, locked; its
// descriptor in `*held`, to be closed once the copy has a name, and its name
// in `*name` when asked. 0 or the errno.
int WriteCopyMarkFile(const std::string& folder, int copyFd, const std::string& leader, int* held,
                      std::string* name = nullptr);

// Reads the mark file `name` of the folder open as `dirFd`: true when it is a
// sound mark of this user. An empty one a kill left while it was being
// written is removed on the way.
bool ReadCopyMarkFile(int dirFd, const char* name, CopyMarkFile* mark);
// The sound marks of this user in the folder open as `dirFd`.
std::vector<CopyMarkFile> ReadCopyMarkFiles(int dirFd);

// Removes the marks in `folder` of the file with `inode`, but `keep`.
void RemoveCopyMarkFiles(const std::string& folder, uint64_t inode, std::string_view keep = {});

// Whether `folder` holds a mark of the file with `inode`.
bool HasCopyMarkFile(const std::string& folder, uint64_t inode);

// Whether this process wrote a mark file: only then may it leave one whose copy
// it discarded.
bool WroteCopyMarkFiles();

// Removes the mark `mark` of `dirFd` when no writer holds it and no copy of
// the folder (a name for which `mayBeCopy` holds) has its inode any more.
void RemoveOrphanCopyMark(int dirFd, const CopyMarkFile& mark, bool (*mayBeCopy)(std::string_view));
