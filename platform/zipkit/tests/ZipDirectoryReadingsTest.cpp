// The ways of reading a directory (every entry at once, a count, a listing that
// reads the records one by one through a window) must accept and refuse the same
// archives and give the same entries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "LittleEndian.h"
#include "WholeFile.h"
#include "ZipCentralDirectory.h"
#include "ZipVolumeSet.h"
#include "ZipTestFiles.h"

namespace fs = std::filesystem;

namespace {

// Reads `path` every way and checks they agree; returns the full reading's result.
int ExpectReadingsAgree(const fs::path& path) {
  ZipVolumeSet a, b, c;
  if (a.Open(path) != ZK_OK) return -1;
  b.Open(path);
  c.Open(path);
  ZipDirectory full, located;
  const int fullRc = ReadZipDirectory(a, nullptr, &full);
  ZipDirectory counted;
  EXPECT_EQ(ReadZipRecords(c, &counted), fullRc);
  EXPECT_EQ(counted.count, fullRc == ZK_OK ? full.entries.size() : 0u);

  // A listing checks each record as it reads it: it may give entries before it
  // fails, but it fails exactly where the full reading fails.
  int listRc = LocateZipRecords(b, &located);
  std::vector<ZipCentralEntry> listed;
  if (listRc == ZK_OK) {
    EXPECT_TRUE(located.raw.empty());
    ZipRecordReader reader(b, located);
    ZipCentralEntry entry;
    while ((listRc = reader.Next(nullptr, true, &entry)) == ZK_OK) listed.push_back(entry);
    if (listRc == ZK_NOTHING_TO_DO) listRc = ZK_OK;
  }
  EXPECT_EQ(listRc, fullRc);
  if (fullRc != ZK_OK) return fullRc;
  EXPECT_EQ(listed.size(), full.entries.size());
  for (size_t i = 0; i < std::min(listed.size(), full.entries.size()); ++i) {
    const ZipCentralEntry& got = listed[i];
    const ZipCentralEntry& want = full.entries[i];
    EXPECT_EQ(got.info.name, want.info.name);
    EXPECT_EQ(got.info.dateText, want.info.dateText);
    EXPECT_EQ(got.info.attributes, want.info.attributes);
    EXPECT_EQ(got.info.crc, want.info.crc);
    EXPECT_EQ(got.info.unpackedSize, want.info.unpackedSize);
    EXPECT_EQ(got.info.encryptionAlgorithm, want.info.encryptionAlgorithm);
    EXPECT_EQ(got.info.method, want.info.method);
    EXPECT_EQ(got.joinedOffset, want.joinedOffset);
    EXPECT_EQ(got.recordOffset, want.recordOffset);
  }
  return fullRc;
}

TEST(ZipDirectoryReadings, AgreeOnEveryFixtureWholeCutAndChanged) {
  std::vector<fs::path> files;
  for (const fs::path& folder : {kZipkitFolder / "tests/fixtures", kZipkitFolder / "tests/fixtures/faults",
                                kZipkitFolder / "fuzz/corpus/FuzzZipArchive"})
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  ASSERT_GE(files.size(), 40u);
  const fs::path scratch = ScratchPath("readings.zip");
  int accepted = 0, refused = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<uint8_t> bytes = WholeFileBytes(file);
    (ExpectReadingsAgree(file) == ZK_OK ? accepted : refused)++;
    // Cut short, and with a byte changed in the end records and the directory.
    for (size_t cut = 1; cut < bytes.size(); cut += bytes.size() / 5 + 1) {
      WriteFileBytes(scratch, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
      ExpectReadingsAgree(scratch);
    }
    for (size_t back = 1; back < std::min<size_t>(bytes.size(), 160); back += 7) {
      std::vector<uint8_t> changed = bytes;
      changed[bytes.size() - back] ^= 0x5a;
      WriteFileBytes(scratch, changed);
      ExpectReadingsAgree(scratch);
    }
  }
  EXPECT_GT(accepted, 20);
  EXPECT_GT(refused, 5);
  fs::remove(scratch);
}

// An archive of stored empty files whose directory is larger than the count's
// window, so records cross its edges.
std::vector<uint8_t> ManyEntries(size_t entries, size_t nameLength) {
  std::vector<uint8_t> out, dir;
  const auto put16 = [](std::vector<uint8_t>& v, uint16_t x) { v.push_back(x & 0xff), v.push_back(x >> 8); };
  const auto put32 = [&](std::vector<uint8_t>& v, uint32_t x) { put16(v, x & 0xffff), put16(v, x >> 16); };
  for (size_t i = 0; i < entries; ++i) {
    std::string name = "f" + std::to_string(i) + "_";
    name.resize(nameLength, 'n');
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50), put16(out, 10), put16(out, 0), put16(out, 0), put32(out, 0);
    put32(out, 0), put32(out, 0), put32(out, 0), put16(out, static_cast<uint16_t>(name.size())), put16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    put32(dir, 0x02014b50), put16(dir, 0x031e), put16(dir, 10), put16(dir, 0), put16(dir, 0);
    put32(dir, 0x52a6'5a00u), put32(dir, 0), put32(dir, 0), put32(dir, 0);
    put16(dir, static_cast<uint16_t>(name.size())), put16(dir, 0), put16(dir, 0), put16(dir, 0);
    put16(dir, 0), put32(dir, 0x81a4u << 16), put32(dir, offset);
    dir.insert(dir.end(), name.begin(), name.end());
  }
  const uint32_t dirOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), dir.begin(), dir.end());
  put32(out, 0x06054b50), put16(out, 0), put16(out, 0);
  put16(out, static_cast<uint16_t>(entries)), put16(out, static_cast<uint16_t>(entries));
  put32(out, static_cast<uint32_t>(dir.size())), put32(out, dirOffset), put16(out, 0);
  return out;
}

TEST(ZipDirectoryReadings, AgreeOnADirectoryLargerThanTheWindow) {
  const fs::path path = ScratchPath("large-directory.zip");
  const std::vector<uint8_t> bytes = ManyEntries(12000, 250);  // about 3.5 MB of records
  WriteFileBytes(path, bytes);
  EXPECT_EQ(ExpectReadingsAgree(path), ZK_OK);
  // A damaged record at several depths, the last one included.
  const size_t endRecord = bytes.size() - 22;
  const size_t directory = GetLe32(bytes.data() + endRecord + 16);
  const size_t record = 46 + 250;
  for (size_t index : {size_t{0}, size_t{885}, size_t{886}, size_t{1771}, size_t{11999}}) {
    std::vector<uint8_t> changed = bytes;
    changed[directory + index * record] ^= 0xff;  // its signature
    WriteFileBytes(path, changed);
    EXPECT_EQ(ExpectReadingsAgree(path), ZK_BAD_STRUCTURE) << index;
  }
  fs::remove(path);
}

}  // namespace
