// The record layouts against records other tools wrote (Info-ZIP's zip with
// ZIP64 forced, Python's zipfile past 4 GiB) and against themselves: what is
// laid out reads back as it was meant, each ZIP64 value in the format's place.
#include "ZipRecordLayouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WholeFile.h"
#include "ZipTestFiles.h"

namespace {

const uint8_t* BytesOf(const std::string& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The data of the ZIP64 field of a laid-out record, as the format places it.
std::string Zip64Data(const std::string& record) {
  ZipCentralFixed fixed;
  EXPECT_TRUE(ReadZipCentralFixed(BytesOf(record), &fixed));
  std::string data;
  ForEachZipExtraField(BytesOf(record) + kZipCentralSize + fixed.nameLength, fixed.extraLength,
                       [&](uint16_t id, const uint8_t* p, size_t length) {
                         if (id == kZip64ExtraId) data.assign(reinterpret_cast<const char*>(p), length);
                       });
  return data;
}

std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

TEST(ZipRecordLayouts, Zip64FieldsHoldTheValuesAtTheirMarkersInTheFormatsOrder) {
  constexpr uint64_t kBig = 0x123456789A, kAt = 0xFFFFFFFF;
  struct Case {
    ZipWideValues values;
    std::string zip64;  // the field's data, as the format orders it
  };
  const Case cases[] = {
      {{10, 8, 0, 0}, ""},
      {{kBig, 100, 0, 0}, Le(kBig, 8)},
      {{kBig, kBig + 1, 5, 0}, Le(kBig, 8) + Le(kBig + 1, 8)},
      {{10, 8, kBig, 0}, Le(kBig, 8)},
      {{10, kBig, kBig + 2, 0}, Le(kBig, 8) + Le(kBig + 2, 8)},
      {{kAt, 8, kBig, 0x10000}, Le(kAt, 8) + Le(kBig, 8) + Le(0x10000, 4)},
      {{10, 8, 3, 0x10000}, Le(0x10000, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zip64.size());
    ZipCentralParts parts;
    parts.fixed.versionMadeBy = 0x031E;
    parts.fixed.versionNeeded = 20;
    parts.name = "dir/name.txt";
    parts.otherExtra = std::string("UT\x05\x00\x01\x00\x00\x00\x00", 9);
    parts.comment = "note";
    parts.values = c.values;
    std::string record;
    ASSERT_TRUE(LayOutZipCentralRecord(parts, true, &record));
    EXPECT_EQ(Zip64Data(record), c.zip64);

    ZipCentralParts read;
    size_t used = 0;
    ASSERT_TRUE(ReadZipCentralParts(BytesOf(record), record.size(), &read, &used));
    EXPECT_EQ(used, record.size());
    EXPECT_EQ(read.values, c.values);
    EXPECT_EQ(read.hadZip64, !c.zip64.empty());
    EXPECT_FALSE(read.incomplete);
    EXPECT_EQ(read.name, parts.name);
    EXPECT_EQ(read.otherExtra, parts.otherExtra);
    EXPECT_EQ(read.comment, parts.comment);
    EXPECT_EQ(read.fixed.versionNeeded, c.zip64.empty() ? 20 : kZip64Version);

    // Every value that fits stands in its own field without ZIP64.
    EXPECT_EQ(LayOutZipCentralRecord(parts, false, &record), !ZipValuesNeedZip64(c.values));
  }
}

TEST(ZipRecordLayouts, ReadsTheRecordsOfInfoZipAndPythonsZipfile) {
  // zip -fz: the central record keeps the unpacked size alone in its ZIP64
  // field, the local header both sizes; ZIP64 end records point at the directory.
  const std::vector<uint8_t> infoZip = WholeFileBytes(kZipkitFixtures + "zip64.zip");
  ASSERT_EQ(infoZip.size(), 6698u);
  ZipLocalHeader local;
  ASSERT_TRUE(ReadZipLocalHeader(infoZip.data(), &local));
  EXPECT_EQ(local.packedSize, kZipMarker32);
  EXPECT_EQ(local.unpackedSize, kZipMarker32);
  long localZip64 = 0;
  EXPECT_EQ(ZipExtraWithoutZip64(infoZip.data() + kZipLocalSize + local.nameLength, local.extraLength, &localZip64), "");
  EXPECT_EQ(localZip64, 16);

  const uint64_t directory = 0x1980;
  ZipCentralParts parts;
  size_t used = 0;
  ASSERT_TRUE(ReadZipCentralParts(infoZip.data() + directory, infoZip.size() - directory, &parts, &used));
  EXPECT_EQ(used, 0x48u);
  EXPECT_EQ(parts.name, "docs/sub/b.txt");
  EXPECT_EQ(parts.values, (ZipWideValues{13893, 6464, 0, 0}));
  EXPECT_TRUE(parts.hadZip64);
  EXPECT_FALSE(parts.incomplete);

  const uint8_t* end = infoZip.data() + infoZip.size() - kZipEndSize;
  ZipEndValues values;
  size_t commentLength = 1;
  ASSERT_TRUE(ReadZipEndRecord(end, &values, &commentLength));
  EXPECT_EQ(values.directoryOffset, kZipMarker32);
  EXPECT_EQ(commentLength, 0u);
  uint32_t disk = 1;
  uint64_t end64 = 0;
  ASSERT_TRUE(ReadZip64Locator(end - kZip64LocatorSize, &disk, &end64));
  EXPECT_EQ(disk, 0u);
  ASSERT_TRUE(ReadZip64EndRecord(infoZip.data() + end64, &values));
  EXPECT_EQ(values.madeBy, 0x031E);
  EXPECT_EQ(values.entries, 1u);
  EXPECT_EQ(values.directorySize, 0x48u);
  EXPECT_EQ(values.directoryOffset, directory);

  // zipfile, its archive 5 GiB into a file: the ZIP64 field holds the offset
  // alone. Laid out again, the record is the same bytes.
  const std::vector<uint8_t> python = WholeFileBytes(kZipkitFixtures + "zipfile_zip64_offset.record");
  ASSERT_TRUE(ReadZipCentralParts(python.data(), python.size(), &parts, &used));
  EXPECT_EQ(used, python.size());
  EXPECT_EQ(parts.values, (ZipWideValues{6, 6, uint64_t{5} << 30, 0}));
  std::string laidOut;
  ASSERT_TRUE(LayOutZipCentralRecord(parts, true, &laidOut));
  EXPECT_EQ(laidOut, std::string(python.begin(), python.end()));
}

TEST(ZipRecordLayouts, APlaceIsSetInTheSlotTheRecordKeepsItIn) {
  // The offset in the ZIP64 field (Python's record), or in its own field
  // (Info-ZIP's, whose ZIP64 field holds the size alone).
  const std::vector<uint8_t> python = WholeFileBytes(kZipkitFixtures + "zipfile_zip64_offset.record");
  const std::vector<uint8_t> infoZip = WholeFileBytes(kZipkitFixtures + "zip64.zip");
  const std::vector<uint8_t> infoZipRecord(infoZip.begin() + 0x1980, infoZip.begin() + 0x1980 + 0x48);
  struct Case {
    const std::vector<uint8_t>* record;
    uint32_t disk;
    uint64_t offset;
    bool holds;
  };
  const Case cases[] = {
      {&python, 3, uint64_t{7} << 32, true},
      {&python, 3, 12, true},
      {&python, 0x10000, 12, false},  // the record keeps its disk in its own field
      {&infoZipRecord, 2, 0x1234, true},
      {&infoZipRecord, 2, uint64_t{1} << 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> record = *c.record;
    ASSERT_EQ(SetZipCentralPlace(record.data(), record.size(), c.disk, c.offset), c.holds);
    if (!c.holds) {
      EXPECT_EQ(record, *c.record);
      continue;
    }
    ZipCentralParts parts, before;
    size_t used = 0;
    ASSERT_TRUE(ReadZipCentralParts(record.data(), record.size(), &parts, &used));
    ASSERT_TRUE(ReadZipCentralParts(c.record->data(), c.record->size(), &before, &used));
    EXPECT_EQ(parts.values.localOffset, c.offset);
    EXPECT_EQ(parts.values.diskStart, c.disk);
    EXPECT_EQ(parts.values.unpackedSize, before.values.unpackedSize);
    EXPECT_EQ(parts.values.packedSize, before.values.packedSize);
    EXPECT_EQ(record.size(), c.record->size());
  }
}

TEST(ZipRecordLayouts, AShortOrTornZip64FieldLeavesItsValuesMissing) {
  // Unpacked size and offset at their markers; the field holds 8 bytes only,
  // then a torn field of 6 bytes claiming 9.
  ZipCentralFixed fixed;
  fixed.unpackedSize = fixed.localOffset = static_cast<uint32_t>(kZipMarker32);
  fixed.nameLength = 1;
  const std::string extra = std::string("\x01\x00\x08\x00", 4) + Le(0x500000000, 8) + std::string("\x55\x54\x09\x00\x01\x02", 6);
  fixed.extraLength = static_cast<uint16_t>(extra.size());
  std::string record(kZipCentralSize, '\0');
  PutZipCentralFixed(fixed, reinterpret_cast<uint8_t*>(record.data()));
  record += "a" + extra;

  ZipCentralParts parts;
  size_t used = 0;
  ASSERT_TRUE(ReadZipCentralParts(BytesOf(record), record.size(), &parts, &used));
  EXPECT_EQ(parts.values.unpackedSize, 0x500000000u);
  EXPECT_EQ(parts.values.localOffset, kZipMarker32);
  EXPECT_TRUE(parts.incomplete);
  EXPECT_EQ(parts.otherExtra, extra.substr(12));  // the torn field as it was
  EXPECT_FALSE(ReadZipCentralParts(BytesOf(record), record.size() - 1, &parts, &used));
  EXPECT_FALSE(SetZipCentralPlace(reinterpret_cast<uint8_t*>(record.data()), record.size(), 0, 5));
}

TEST(ZipRecordLayouts, EndRecordsReadBackAndTakeZip64FormsOnlyWhenNeeded) {
  struct Case {
    ZipEndValues values;
    size_t size;
  };
  Case cases[] = {{{}, kZipEndSize + 2}, {{}, kZipEndSize + kZip64EndSize + kZip64LocatorSize + 2}};
  cases[0].values.entries = cases[0].values.entriesOnDisk = 0xFFFE;
  cases[0].values.directoryOffset = 0xFFFFFFFE;
  cases[1].values.entries = cases[1].values.entriesOnDisk = 0xFFFF;
  cases[1].values.directoryOffset = 0x500000000;
  cases[1].values.position = 0x500001000;
  cases[1].values.madeBy = 0x032D;
  for (Case& c : cases) {
    c.values.directorySize = 4096;
    c.values.comment = "hi";
    std::vector<uint8_t> bytes;
    AppendEndRecords(c.values, &bytes);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(EndRecordsSize(c.values), c.size);
    ZipEndValues read;
    size_t commentLength = 0;
    ASSERT_TRUE(ReadZipEndRecord(bytes.data() + bytes.size() - kZipEndSize - 2, &read, &commentLength));
    EXPECT_EQ(commentLength, 2u);
    if (c.size > kZipEndSize + 2) {
      EXPECT_EQ(read.entries, kZipMarker16);
      EXPECT_EQ(read.directoryOffset, kZipMarker32);
      uint32_t disk = 1;
      uint64_t at = 0;
      ASSERT_TRUE(ReadZip64Locator(bytes.data() + kZip64EndSize, &disk, &at));
      EXPECT_EQ(at, c.values.position);
      ASSERT_TRUE(ReadZip64EndRecord(bytes.data(), &read));
      EXPECT_EQ(read.madeBy, 0x032D);
    }
    EXPECT_EQ(read.entries, c.values.entries);
    EXPECT_EQ(read.entriesOnDisk, c.values.entriesOnDisk);
    EXPECT_EQ(read.directorySize, c.values.directorySize);
    EXPECT_EQ(read.directoryOffset, c.values.directoryOffset);
  }
}

}  // namespace
