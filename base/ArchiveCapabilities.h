// What each archive type can do, one record per type code. The engine's format
// handlers answer with their row and the explorer enables commands and dialog
// choices from the same row, so the two cannot disagree. Display-free.
#pragma once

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
  bool holdsOneFile = false;  // one file per archive: several files make several archives
  // Names of the compression methods it writes, for the new-archive and add dialogs.
  std::vector<const char*> methods;

  bool CanEncrypt() const { return encryptKinds != 0; }
  bool CanEncryptWith(int kind) const {
    return kind >= ARCHIVE_ENC_TRADITIONAL && kind <= ARCHIVE_ENC_AES256 &&
           (encryptKinds & (1u << kind)) != 0;
  }
};

// The row of a type code; a code without a reader gets the empty record.
const ArchiveCapabilities& ArchiveCapabilitiesOf(int typeCode);
