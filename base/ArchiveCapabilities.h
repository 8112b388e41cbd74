// What each archive type can do, one record per type code. The engine's format
// handlers answer with their row and the explorer enables commands and dialog
// choices from the same row, so the two cannot disagree. Display-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Bits of ArchiveCapabilities::encryptKinds; the values match the add dialog's
// encryption kinds (1 traditional ZIP, 2/3/4 AES 128/192/256).
enum ArchiveEncryptionKind : int {
  ARCHIVE_ENC_TRADITIONAL = 1,
  ARCHIVE_ENC_AES128 = 2,
  ARCHIVE_ENC_AES192 = 3,
  ARCHIVE_ENC_AES256 = 4,
};

struct ArchiveCapabilities {
  bool canList = false;
  bool canTest = false;
  bool canExtract = false;
  bool canAdd = false;
  bool canDelete = false;
  bool canEditComment = false;
  bool canReadComment = false;
  unsigned encryptKinds = 0;  // bit (1 << kind) for each kind offered on add
  bool readsEncrypted = false;
  bool writesSplit = false;
  bool readsSplit = false;
  bool storesFolders = false;
  bool holdsOneFile = false;
  // Each entry's data carries a CRC that testing checks; without one (TAR, CHM)
  // a test can only read every entry to its end.
  bool checksEntryData = true;
  // A new archive can take the place of an existing file by itself, once complete;
  // other writers add to what is there.
  bool replacesByItself = false;
  // Deletes exactly the entries named; others delete by file specification.
  bool deletesByEntryName = false;  // one file per archive: several files make several archives
  // Names of the compression methods it writes, for the new-archive and add dialogs.
  std::vector<const char*> methods;
  // An archive with no entries: `emptyHead` followed by zeros up to `emptySize`
  // bytes; a size of 0 means the kind cannot be empty (it comes into being with
  // its first files).
  const char* emptyHead = "";
  size_t emptySize = 0;
  // The version shown for every archive of the kind, in tenths, where its files
  // record none (TAR); 0 shows what the archive says.
  int shownVersion = 0;

  bool CanEncrypt() const { return encryptKinds != 0; }
  bool CanEncryptWith(int kind) const {
    return kind >= ARCHIVE_ENC_TRADITIONAL && kind <= ARCHIVE_ENC_AES256 &&
           (encryptKinds & (1u << kind)) != 0;
  }
  bool CanBeEmpty() const { return emptySize != 0; }
  std::string EmptyArchiveBytes() const {
    std::string bytes(emptyHead);
    bytes.resize(emptySize, '\0');
    return bytes;
  }
};

// The record in the row of a type code (base/ArchiveKinds); a code without a
// reader gets the empty record.
const ArchiveCapabilities& ArchiveCapabilitiesOf(int typeCode);
