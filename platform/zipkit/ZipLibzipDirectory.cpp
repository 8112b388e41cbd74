#include "ZipLibzipDirectory.h"

#include <algorithm>

#include "LittleEndian.h"
#include "ZipCentralDirectory.h"
#include "ZipEndRecords.h"
#include "ZipVolumeSet.h"

namespace {

constexpr uint64_t kMarker32 = 0xFFFFFFFF;
constexpr size_t kCentralSize = 46;

bool AtMarker(const ZipCentralEntry& entry) {
  return entry.info.unpackedSize == kMarker32 || entry.info.packedSize == kMarker32 ||
         entry.localOffset == kMarker32;
}

void Append(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The record with every value from 0xFFFFFFFF up in a ZIP64 field of its own,
// the other extra fields kept as they were. False when they no longer fit.
bool AppendAsZip64(const uint8_t* record, const ZipCentralEntry& entry, std::vector<uint8_t>* out) {
  const size_t nameLength = GetLe16(record + 28), extraLength = GetLe16(record + 30);
  const uint8_t* extra = record + kCentralSize + nameLength;
  std::vector<uint8_t> zip64;
  for (const uint64_t value : {entry.info.unpackedSize, entry.info.packedSize, entry.localOffset})
    if (value >= kMarker32) Append(&zip64, value, 8);
  std::vector<uint8_t> fields;
  Append(&fields, 0x0001, 2);
  Append(&fields, zip64.size(), 2);
  fields.insert(fields.end(), zip64.begin(), zip64.end());
  size_t at = 0;
  while (extraLength - at >= 4) {
    const size_t size = 4 + GetLe16(extra + at + 2);
    if (size > extraLength - at) break;
    if (GetLe16(extra + at) != 0x0001) fields.insert(fields.end(), extra + at, extra + at + size);
    at += size;
  }
  fields.insert(fields.end(), extra + at, extra + extraLength);  // a torn last field, as it was
  if (fields.size() > 0xFFFF) return false;

  const size_t start = out->size();
  out->insert(out->end(), record, record + kCentralSize + nameLength);
  uint8_t* header = out->data() + start;
  PutLe(header + 6, std::max<uint16_t>(GetLe16(header + 6), 45), 2);
  PutLe(header + 20, std::min(entry.info.packedSize, kMarker32), 4);
  PutLe(header + 24, std::min(entry.info.unpackedSize, kMarker32), 4);
  PutLe(header + 30, fields.size(), 2);
  PutLe(header + 42, std::min(entry.localOffset, kMarker32), 4);
  out->insert(out->end(), fields.begin(), fields.end());
  const uint8_t* comment = extra + extraLength;
  out->insert(out->end(), comment, record + entry.recordSize);
  return true;
}

}  // namespace

int DirectoryForLibzip(const std::string& path, ZipDirectoryForLibzip* out) {
  ZipVolumeSet volumes;
  ZipDirectory directory;
  int rc = volumes.Open(path);
  if (rc == ZK_OK) rc = ReadZipDirectory(volumes, nullptr, &directory, false);
  if (rc != ZK_OK) return rc;
  if (directory.lastDisk != 0 || directory.shift != 0 ||
      std::none_of(directory.entries.begin(), directory.entries.end(), AtMarker))
    return ZK_NOTHING_TO_DO;

  std::vector<uint8_t> bytes;
  bytes.reserve(directory.raw.size() + 128);
  for (const ZipCentralEntry& entry : directory.entries) {
    const uint8_t* record = directory.raw.data() + entry.recordOffset;
    if (!AtMarker(entry)) {
      bytes.insert(bytes.end(), record, record + entry.recordSize);
    } else if (!AppendAsZip64(record, entry, &bytes)) {
      return ZK_BAD_STRUCTURE;
    }
  }
  ZipEndValues end;
  end.entriesOnDisk = end.entries = directory.entries.size();
  end.directorySize = bytes.size();
  end.directoryOffset = directory.directoryOffset;
  end.position = directory.directoryOffset + bytes.size();
  end.comment = directory.comment;
  AppendEndRecords(end, &bytes);
  out->at = directory.directoryOffset;
  out->bytes = std::move(bytes);
  return ZK_OK;
}
