// Changes a tar archive by writing a new one beside it and renaming that over the
// old one only when everything went well: a failure keeps the original as it was.
// A GNU archive stays GNU; new archives and others are written as pax (ustar
// where it suffices).
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <string>

#include "ArchiveWriteLock.h"
#include "DiskWalk.h"
#include "NewArchiveCopy.h"
#include "TarReader.h"

struct archive;
struct archive_entry;
struct archive_entry_linkresolver;

namespace gtkit {

class KitRun;

class TarRewriter {
 public:
  explicit TarRewriter(KitRun& run);
  ~TarRewriter();  // a rewrite not finished is thrown away
  TarRewriter(const TarRewriter&) = delete;
  TarRewriter& operator=(const TarRewriter&) = delete;

  // Takes the archive's write lock (waiting while another writer holds it), then
  // opens the archive (missing or empty: a new one) and the new file beside it.
  int Begin(const std::string& archivePath, bool mustExist);
  // Copies the old entries for which `decide` sets *keep; `dropped` counts the
  // others. `decide` returns AR_OK to go on, else the code that ends the copy.
  using Decision = std::function<int(const std::string& name, bool isFolder, bool* keep)>;
  int CopyEntries(const Decision& decide, int64_t* dropped);
  // How a name stored by AddItem is shown beside the old archive's names
  // (the names CopyEntries decides on).
  std::string ShownAs(const std::string& stored) { return hasOld_ ? reader_.ShownAs(stored) : stored; }
  // Adds one listed file, folder or link. A file that changed while it was
  // read is stored as read and gives AR_FILE_CHANGED, with why in `changed`.
  // One that cannot be stored (gone, refused, unreadable, a socket) is left
  // out before its entry begins: *leftOut is set and the code says why. One
  // whose read fails once its entry has begun is named here and fails the
  // change: no entry holds bytes that were never read.
  int AddItem(const DiskItem& item, std::string* changed, bool* leftOut);
  // Closes the new archive and renames it over the old one, unless another
  // program changed the old one meanwhile (AR_ARCHIVE_CHANGED).
  int Finish();
  void Abort();

 private:
  int WriteError();
  // Writes the hard link entry `link` as a regular file holding the data of
  // the old archive's entry number `ordinal` (counted from 0).
  int WriteWithDataOf(uint64_t ordinal, archive_entry* link);
  struct DroppedFile {
    uint64_t ordinal = 0;
    std::string heldBy;  // the link that took its data, once one did
  };

  KitRun& run_;
  ArchiveWriteLock lock_;
  std::string archivePath_;
  NewArchiveCopy copy_;  // the new archive, nameless until it is published
  bool published_ = false;
  bool hasOld_ = false;
  TarReader reader_;
  struct archive* writer_ = nullptr;
  struct archive* disk_ = nullptr;
  archive_entry_linkresolver* links_ = nullptr;
  int fd_ = -1;
  mode_t mode_ = 0;
  dev_t archiveDev_ = 0;
  ino_t archiveIno_ = 0;
  dev_t tempDev_ = 0;
  ino_t tempIno_ = 0;
};

}  // namespace gtkit
