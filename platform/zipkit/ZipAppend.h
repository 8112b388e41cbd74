// Adding new names to an archive without copying it. libzip writes the new
// entries alone as an archive of their own, in a private file beside the old
// one; they are then written where the old central directory began, followed by
// a directory of the old records and the new ones and new end records. The
// archive is thus changed in place, so a ZipTailGuard keeps it restorable until
// the new end records are complete and synced, with a rollback journal beside
// it (see there); a failure or a stop puts it back as it was. Used only when no old entry changes: replacing or deleting
// still writes a new archive beside the old one.
#pragma once

#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveWriteLock.h"
#include "ZipReadBack.h"
#include "ZipWriteTarget.h"

class ZipAppend {
 public:
  // `lock`: the run's lock on the archive, held throughout.
  ZipAppend(std::string archivePath, const ArchiveWriteLock* lock);
  ~ZipAppend();
  ZipAppend(const ZipAppend&) = delete;
  ZipAppend& operator=(const ZipAppend&) = delete;

  // A new, empty archive for the new entries, used in place of the old one; null
  // when the old archive's layout does not allow appending (then nothing is
  // changed and the old one is written anew as before) or on failure (`*rc`).
  zip_t* OpenEntries(int* rc);
  zip_t* entries() const { return entries_; }
  // The target libzip writes the new entries through.
  ZipWriteTarget& target() { return *target_; }

  // Once libzip has closed the new entries' archive: puts them into the old
  // one. `comment`: the archive's new comment, null to keep the old one.
  // `keepGoing` is asked between writes; false stops, restoring the archive.
  // Kit codes.
  int Splice(const std::string* comment, const std::function<bool()>& keepGoing);

 private:
  std::string archivePath_;
  const ArchiveWriteLock* lock_;
  std::string entriesPath_;
  std::unique_ptr<ZipWriteTarget> target_;
  zip_t* entries_ = nullptr;
  int archiveFd_ = -1;  // read-write, from the layout check on
  uint64_t directoryOffset_ = 0;  // of the old directory
  uint64_t directorySize_ = 0;
  uint64_t count_ = 0;
  std::string comment_;
  uint64_t oldEnd_ = 0;
  std::vector<ZipEntryPlace> meant_;  // the old entries, then the new ones where they go
};
