// Keeps two writers of one archive from losing each other's change. A writer
// builds the new archive beside the old one and renames it over it, so of two
// writers working from the same old copy the later rename would silently drop
// the other's files. Every writer of the suite therefore holds this lock from
// reading the old archive to its final rename: an flock on the archive itself,
// or, while there is none yet, on its folder (two programs creating archives in
// one folder take turns). An flock ends with its process, so a killed writer
// blocks no one, and no file is made for it. Programs outside the suite take no
// lock, so before renaming the writer also checks that the archive is still the
// one it read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What a writer shows while another program holds the archive.
inline constexpr const char* kArchiveLockWaitingText =
    "waiting for another program to finish with this archive";

// What makes an archive the one a writer read: device, inode, size and time.
struct ArchiveIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  static ArchiveIdentity Of(const std::string& path);
  bool operator==(const ArchiveIdentity&) const = default;
};

class ArchiveWriteLock {
 public:
  // Called before each retry, about ten times a second while another writer
  // holds the archive (the first time at once); false stops waiting.
  using KeepWaiting = std::function<bool()>;

  ArchiveWriteLock() = default;
  ~ArchiveWriteLock() { Release(); }
  ArchiveWriteLock(const ArchiveWriteLock&) = delete;
  ArchiveWriteLock& operator=(const ArchiveWriteLock&) = delete;

  // AR_OK with the lock held and the archive's identity taken; a path that is
  // a folder, pipe, device or socket is refused at once with its code
  // (ArchivePathKind.h) and never opened; AR_APP_CANCELLED
  // when `keepWaiting` said stop; AR_ARCHIVE_BUSY when the wait limit passed;
  // AR_PERMISSION_DENIED when the archive is there and this user may not write it;
  // AR_CANNOT_OPEN_ARCHIVE or AR_CANNOT_CREATE_OUTPUT when the archive or its
  // folder cannot be opened. A folder that does not exist holds nothing to
  // protect, and a file system may give no locks: then AR_OK without a lock,
  // and the check before the rename is the only guard.
  int Acquire(const std::string& archivePath, const KeepWaiting& keepWaiting);
  // False when the archive at the path is no longer the one there at Acquire.
  bool ArchiveUnchanged() const;
  void Release();

 private:
  std::string archivePath_;
  int fd_ = -1;
  ArchiveIdentity identity_;
};

// Environment variable bounding, in seconds, how long a writer waits for
// another one; unset, it waits until the other ends or its host stops it.
inline constexpr const char* kArchiveLockWaitVariable = "BRONTAL_LOCK_WAIT_SECONDS";

// Bounds the waits of every writer in this process, those of the engine's
// libraries included (hence the environment); a limit already set is kept.
void LimitArchiveLockWait(int seconds);
