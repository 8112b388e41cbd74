/*
 * Builds one capability record per archive family and maps type codes onto them. Each family
 * starts from a read-only record that can list, test and extract, then turns on its own writing,
 * comment, encryption and split flags. ArchiveCapabilitiesOf builds every record once, in
 * function-local statics, and returns references to them. Codes sharing a format (ZIP and JAR, LHA
 * and LZH) share one object, and unlisted codes get a record with everything off.
 */
#include "ArchiveCapabilities.h"

#include "ArchiveRecords.h"

namespace {

// One bit per kind from 1 to 4, giving 0x1E; bit 0 is never set.
constexpr unsigned kAllZipEncryption = (1u << ARCHIVE_ENC_TRADITIONAL) | (1u << ARCHIVE_ENC_AES128) |
                                       (1u << ARCHIVE_ENC_AES192) | (1u << ARCHIVE_ENC_AES256);

// Fields left alone keep the struct's defaults, so checksEntryData stays true for every family
// built here.
ArchiveCapabilities ReadOnly() {
  ArchiveCapabilities caps;
  caps.canList = caps.canTest = caps.canExtract = true;
  return caps;
}

ArchiveCapabilities Zip() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = caps.canDelete = true;
  caps.canEditComment = caps.canReadComment = true;
  caps.encryptKinds = kAllZipEncryption;
  caps.readsEncrypted = true;
  caps.writesSplit = true;
  caps.storesFolders = true;
  caps.methods = {"Store", "Deflate", "Deflate64"};
  return caps;
}

ArchiveCapabilities Tar() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = caps.canDelete = true;
  caps.storesFolders = true;
  caps.methods = {"Store"};
  return caps;
}

// One member per file; a new member replaces the archive, nothing is deleted.
ArchiveCapabilities Gzip() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = true;
  caps.holdsOneFile = true;
  caps.canReadComment = true;
  caps.methods = {"Deflate"};
  return caps;
}

ArchiveCapabilities Lha() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canAdd = caps.canDelete = true;
  caps.methods = {"-lh0-", "-lh5-"};
  return caps;
}

ArchiveCapabilities Arj() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canReadComment = true;
  return caps;
}

ArchiveCapabilities Rar() {
  ArchiveCapabilities caps = ReadOnly();
  caps.canReadComment = true;
  caps.readsEncrypted = true;
  caps.readsSplit = true;
  return caps;
}

// A cabinet set is read forward from the part that is opened.
ArchiveCapabilities Cab() {
  ArchiveCapabilities caps = ReadOnly();
  caps.readsSplit = true;
  return caps;
}

}  // namespace

const ArchiveCapabilities& ArchiveCapabilitiesOf(int typeCode) {
  static const ArchiveCapabilities none;
  // CHM reads through the bare read-only record.
  static const ArchiveCapabilities zip = Zip(), tar = Tar(), gzip = Gzip(), lha = Lha(),
                                   arj = Arj(), rar = Rar(), cab = Cab(), chm = ReadOnly();
  switch (typeCode) {
    case ARCHIVE_ZIP: case ARCHIVE_JAR: return zip;
    case ARCHIVE_TAR: return tar;
    case ARCHIVE_GZ: return gzip;
    case ARCHIVE_LHA: case ARCHIVE_LZH: return lha;
    case ARCHIVE_ARJ: return arj;
    case ARCHIVE_RAR: return rar;
    case ARCHIVE_CAB: return cab;
    case ARCHIVE_CHM: return chm;
    // This covers ARCHIVE_NONE and the codes with no case above, such as TAZ, TGZ, Z and ARC.
    default: return none;
  }
}
