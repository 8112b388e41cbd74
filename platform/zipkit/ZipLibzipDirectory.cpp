/*
 * Builds, for libzip alone, a central directory in which every entry with an unpacked size, packed
 * size or local offset equal to kZipMarker32 carries those values in a ZIP64 field.
 * DirectoryForLibzip opens the volumes and reads the directory, copies every other record byte for
 * byte, and rebuilds each marked one through ReadZipCentralParts and LayOutZipCentralRecord. It
 * then appends fresh end records and hands back bytes meant to stand at the old directory offset.
 */
#include "ZipLibzipDirectory.h"

#include <algorithm>

#include "ZipCentralDirectory.h"
#include "ZipRecordLayouts.h"
#include "ZipVolumeSet.h"

namespace {

bool AtMarker(const ZipCentralEntry& entry) {
  return entry.info.unpackedSize == kZipMarker32 || entry.info.packedSize == kZipMarker32 ||
         entry.localOffset == kZipMarker32;
}

// The record with every value from 0xFFFFFFFF up in a ZIP64 field of its own,
// the other extra fields kept as they were. False when they no longer fit.
bool AppendAsZip64(const uint8_t* record, const ZipCentralEntry& entry, std::vector<uint8_t>* out) {
  ZipCentralParts parts;
  size_t used = 0;
  std::string laidOut;
  if (!ReadZipCentralParts(record, entry.recordSize, &parts, &used) ||
      !LayOutZipCentralRecord(parts, true, &laidOut))
    return false;
  out->insert(out->end(), laidOut.begin(), laidOut.end());
  return true;
}

}  // namespace

int DirectoryForLibzip(const std::string& path, ZipDirectoryForLibzip* out) {
  ZipVolumeSet volumes;
  ZipDirectory directory;
  int rc = volumes.Open(path);
  if (rc == ZK_OK) rc = ReadZipDirectory(volumes, nullptr, &directory, false);
  if (rc != ZK_OK) return rc;
  // Archives that span volumes or have bytes before their entries are left to libzip as they are,
  // as are those with no marked entry.
  if (directory.lastDisk != 0 || directory.shift != 0 ||
      std::none_of(directory.entries.begin(), directory.entries.end(), AtMarker))
    return ZK_NOTHING_TO_DO;

  std::vector<uint8_t> bytes;
  bytes.reserve(directory.raw.size() + 128);
  for (const ZipCentralEntry& entry : directory.entries) {
    const uint8_t* record = directory.raw.data() + entry.recordOffset;
    // Records are copied or rewritten one for one, in the directory's order, so the entry count
    // below stays the same.
    if (!AtMarker(entry)) {
      bytes.insert(bytes.end(), record, record + entry.recordSize);
    } else if (!AppendAsZip64(record, entry, &bytes)) {
      return ZK_BAD_STRUCTURE;
    }
  }
  ZipEndValues end;
  end.entriesOnDisk = end.entries = directory.entries.size();
  // ZIP64 fields make the new directory longer than the old one, so its size and the position of
  // the end records come from the new bytes rather than from the file.
  end.directorySize = bytes.size();
  end.directoryOffset = directory.directoryOffset;
  end.position = directory.directoryOffset + bytes.size();
  end.comment = directory.comment;
  AppendEndRecords(end, &bytes);
  out->at = directory.directoryOffset;
  out->bytes = std::move(bytes);
  return ZK_OK;
}
