// The rollback journal of an append in place. Before the first byte of the old
// end is overwritten, the bytes the append overwrites, where they lay and the
// archive's old length are written to ".NAME.brontal-journal" beside it and
// synced with the folder; the journal goes only once the new end is synced. If
// every process of the writer dies meanwhile (a group kill, out of memory, a
// power loss), the next look of the suite at the archive finds the journal and
// puts the old end back. The writer (and its keeper, which shares the open
// file) holds an flock on the journal for as long as it lives, so a journal
// whose lock can be taken at once was left by a writer that is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string ZipAppendJournalPath(const std::string& archivePath);

class ZipAppendJournal {
 public:
  ZipAppendJournal() = default;
  // Closes the journal (its lock goes with it) but leaves the file.
  ~ZipAppendJournal();
  ZipAppendJournal(const ZipAppendJournal&) = delete;
  ZipAppendJournal& operator=(const ZipAppendJournal&) = delete;

  // Saves bytes [from, oldEnd) of `archiveFd` from offset 0 of the journal,
  // followed by what makes it this archive's, synced with its folder, and holds
  // its lock. 0 or the errno; a journal only half written is removed.
  int Write(const std::string& archivePath, int archiveFd, uint64_t from, uint64_t oldEnd, char* buffer,
            size_t bufferSize);
  // The saved bytes, from offset 0.
  int fd() const { return fd_; }
  // Removes the journal and syncs its folder. Only system calls on what Write
  // kept: a keeper may call it after the fork.
  void Remove() const;

 private:
  int fd_ = -1;
  int folderFd_ = -1;
  std::string path_;
};

// Puts back the old end of `archivePath` from a journal its writer left, when
// that writer is gone and the journal is this archive's (device, inode, the
// saved length and a checksum of what it holds), and says so in one line on
// standard error. The archive's write lock is taken here at once, or, with
// `lockHeld`, is held by the caller already. A journal never completed is
// removed (the archive was not touched yet); another file's is left alone.
// True when the archive was rolled back.
bool RollBackAbandonedZipAppend(const std::string& archivePath, bool lockHeld = false);
