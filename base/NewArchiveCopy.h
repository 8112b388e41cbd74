// The new copy of an archive, written beside it and put in its place only when
// complete. A process killed meanwhile must leave nothing beside the archive:
// the copy is a nameless file (O_TMPFILE) where the file system allows, given
// the archive's name only at the end (linked under a name of the suite's
// pattern, then renamed over the archive).
//
// Every copy a writer of the suite makes with a name (the new archive, a split
// set's volumes, the ZIP64 completion's copy, the tar of a .tgz, a ZIP
// append's new entries) is made here and follows one rule, so that a later
// change in the folder (each writer sweeps when it takes the archive's lock)
// removes a copy only when it is provably the suite's and provably abandoned,
// whatever the host names and process namespaces of the writers sharing the
// folder:
// - the writer holds an open-file-description lock on its copy for as long as
//   it works on it: the kernel drops it when the process dies, and a network
//   file system passes it to every host that shares the file;
// - the copy carries the extended attribute "user.brontal.copy", set once that
//   lock is held and removed once the copy has its final name. No user's file
//   has it by accident, whatever its name or mode; a name alone can be
//   anyone's, and a process number says nothing across hosts or namespaces.
// A copy whose mark's value names a leader (a file or "." for the folder,
// beside it) holds no lock of its own: it is abandoned once nothing holds its
// leader. A split set's volumes, closed one by one, follow their writer's own
// copy; the tar of a .tgz follows the archive, which the writer's archive lock
// (an flock, ArchiveWriteLock.h) holds, so that the tar writer can take that
// lock on the tar in turn.
// A new archive written whole beside the one it is to replace (named
// NewCopyTemplate(archive, extension)) keeps its mark, with the archive as its
// leader, when its writer publishes it there: whoever renames it over the
// archive holds the archive's lock until then, and unmarks it after.
// Where the file system keeps no user attributes, a mark file beside the copy
// takes the attribute's place (CopyMarkFile.h); where it has no nameless
// files, a copy is named before it is marked, and a kill in that moment leaves
// an empty file the sweep proves the suite's by its name (CopyMarkFile.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// A mkstemp/mkstemps template beside `archivePath`:
// "FOLDER/.NAME.brontal-HOST-PID-XXXXXX" followed by `suffix`. The host and
// process in it are for the reader's eye only: the sweep never goes by them.
std::string NewCopyTemplate(const std::string& archivePath, std::string_view suffix = {});

// Creates the file of `nameTemplate` (mode 0600, the name filled in place),
// locks and marks it before it has the name where the file system allows. Its descriptor, read-write, which holds the lock
// until it is closed; -1 with errno set.
int OpenMarkedCopy(std::string* nameTemplate, int suffixLength = 0, const std::string& leader = {});
// Gives the open nameless file `fd` a free name of `nameTemplate` (its six X
// before `suffixLength` characters filled in), trying names: 0 or the errno.
// A copy without an attribute mark gets its mark file (naming `leader`) first.
int LinkUnderFreeName(int fd, std::string* nameTemplate, int suffixLength = 0, const std::string& leader = {});
// Locks and marks an open copy (a nameless one before it is linked): 0 or the
// errno. `leader`: see above; with one, the copy is marked but not locked.
// Where there are no user attributes, the mark file comes with the copy's name.
int MarkCopy(int fd, const std::string& leader = {});
// Once the copy has its final name: it is the suite's copy no longer.
void UnmarkCopy(int fd);
void UnmarkCopyAt(const std::string& path);
// Whether `path` carries the mark.
bool IsMarkedCopy(const std::string& path);

// Removes from `folder` the marked copies of this user that are abandoned.
// Others are never touched.
void RemoveLeftoverCopies(const std::string& folder);
// Removes from `folder` the mark files whose copies this process discarded
// (a file system without user attributes); cheap when it wrote none.
void RemoveDiscardedCopyMarks(const std::string& folder);

// A marked copy that must have a name while it is written; removed with its
// name when dropped unless published.
class MarkedCopyFile {
 public:
  MarkedCopyFile() = default;
  ~MarkedCopyFile() { Discard(); }
  MarkedCopyFile(const MarkedCopyFile&) = delete;
  MarkedCopyFile& operator=(const MarkedCopyFile&) = delete;

  // 0 or the errno; `nameTemplate` as for OpenMarkedCopy.
  int Create(std::string nameTemplate, int suffixLength = 0, const std::string& leader = {});
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // Once another writer has renamed its own copy over path(): the new file
  // becomes this copy, locked and marked in turn.
  void TakeOverNewFile();
  // Renames the copy to `target` and unmarks it; 0 or the errno (the copy is
  // then still there, to be discarded).
  int Publish(const std::string& target);
  void Discard();

 private:
  int fd_ = -1;
  std::string path_;
  std::string leader_;
};

class NewArchiveCopy {
 public:
  NewArchiveCopy() = default;
  ~NewArchiveCopy() { Discard(); }
  NewArchiveCopy(const NewArchiveCopy&) = delete;
  NewArchiveCopy& operator=(const NewArchiveCopy&) = delete;

  // Opens a copy, read-write, in the folder of `archivePath`; 0 or the errno.
  int Open(const std::string& archivePath);
  int fd() const { return fd_; }
  // Puts the complete copy (already synced) at `archivePath`, replacing what
  // is there, and closes it; 0 or the errno. The copy is gone either way.
  int Publish(const std::string& archivePath);
  // Drops the copy, leaving nothing behind.
  void Discard();

 private:
  int fd_ = -1;
  std::string named_;  // a copy with a name, until it is published
};
