// The ZIP records, laid out and read here alone: the local header, the central
// record with its ZIP64 extra field, and the end records (the end of central
// directory record, the ZIP64 end record and its locator). Every writer and
// reader of the kit goes through these, so where a field stands, and the order
// in which a ZIP64 extra field holds its values, is written down once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LittleEndian.h"

inline constexpr uint32_t kZipLocalSignature = 0x04034b50;
inline constexpr uint32_t kZipCentralSignature = 0x02014b50;
inline constexpr uint32_t kZipEndSignature = 0x06054b50;
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr size_t kZipLocalSize = 30;    // fixed part, before the name
inline constexpr size_t kZipCentralSize = 46;  // fixed part, before the name
inline constexpr size_t kZipEndSize = 22;      // before the comment
inline constexpr size_t kZip64EndSize = 56;
inline constexpr size_t kZip64LocatorSize = 20;
// A size or offset at this value, or a disk or count at the 16-bit one, stands
// for a value kept in a ZIP64 field (or, with none, for itself).
inline constexpr uint64_t kZipMarker32 = 0xFFFFFFFF;
inline constexpr uint32_t kZipMarker16 = 0xFFFF;
inline constexpr uint16_t kZip64ExtraId = 0x0001;
inline constexpr uint16_t kZip64Version = 45;  // 4.5, the version that reads ZIP64

// ---- Local header ----

struct ZipLocalHeader {
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;
  uint32_t packedSize = 0;    // as stored: the marker when a ZIP64 field holds it
  uint32_t unpackedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint64_t Size() const { return kZipLocalSize + nameLength + extraLength; }
};

// False when the kZipLocalSize bytes at `p` are no local header.
inline bool ReadZipLocalHeader(const uint8_t* p, ZipLocalHeader* out) {
  if (GetLe32(p) != kZipLocalSignature) return false;
  out->versionNeeded = GetLe16(p + 4);
  out->flags = GetLe16(p + 6);
  out->method = GetLe16(p + 8);
  out->dosTime = GetLe16(p + 10);
  out->dosDate = GetLe16(p + 12);
  out->crc = GetLe32(p + 14);
  out->packedSize = GetLe32(p + 18);
  out->unpackedSize = GetLe32(p + 22);
  out->nameLength = GetLe16(p + 26);
  out->extraLength = GetLe16(p + 28);
  return true;
}
void PutZipLocalHeader(const ZipLocalHeader& header, uint8_t* p);

// ---- Central record, fixed part ----

struct ZipCentralFixed {
  uint16_t versionMadeBy = 0;  // low byte the version, high byte the host
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;
  uint32_t packedSize = 0;    // as stored, perhaps at the marker
  uint32_t unpackedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint16_t commentLength = 0;
  uint16_t diskStart = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localOffset = 0;
  size_t Size() const { return kZipCentralSize + size_t{nameLength} + extraLength + commentLength; }
};

// False when the kZipCentralSize bytes at `p` are no central record.
inline bool ReadZipCentralFixed(const uint8_t* p, ZipCentralFixed* out) {
  if (GetLe32(p) != kZipCentralSignature) return false;
  out->versionMadeBy = GetLe16(p + 4);
  out->versionNeeded = GetLe16(p + 6);
  out->flags = GetLe16(p + 8);
  out->method = GetLe16(p + 10);
  out->dosTime = GetLe16(p + 12);
  out->dosDate = GetLe16(p + 14);
  out->crc = GetLe32(p + 16);
  out->packedSize = GetLe32(p + 20);
  out->unpackedSize = GetLe32(p + 24);
  out->nameLength = GetLe16(p + 28);
  out->extraLength = GetLe16(p + 30);
  out->commentLength = GetLe16(p + 32);
  out->diskStart = GetLe16(p + 34);
  out->internalAttributes = GetLe16(p + 36);
  out->externalAttributes = GetLe32(p + 38);
  out->localOffset = GetLe32(p + 42);
  return true;
}
void PutZipCentralFixed(const ZipCentralFixed& fixed, uint8_t* p);

// The whole record's length from its fixed part at `p`, signature unchecked.
inline size_t ZipCentralRecordSize(const uint8_t* p) {
  return kZipCentralSize + size_t{GetLe16(p + 28)} + GetLe16(p + 30) + GetLe16(p + 32);
}

// ---- Extra fields ----

// Calls `visit(id, data, length)` for each whole field of an extra block and
// returns where the fields end: bytes after that are a torn last field.
template <typename Visit>
size_t ForEachZipExtraField(const uint8_t* extra, size_t length, Visit&& visit) {
  size_t at = 0;
  while (length - at >= 4) {
    const uint16_t id = GetLe16(extra + at);
    const size_t size = GetLe16(extra + at + 2);
    if (size > length - at - 4) break;
    visit(id, extra + at + 4, size);
    at += 4 + size;
  }
  return at;
}

// An extra block without its ZIP64 fields, a torn last field kept as it was;
// the last ZIP64 field's data length to `*zip64Length`, -1 when it has none.
std::string ZipExtraWithoutZip64(const uint8_t* extra, size_t length, long* zip64Length = nullptr);

// The values a ZIP64 extra field may hold, as they really are.
struct ZipWideValues {
  uint64_t unpackedSize = 0;
  uint64_t packedSize = 0;
  uint64_t localOffset = 0;
  uint32_t diskStart = 0;
  bool operator==(const ZipWideValues&) const = default;
};

// Which of those values a ZIP64 field holds: each one whose own field stands
// at its marker, and only those, one after another in the order listed here.
struct Zip64Held {
  bool unpackedSize = false;
  bool packedSize = false;
  bool localOffset = false;
  bool diskStart = false;
  bool Any() const { return unpackedSize || packedSize || localOffset || diskStart; }
};

inline Zip64Held Zip64HeldBy(const ZipCentralFixed& fixed) {
  return {fixed.unpackedSize == kZipMarker32, fixed.packedSize == kZipMarker32,
          fixed.localOffset == kZipMarker32, fixed.diskStart == kZipMarker16};
}

// Where each held value stands in a ZIP64 field's data of `length` bytes;
// -1 for a value not held or past the data's end.
struct Zip64Slots {
  long unpackedSize = -1;
  long packedSize = -1;
  long localOffset = -1;
  long diskStart = -1;
};
Zip64Slots Zip64SlotsOf(const Zip64Held& held, size_t length);

// Takes the held values found in a ZIP64 field's data into `values`; returns
// those that were found.
Zip64Held ReadZip64Values(const uint8_t* data, size_t length, const Zip64Held& held, ZipWideValues* values);

// Appends a ZIP64 extra field (its header too) holding the `held` values.
void AppendZip64Field(const ZipWideValues& values, const Zip64Held& held, std::string* out);

// ---- Central record, whole ----

// A central record taken apart, its values as they really are.
struct ZipCentralParts {
  ZipCentralFixed fixed;  // as stored
  ZipWideValues values;
  std::string name;
  std::string otherExtra;  // the extra fields but the ZIP64 one, a torn last field kept
  std::string comment;
  bool hadZip64 = false;    // it held a ZIP64 field
  bool incomplete = false;  // its ZIP64 field lacks a value whose own field is at the marker
};

// Reads the record at `p`, which must end within `size` bytes; its length to
// `*used`. A value at its marker with no ZIP64 field at all is that value.
// False when there is no whole record there.
bool ReadZipCentralParts(const uint8_t* p, size_t size, ZipCentralParts* out, size_t* used);

// Lays the record out. With `zip64Field`, every value at or past its marker
// goes in a ZIP64 field, first of the extra fields, and the version needed
// becomes at least 4.5; without, every value stands in its own field (each
// must fit). False when the extra fields grow too long.
bool LayOutZipCentralRecord(const ZipCentralParts& parts, bool zip64Field, std::string* out);

// Whether a record with these values needs a ZIP64 field: a value larger than
// its own field holds.
inline bool ZipValuesNeedZip64(const ZipWideValues& v) {
  return v.unpackedSize > kZipMarker32 || v.packedSize > kZipMarker32 || v.localOffset > kZipMarker32 ||
         v.diskStart > kZipMarker16;
}

// Sets, in place, a central record's disk and local header offset, in its ZIP64
// field where the record keeps them there. False when the record cannot hold them.
bool SetZipCentralPlace(uint8_t* record, size_t size, uint32_t disk, uint64_t offset);

// ---- End records ----

// The values of the end records, read or to be written.
struct ZipEndValues {
  uint32_t disk = 0;           // the disk the end records are on
  uint32_t directoryDisk = 0;  // where the central directory starts
  uint64_t entriesOnDisk = 0;
  uint64_t entries = 0;
  uint64_t directorySize = 0;
  uint64_t directoryOffset = 0;  // on its start disk
  uint64_t position = 0;         // written: offset on `disk` where the end records begin
  uint16_t madeBy = kZip64Version;  // written: the ZIP64 end record's "made by"
  std::string comment;
};

// False when the kZipEndSize bytes at `p` are no end record; the values are as
// stored (at their markers where ZIP64 holds them), the comment's length to
// `*commentLength`, the comment itself not read.
bool ReadZipEndRecord(const uint8_t* p, ZipEndValues* out, size_t* commentLength);
// The kZip64EndSize bytes at `p`: false when they are no ZIP64 end record.
bool ReadZip64EndRecord(const uint8_t* p, ZipEndValues* out);
// The kZip64LocatorSize bytes at `p`: false when they are no locator.
bool ReadZip64Locator(const uint8_t* p, uint32_t* disk, uint64_t* offset);

// Appends the end records; the ZIP64 ones only when a value does not fit.
void AppendEndRecords(const ZipEndValues& values, std::vector<uint8_t>* out);
size_t EndRecordsSize(const ZipEndValues& values);
