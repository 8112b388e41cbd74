/*
 * Builds the little-endian records that close a zip archive, and rewrites a central record's disk
 * and local-header offset. AppendEndRecords writes a ZIP64 end record and its locator ahead of the
 * classic end record when NeedsZip64 finds a value at or above its field's all-ones mark; the
 * classic fields then hold the clamped all-ones values. EndRecordsSize gives the byte count
 * AppendEndRecords writes for the same values.
 */
#include "ZipEndRecords.h"

#include <algorithm>

#include "LittleEndian.h"

namespace {

// Writes the low `bytes` bytes of v, least significant first: v=0x1234 with 2 bytes gives 0x34
// then 0x12.
void Append(std::vector<uint8_t>* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool NeedsZip64(const ZipEndValues& v) {
  // The test is at or above, not above, because the all-ones value itself means "look in ZIP64".
  // So 0xFFFF entries already need the ZIP64 records.
  return v.disk >= 0xFFFF || v.directoryDisk >= 0xFFFF || v.entriesOnDisk >= 0xFFFF ||
         v.entries >= 0xFFFF || v.directorySize >= 0xFFFFFFFF || v.directoryOffset >= 0xFFFFFFFF;
}

}  // namespace

bool PatchCentralRecord(uint8_t* record, size_t size, uint32_t disk, uint64_t offset) {
  if (size < 46) return false;
  // An all-ones unpacked size (24), packed size (20), offset (42) or disk (34) means the real
  // value sits in the ZIP64 extra field, in that order. The sizes present are skipped, 8 bytes
  // each, to reach the offset.
  const bool bigUnpacked = GetLe32(record + 24) == 0xFFFFFFFF;
  const bool bigPacked = GetLe32(record + 20) == 0xFFFFFFFF;
  const bool offsetInExtra = GetLe32(record + 42) == 0xFFFFFFFF;
  const bool diskInExtra = GetLe16(record + 34) == 0xFFFF;
  uint8_t* extraOffset = nullptr;
  uint8_t* extraDisk = nullptr;
  if (offsetInExtra || diskInExtra) {
    const size_t nameLength = GetLe16(record + 28), extraLength = GetLe16(record + 30);
    uint8_t* p = record + 46 + nameLength;
    uint8_t* end = std::min(p + extraLength, record + size);
    // Walks the id/length headers of the extra fields, clamped to the buffer; a field longer than
    // what remains stops the walk.
    while (end - p >= 4) {
      const uint16_t id = GetLe16(p), length = GetLe16(p + 2);
      uint8_t* data = p + 4;
      if (length > end - data) break;
      if (id == 0x0001) {
        uint8_t* q = data + (bigUnpacked ? 8 : 0) + (bigPacked ? 8 : 0);
        if (offsetInExtra && q + 8 <= data + length) extraOffset = q, q += 8;
        if (diskInExtra && q + 4 <= data + length) extraDisk = q;
      }
      p = data + length;
    }
  }
  // A record that already keeps a value in ZIP64 needs that slot found; otherwise the value must
  // fit its fixed field. If either check fails, false is returned with nothing written.
  if (offsetInExtra ? extraOffset == nullptr : offset >= 0xFFFFFFFF) return false;
  if (diskInExtra ? extraDisk == nullptr : disk >= 0xFFFF) return false;
  if (extraOffset != nullptr) PutLe(extraOffset, offset, 8); else PutLe(record + 42, offset, 4);
  if (extraDisk != nullptr) PutLe(extraDisk, disk, 4); else PutLe(record + 34, disk, 2);
  return true;
}

size_t EndRecordsSize(const ZipEndValues& v) {
  // 56 bytes of ZIP64 end record plus 20 of locator when needed, 22 of classic end record, and the
  // comment cut to 65535 bytes.
  return (NeedsZip64(v) ? 56 + 20 : 0) + 22 + std::min<size_t>(v.comment.size(), 0xFFFF);
}

void AppendEndRecords(const ZipEndValues& v, std::vector<uint8_t>* out) {
  const bool zip64 = NeedsZip64(v);
  if (zip64) {
    Append(out, 0x06064b50, 4);
    // Size of the ZIP64 record that follows this field: 56 bytes less the 12 of signature and this
    // size.
    Append(out, 44, 8);
    Append(out, 45, 2);  // made by: 4.5, ZIP64
    Append(out, 45, 2);
    Append(out, v.disk, 4);
    Append(out, v.directoryDisk, 4);
    Append(out, v.entriesOnDisk, 8);
    Append(out, v.entries, 8);
    Append(out, v.directorySize, 8);
    Append(out, v.directoryOffset, 8);
    Append(out, 0x07064b50, 4);
    Append(out, v.disk, 4);
    Append(out, v.position, 8);
    // The locator's total disk count: the end records are on the last disk, so this is disk + 1.
    Append(out, uint64_t{v.disk} + 1, 4);
  }
  const auto clamp16 = [](uint64_t x) { return std::min<uint64_t>(x, 0xFFFF); };
  const auto clamp32 = [](uint64_t x) { return std::min<uint64_t>(x, 0xFFFFFFFF); };
  Append(out, 0x06054b50, 4);
  Append(out, clamp16(v.disk), 2);
  Append(out, clamp16(v.directoryDisk), 2);
  Append(out, clamp16(v.entriesOnDisk), 2);
  Append(out, clamp16(v.entries), 2);
  Append(out, clamp32(v.directorySize), 4);
  Append(out, clamp32(v.directoryOffset), 4);
  const size_t commentLength = std::min<size_t>(v.comment.size(), 0xFFFF);
  Append(out, commentLength, 2);
  out->insert(out->end(), v.comment.begin(), v.comment.begin() + static_cast<long>(commentLength));
}
