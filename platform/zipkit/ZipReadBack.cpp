/*
 * Reads an archive's central directory back through a volume set and turns each record into a
 * name, its sizes and its local offset. The check then compares that list with what the writer
 * meant and opens each newly written local header to confirm its name.
 */
#include "ZipReadBack.h"

#include <cstring>

#include "ZipCentralDirectory.h"
#include "ZipKit.h"
#include "ZipRecordLayouts.h"
#include "ZipVolumeSet.h"

namespace {

int ReadPlaces(ZipVolumeSet& volumes, const std::string& path, std::vector<ZipEntryPlace>* out) {
  ZipDirectory directory;
  int rc = volumes.Open(path);
  if (rc == ZK_OK) rc = ReadZipDirectory(volumes, nullptr, &directory, false);
  if (rc != ZK_OK) return rc;
  // Only one-volume archives are accepted, with no shift and a declared count equal to the records
  // parsed; anything else is a bad structure.
  if (directory.lastDisk != 0 || directory.shift != 0 || directory.count != directory.entries.size())
    return ZK_BAD_STRUCTURE;
  out->clear();
  out->reserve(directory.entries.size());
  for (const ZipCentralEntry& entry : directory.entries)
    out->push_back({std::string(RecordTextsOf(directory, entry).name), entry.info.unpackedSize,
                    entry.info.packedSize, entry.localOffset});
  return ZK_OK;
}

}  // namespace

int ReadZipEntryPlaces(const std::string& path, std::vector<ZipEntryPlace>* out) {
  ZipVolumeSet volumes;
  return ReadPlaces(volumes, path, out);
}

int CheckZipReadsBack(const std::string& path, const std::vector<ZipEntryPlace>* meant, uint64_t writtenFrom) {
  ZipVolumeSet volumes;
  std::vector<ZipEntryPlace> read;
  if (const int rc = ReadPlaces(volumes, path, &read); rc != ZK_OK) return rc;
  // A null `meant` skips the comparison; otherwise the order, names, sizes and offsets must all
  // match.
  if (meant != nullptr && read != *meant) return ZK_BAD_STRUCTURE;
  std::string name;
  for (const ZipEntryPlace& entry : read) {
    // Headers before `writtenFrom` belong to the archive as it was before, and are not opened
    // again.
    if (entry.offset < writtenFrom) continue;
    uint8_t fixed[kZipLocalSize];
    ZipLocalHeader local;
    if (!volumes.ReadAt(entry.offset, fixed, sizeof fixed) || !ReadZipLocalHeader(fixed, &local) ||
        local.nameLength != entry.name.size())
      return ZK_BAD_STRUCTURE;
    name.resize(entry.name.size());
    if (!volumes.ReadAt(entry.offset + kZipLocalSize, name.data(), name.size()) || name != entry.name)
      return ZK_BAD_STRUCTURE;
  }
  return ZK_OK;
}
