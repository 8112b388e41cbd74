// The new copy of an archive, written beside it and put in its place only when
// complete. A process killed meanwhile must leave nothing beside the archive:
// the copy is a nameless file (O_TMPFILE) where the file system allows, given
// the archive's name only at the end (linked under a name of the suite's
// pattern, then renamed over the archive). Where there are no nameless files,
// or a file must have a name while it is written, that name carries the
// writer's host and process, so a later change in the folder (each writer
// sweeps when it takes the archive's lock) removes the copies of a writer
// that is gone.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// A mkstemp/mkstemps template beside `archivePath`:
// "FOLDER/.NAME.brontal-HOST-PID-XXXXXX" followed by `suffix`.
std::string NewCopyTemplate(const std::string& archivePath, std::string_view suffix = {});

// Removes from `folder` the files of that pattern this user owns whose writer,
// on this host, is no longer running. Others are never touched.
void RemoveLeftoverCopies(const std::string& folder);

class NewArchiveCopy {
 public:
  NewArchiveCopy() = default;
  ~NewArchiveCopy() { Discard(); }
  NewArchiveCopy(const NewArchiveCopy&) = delete;
  NewArchiveCopy& operator=(const NewArchiveCopy&) = delete;

  // Opens a copy, read-write, in the folder of `archivePath`; 0 or the errno.
  int Open(const std::string& archivePath);
  int fd() const { return fd_; }
  // Closes the complete copy (already synced) and puts it at `archivePath`,
  // replacing what is there; 0 or the errno. The copy is gone either way.
  int Publish(const std::string& archivePath);
  // Drops the copy, leaving nothing behind.
  void Discard();

 private:
  int fd_ = -1;
  std::string named_;  // a copy with a name, until it is published
};
