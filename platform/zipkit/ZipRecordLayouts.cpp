/*
 * Writes and reads the fixed ZIP records field by field in little-endian order, and handles the
 * ZIP64 extra field: which values it holds, in what order, and what an overlong or repeated field
 * means. Central records are laid out from their parts and can have their place rewritten in the
 * buffer. The end records switch to ZIP64 whenever any value reaches its marker.
 */
#include "ZipRecordLayouts.h"

#include <algorithm>

namespace {

// Low byte first: the value 0x0102 in 2 bytes is appended as 02 01.
void Append(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Append(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// A value equal to its marker also counts, since a reader takes the marker as a pointer to the
// ZIP64 record.
bool EndNeedsZip64(const ZipEndValues& v) {
  return v.disk >= kZipMarker16 || v.directoryDisk >= kZipMarker16 || v.entriesOnDisk >= kZipMarker16 ||
         v.entries >= kZipMarker16 || v.directorySize >= kZipMarker32 || v.directoryOffset >= kZipMarker32;
}

}  // namespace

// Only the fixed part is written here; the caller follows it with the name and extra bytes.
void PutZipLocalHeader(const ZipLocalHeader& h, uint8_t* p) {
  PutLe(p, kZipLocalSignature, 4);
  PutLe(p + 4, h.versionNeeded, 2);
  PutLe(p + 6, h.flags, 2);
  PutLe(p + 8, h.method, 2);
  PutLe(p + 10, h.dosTime, 2);
  PutLe(p + 12, h.dosDate, 2);
  PutLe(p + 14, h.crc, 4);
  PutLe(p + 18, h.packedSize, 4);
  PutLe(p + 22, h.unpackedSize, 4);
  PutLe(p + 26, h.nameLength, 2);
  PutLe(p + 28, h.extraLength, 2);
}

void PutZipCentralFixed(const ZipCentralFixed& f, uint8_t* p) {
  PutLe(p, kZipCentralSignature, 4);
  PutLe(p + 4, f.versionMadeBy, 2);
  PutLe(p + 6, f.versionNeeded, 2);
  PutLe(p + 8, f.flags, 2);
  PutLe(p + 10, f.method, 2);
  PutLe(p + 12, f.dosTime, 2);
  PutLe(p + 14, f.dosDate, 2);
  PutLe(p + 16, f.crc, 4);
  PutLe(p + 20, f.packedSize, 4);
  PutLe(p + 24, f.unpackedSize, 4);
  PutLe(p + 28, f.nameLength, 2);
  PutLe(p + 30, f.extraLength, 2);
  PutLe(p + 32, f.commentLength, 2);
  PutLe(p + 34, f.diskStart, 2);
  PutLe(p + 36, f.internalAttributes, 2);
  PutLe(p + 38, f.externalAttributes, 4);
  PutLe(p + 42, f.localOffset, 4);
}

// Keeps each non-ZIP64 field whole: `data - 4` reaches back to its id and length. Trailing bytes
// past the last whole field are kept too. `*zip64Length` is the size of the last ZIP64 field met,
// or -1 when there is none.
std::string ZipExtraWithoutZip64(const uint8_t* extra, size_t length, long* zip64Length) {
  std::string rest;
  if (zip64Length != nullptr) *zip64Length = -1;
  const size_t whole = ForEachZipExtraField(extra, length, [&](uint16_t id, const uint8_t* data, size_t size) {
    if (id != kZip64ExtraId) rest.append(reinterpret_cast<const char*>(data) - 4, 4 + size);
    else if (zip64Length != nullptr) *zip64Length = static_cast<long>(size);
  });
  rest.append(reinterpret_cast<const char*>(extra) + whole, length - whole);
  return rest;
}

// The held values follow each other in this order, whatever the field's length:
// a value past its end is missing, never looked for at an earlier place.
Zip64Slots Zip64SlotsOf(const Zip64Held& held, size_t length) {
  // With packed size and offset held and a length of 12, the packed size is at 0. The offset would
  // need 8..16, so it is missing. Slots never placed keep their initial value, which callers
  // reject by testing for >= 0.
  Zip64Slots slots;
  size_t at = 0;
  const auto place = [&](bool isHeld, size_t width, long* slot) {
    if (!isHeld) return;
    // Testing `length >= width` first keeps `length - width` from wrapping.
    if (length >= width && at <= length - width) *slot = static_cast<long>(at);
    at += width;
  };
  place(held.unpackedSize, 8, &slots.unpackedSize);
  place(held.packedSize, 8, &slots.packedSize);
  place(held.localOffset, 8, &slots.localOffset);
  place(held.diskStart, 4, &slots.diskStart);
  return slots;
}

// Reads just the values the field holds within its length, and returns which ones it found so that
// the caller can look in a later field for the rest.
Zip64Held ReadZip64Values(const uint8_t* data, size_t length, const Zip64Held& held, ZipWideValues* values) {
  const Zip64Slots slots = Zip64SlotsOf(held, length);
  Zip64Held found;
  if (slots.unpackedSize >= 0) values->unpackedSize = GetLe64(data + slots.unpackedSize), found.unpackedSize = true;
  if (slots.packedSize >= 0) values->packedSize = GetLe64(data + slots.packedSize), found.packedSize = true;
  if (slots.localOffset >= 0) values->localOffset = GetLe64(data + slots.localOffset), found.localOffset = true;
  if (slots.diskStart >= 0) values->diskStart = GetLe32(data + slots.diskStart), found.diskStart = true;
  return found;
}

// Uses the same order as Zip64SlotsOf, so a field written here reads back slot for slot. With
// packed size and offset held, the length is 16.
void AppendZip64Field(const ZipWideValues& values, const Zip64Held& held, std::string* out) {
  const size_t length = (held.unpackedSize ? 8 : 0) + (held.packedSize ? 8 : 0) + (held.localOffset ? 8 : 0) +
                        (held.diskStart ? 4 : 0);
  Append(out, kZip64ExtraId, 2);
  Append(out, length, 2);
  if (held.unpackedSize) Append(out, values.unpackedSize, 8);
  if (held.packedSize) Append(out, values.packedSize, 8);
  if (held.localOffset) Append(out, values.localOffset, 8);
  if (held.diskStart) Append(out, values.diskStart, 4);
}

bool ReadZipCentralParts(const uint8_t* p, size_t size, ZipCentralParts* out, size_t* used) {
  // Both the fixed part and the whole record, with its name, extra and comment, must fit in
  // `size`.
  if (size < kZipCentralSize || !ReadZipCentralFixed(p, &out->fixed) || size < out->fixed.Size()) return false;
  const ZipCentralFixed& f = out->fixed;
  const auto* text = reinterpret_cast<const char*>(p + kZipCentralSize);
  out->name.assign(text, f.nameLength);
  out->comment.assign(text + f.nameLength + f.extraLength, f.commentLength);
  out->values = {f.unpackedSize, f.packedSize, f.localOffset, f.diskStart};
  // Each ZIP64 field is read for the values still missing, as readers do.
  Zip64Held missing = Zip64HeldBy(f);
  out->hadZip64 = false;
  const uint8_t* extra = p + kZipCentralSize + f.nameLength;
  out->otherExtra = ZipExtraWithoutZip64(extra, f.extraLength);
  ForEachZipExtraField(extra, f.extraLength, [&](uint16_t id, const uint8_t* data, size_t length) {
    if (id != kZip64ExtraId) return;
    out->hadZip64 = true;
    const Zip64Held found = ReadZip64Values(data, length, missing, &out->values);
    // A second ZIP64 field is only asked for what the first lacked. If the first holds just the
    // unpacked size, the packed size can come from the second.
    missing.unpackedSize = missing.unpackedSize && !found.unpackedSize;
    missing.packedSize = missing.packedSize && !found.packedSize;
    missing.localOffset = missing.localOffset && !found.localOffset;
    missing.diskStart = missing.diskStart && !found.diskStart;
  });
  // When there is no ZIP64 field at all, the record is not marked incomplete, even if its fixed
  // part holds markers.
  out->incomplete = out->hadZip64 && missing.Any();
  *used = f.Size();
  return true;
}

// With `zip64Field`, each value at or above its marker moves into the field and its fixed slot
// gets the marker. A packed size of 5 GiB makes an 8-byte field, and versionNeeded is raised to at
// least the ZIP64 version. Without the field, any value that needs ZIP64 fails the layout.
bool LayOutZipCentralRecord(const ZipCentralParts& parts, bool zip64Field, std::string* out) {
  const ZipWideValues& v = parts.values;
  Zip64Held held;
  if (zip64Field) {
    held = {v.unpackedSize >= kZipMarker32, v.packedSize >= kZipMarker32, v.localOffset >= kZipMarker32,
            v.diskStart >= kZipMarker16};
  } else if (ZipValuesNeedZip64(v)) {
    return false;
  }
  ZipCentralFixed fixed = parts.fixed;
  fixed.unpackedSize = static_cast<uint32_t>(held.unpackedSize ? kZipMarker32 : v.unpackedSize);
  fixed.packedSize = static_cast<uint32_t>(held.packedSize ? kZipMarker32 : v.packedSize);
  fixed.localOffset = static_cast<uint32_t>(held.localOffset ? kZipMarker32 : v.localOffset);
  fixed.diskStart = static_cast<uint16_t>(held.diskStart ? kZipMarker16 : v.diskStart);
  std::string extra;
  if (held.Any()) {
    AppendZip64Field(v, held, &extra);
    fixed.versionNeeded = std::max(fixed.versionNeeded, kZip64Version);
  }
  // The new ZIP64 field comes first. Any old ZIP64 field is dropped, since otherExtra holds none.
  extra += parts.otherExtra;
  // The name, extra and comment lengths each have a 16-bit field, so anything longer fails rather
  // than being cut.
  if (extra.size() > 0xFFFF || parts.name.size() > 0xFFFF || parts.comment.size() > 0xFFFF) return false;
  fixed.nameLength = static_cast<uint16_t>(parts.name.size());
  fixed.extraLength = static_cast<uint16_t>(extra.size());
  fixed.commentLength = static_cast<uint16_t>(parts.comment.size());
  uint8_t head[kZipCentralSize];
  PutZipCentralFixed(fixed, head);
  out->assign(reinterpret_cast<const char*>(head), sizeof head);
  *out += parts.name;
  *out += extra;
  *out += parts.comment;
  return true;
}

// Rewrites the offset and disk in place, so the record's length never changes. A value the fixed
// part marks goes into its ZIP64 slot (8 or 4 bytes). Otherwise it goes into the fixed field at 42
// or 34, and it must be below the marker there.
bool SetZipCentralPlace(uint8_t* record, size_t size, uint32_t disk, uint64_t offset) {
  ZipCentralFixed fixed;
  if (size < kZipCentralSize || !ReadZipCentralFixed(record, &fixed)) return false;
  const Zip64Held held = Zip64HeldBy(fixed);
  uint8_t* offsetAt = nullptr;
  uint8_t* diskAt = nullptr;
  const size_t extraAt = kZipCentralSize + fixed.nameLength;
  if ((held.localOffset || held.diskStart) && extraAt < size) {
    uint8_t* extra = record + extraAt;
    // The extra length is clamped to the bytes actually in the buffer.
    const size_t length = std::min<size_t>(fixed.extraLength, size - extraAt);
    ForEachZipExtraField(extra, length, [&](uint16_t id, const uint8_t* data, size_t fieldLength) {
      if (id != kZip64ExtraId) return;
      // The callback gives a const pointer; the same place is rebuilt from `extra` so that it can
      // be written.
      uint8_t* field = extra + (data - extra);
      const Zip64Slots slots = Zip64SlotsOf(held, fieldLength);
      if (slots.localOffset >= 0) offsetAt = field + slots.localOffset;
      if (slots.diskStart >= 0) diskAt = field + slots.diskStart;
    });
  }
  if (held.localOffset ? offsetAt == nullptr : offset >= kZipMarker32) return false;
  if (held.diskStart ? diskAt == nullptr : disk >= kZipMarker16) return false;
  if (offsetAt != nullptr) PutLe(offsetAt, offset, 8); else PutLe(record + 42, offset, 4);
  if (diskAt != nullptr) PutLe(diskAt, disk, 4); else PutLe(record + 34, disk, 2);
  return true;
}

// The caller must supply the whole fixed record. Only the comment's length is read; the comment
// bytes are left to the caller.
bool ReadZipEndRecord(const uint8_t* p, ZipEndValues* out, size_t* commentLength) {
  if (GetLe32(p) != kZipEndSignature) return false;
  out->disk = GetLe16(p + 4);
  out->directoryDisk = GetLe16(p + 6);
  out->entriesOnDisk = GetLe16(p + 8);
  out->entries = GetLe16(p + 10);
  out->directorySize = GetLe32(p + 12);
  out->directoryOffset = GetLe32(p + 16);
  *commentLength = GetLe16(p + 20);
  return true;
}

// The record's size field at offset 4 and the version needed at offset 14 are not read.
bool ReadZip64EndRecord(const uint8_t* p, ZipEndValues* out) {
  if (GetLe32(p) != kZip64EndSignature) return false;
  out->madeBy = GetLe16(p + 12);
  out->disk = GetLe32(p + 16);
  out->directoryDisk = GetLe32(p + 20);
  out->entriesOnDisk = GetLe64(p + 24);
  out->entries = GetLe64(p + 32);
  out->directorySize = GetLe64(p + 40);
  out->directoryOffset = GetLe64(p + 48);
  return true;
}

bool ReadZip64Locator(const uint8_t* p, uint32_t* disk, uint64_t* offset) {
  if (GetLe32(p) != kZip64LocatorSignature) return false;
  *disk = GetLe32(p + 4);
  *offset = GetLe64(p + 8);
  return true;
}

// Must equal the bytes AppendEndRecords appends, including the comment clamped the same way.
size_t EndRecordsSize(const ZipEndValues& v) {
  return (EndNeedsZip64(v) ? kZip64EndSize + kZip64LocatorSize : 0) + kZipEndSize +
         std::min<size_t>(v.comment.size(), 0xFFFF);
}

void AppendEndRecords(const ZipEndValues& v, std::vector<uint8_t>* out) {
  if (EndNeedsZip64(v)) {
    Append(out, kZip64EndSignature, 4);
    Append(out, kZip64EndSize - 12, 8);  // the record's size after this field
    Append(out, v.madeBy, 2);
    Append(out, kZip64Version, 2);
    Append(out, v.disk, 4);
    Append(out, v.directoryDisk, 4);
    Append(out, v.entriesOnDisk, 8);
    Append(out, v.entries, 8);
    Append(out, v.directorySize, 8);
    Append(out, v.directoryOffset, 8);
    Append(out, kZip64LocatorSignature, 4);
    Append(out, v.disk, 4);
    // The locator points at the ZIP64 end record, so `v.position` must be the offset where these
    // records are written.
    Append(out, v.position, 8);
    Append(out, uint64_t{v.disk} + 1, 4);
  }
  // A clamped value becomes its marker. EndNeedsZip64 is true for every value that clamping
  // changes, so the ZIP64 record above is always there to hold the real value.
  const auto clamp16 = [](uint64_t x) { return std::min<uint64_t>(x, kZipMarker16); };
  const auto clamp32 = [](uint64_t x) { return std::min<uint64_t>(x, kZipMarker32); };
  Append(out, kZipEndSignature, 4);
  Append(out, clamp16(v.disk), 2);
  Append(out, clamp16(v.directoryDisk), 2);
  Append(out, clamp16(v.entriesOnDisk), 2);
  Append(out, clamp16(v.entries), 2);
  Append(out, clamp32(v.directorySize), 4);
  Append(out, clamp32(v.directoryOffset), 4);
  // A comment longer than 65535 bytes is cut to that length, matching the length field.
  const size_t commentLength = std::min<size_t>(v.comment.size(), 0xFFFF);
  Append(out, commentLength, 2);
  out->insert(out->end(), v.comment.begin(), v.comment.begin() + static_cast<long>(commentLength));
}
