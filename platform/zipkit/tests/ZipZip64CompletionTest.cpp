// Values exactly at a ZIP64 marker: the form libzip leaves (the marker with no
// ZIP64 value behind it) is damage to our reader, and the writer's completion
// turns it into complete ZIP64 fields and end records every reader accepts.
// The full-size archives, checked with the outside tools, are bench/zip64-boundary.sh's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "ZipCentralDirectory.h"
#include "ZipKit.h"
#include "ZipVolumeSet.h"
#include "ZipZip64Completion.h"

namespace fs = std::filesystem;

namespace {

fs::path ScratchPath(const std::string& name) {
  return fs::path(testing::TempDir()) / (std::to_string(::getpid()) + "-" + name);
}

void Put(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct FakeEntry {
  std::string name;
  std::string data;          // the bytes stored (not a real stream: only headers are judged)
  uint64_t unpacked;         // as the directory claims
  bool sizesAtMarker;        // written as libzip writes a size of exactly 0xFFFFFFFF
};

// An archive as libzip 1.7 writes one whose values sit at the markers: the
// marker in the header and an empty ZIP64 field, and 0xFFFF entries counted in
// the end record alone.
std::vector<uint8_t> LibzipBoundaryForm(const std::vector<FakeEntry>& entries) {
  std::vector<uint8_t> out, central;
  for (const FakeEntry& e : entries) {
    const uint64_t offset = out.size();
    const std::string extra = e.sizesAtMarker ? std::string("\x01\x00\x00\x00", 4) : "";
    Put(&out, 0x04034b50, 4);
    Put(&out, e.sizesAtMarker ? 45 : 20, 2);
    Put(&out, 0, 2);
    Put(&out, 8, 2);
    Put(&out, 0, 4);  // time, date
    Put(&out, 0x12345678, 4);
    Put(&out, e.sizesAtMarker ? 0xFFFFFFFF : e.data.size(), 4);
    Put(&out, e.sizesAtMarker ? 0xFFFFFFFF : e.unpacked, 4);
    Put(&out, e.name.size(), 2);
    Put(&out, extra.size(), 2);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), e.data.begin(), e.data.end());

    Put(&central, 0x02014b50, 4);
    Put(&central, 0x031E, 2);
    Put(&central, e.sizesAtMarker ? 45 : 20, 2);
    Put(&central, 0, 2);
    Put(&central, 8, 2);
    Put(&central, 0, 4);
    Put(&central, 0x12345678, 4);
    Put(&central, e.data.size(), 4);
    Put(&central, e.unpacked >= 0xFFFFFFFF ? 0xFFFFFFFF : e.unpacked, 4);
    Put(&central, e.name.size(), 2);
    Put(&central, extra.size(), 2);
    Put(&central, 0, 2);
    Put(&central, 0, 2);
    Put(&central, 0, 2);
    Put(&central, 0, 4);
    Put(&central, offset, 4);
    central.insert(central.end(), e.name.begin(), e.name.end());
    central.insert(central.end(), extra.begin(), extra.end());
  }
  const uint64_t directoryAt = out.size();
  out.insert(out.end(), central.begin(), central.end());
  Put(&out, 0x06054b50, 4);
  Put(&out, 0, 4);
  Put(&out, std::min<size_t>(entries.size(), 0xFFFF), 2);
  Put(&out, std::min<size_t>(entries.size(), 0xFFFF), 2);
  Put(&out, central.size(), 4);
  Put(&out, directoryAt, 4);
  Put(&out, 0, 2);
  return out;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

int Read(const fs::path& path, ZipDirectory* directory) {
  ZipVolumeSet volumes;
  if (const int rc = volumes.Open(path.string()); rc != ZK_OK) return rc;
  return ReadZipDirectory(volumes, nullptr, directory);
}

// The ZIP64 field of the local header at `offset`: its data, empty when there is none.
std::vector<uint8_t> LocalZip64(const std::vector<uint8_t>& file, uint64_t offset) {
  const uint8_t* p = file.data() + offset;
  const size_t nameLength = GetLe16(p + 26), extraLength = GetLe16(p + 28);
  const uint8_t* extra = p + 30 + nameLength;
  for (size_t at = 0; at + 4 <= extraLength;) {
    const size_t size = GetLe16(extra + at + 2);
    if (GetLe16(extra + at) == 0x0001) return {extra + at + 4, extra + at + 4 + size};
    at += 4 + size;
  }
  return {};
}

}  // namespace

TEST(ZipZip64Completion, ASizeAtTheMarkerIsDamageUntilCompleted) {
  const fs::path path = ScratchPath("size-at-marker.zip");
  // The second entry shows that everything after the grown header moved with it.
  Write(path, LibzipBoundaryForm({{"big.bin", "data", 0xFFFFFFFF, true}, {"after.txt", "abc", 3, false}}));
  ZipDirectory damaged;
  EXPECT_EQ(Read(path, &damaged), ZK_BAD_STRUCTURE) << "a marker with no ZIP64 value is damage";

  bool replaced = false;
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_TRUE(replaced);
  ZipDirectory directory;
  ASSERT_EQ(Read(path, &directory), ZK_OK);
  ASSERT_EQ(directory.entries.size(), 2u);
  const ZipCentralEntry& big = directory.entries[0];
  EXPECT_EQ(big.info.unpackedSize, 0xFFFFFFFFu);
  EXPECT_EQ(big.info.packedSize, 4u);

  const std::vector<uint8_t> file = Bytes(path);
  // The local header holds both sizes, as it must once either reaches the marker.
  std::vector<uint8_t> both;
  Put(&both, 0xFFFFFFFF, 8);
  Put(&both, 4, 8);
  EXPECT_EQ(LocalZip64(file, big.localOffset), both);
  const ZipCentralEntry& after = directory.entries[1];
  ASSERT_LT(after.localOffset + 30 + 9 + 3, file.size());
  EXPECT_EQ(GetLe32(file.data() + after.localOffset), 0x04034b50u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + after.localOffset + 30), 9), "after.txt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + after.localOffset + 39), 3), "abc");

  // Complete already: nothing more to do.
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_FALSE(replaced);
  fs::remove(path);
}

TEST(ZipZip64Completion, ACountAtTheMarkerGetsZip64EndRecords) {
  const fs::path path = ScratchPath("count-at-marker.zip");
  std::vector<FakeEntry> entries;
  for (int i = 0; i < 0xFFFF; ++i) entries.push_back({std::to_string(i), "", 0, false});
  Write(path, LibzipBoundaryForm(entries));
  bool replaced = false;
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_TRUE(replaced);
  const std::vector<uint8_t> file = Bytes(path);
  // ZIP64 end record (56), its locator (20), then the end record.
  ASSERT_GT(file.size(), 22u + 20 + 56);
  EXPECT_EQ(GetLe32(file.data() + file.size() - 22 - 20), 0x07064b50u);
  EXPECT_EQ(GetLe64(file.data() + file.size() - 22 - 20 - 56 + 32), 0xFFFFu);
  ZipDirectory directory;
  ASSERT_EQ(Read(path, &directory), ZK_OK);
  EXPECT_EQ(directory.entries.size(), 0xFFFFu);

  // One entry less needs no ZIP64 at all: the file is left alone.
  entries.pop_back();
  const std::vector<uint8_t> plain = LibzipBoundaryForm(entries);
  Write(path, plain);
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Bytes(path), plain);
  fs::remove(path);
}
