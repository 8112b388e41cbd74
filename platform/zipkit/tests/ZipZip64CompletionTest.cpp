// Values exactly at a ZIP64 marker: the form libzip leaves (the marker with an
// empty ZIP64 field) is damage to our reader, and the writer's completion turns
// it into the form Info-ZIP writes (such a value in its own field, no ZIP64
// field), complete ZIP64 fields for larger values and end records every reader
// accepts; an archive in that form can be changed again.
// The full-size archives, checked with the outside tools, are bench/zip64-boundary.sh's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "WholeFile.h"
#include "ZipCentralDirectory.h"
#include "ZipKit.h"
#include "ZipVolumeSet.h"
#include "ZipZip64Completion.h"
#include "ZipTestFiles.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

void Put(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct FakeEntry {
  std::string name;
  std::string data;          // the bytes stored (not a real stream: only headers are judged)
  uint64_t unpacked;         // as the directory claims
  bool sizesAtMarker;        // written as libzip writes a size of exactly 0xFFFFFFFF
  bool zip64Field = true;    // with sizesAtMarker: the empty ZIP64 field libzip adds
};

// An archive as libzip 1.7 writes one whose values sit at the markers: the
// marker in the header and an empty ZIP64 field, and 0xFFFF entries counted in
// the end record alone.
std::vector<uint8_t> LibzipBoundaryForm(const std::vector<FakeEntry>& entries) {
  std::vector<uint8_t> out, central;
  for (const FakeEntry& e : entries) {
    const uint64_t offset = out.size();
    const std::string extra = e.sizesAtMarker && e.zip64Field ? std::string("\x01\x00\x00\x00", 4) : "";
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

int ReadDirectoryOf(const fs::path& path, ZipDirectory* directory) {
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
  // Deflate shrinks no more than 1032 to 1: the data is as long as 0xFFFFFFFF bytes need.
  const std::string data(0xFFFFFFFF / 1032 + 1, 'd');
  WriteFileBytes(path, LibzipBoundaryForm({{"big.bin", data, 0xFFFFFFFF, true}, {"after.txt", "abc", 3, false}}));
  ZipDirectory damaged;
  EXPECT_EQ(ReadDirectoryOf(path, &damaged), ZK_BAD_STRUCTURE) << "a marker with no ZIP64 value is damage";

  bool replaced = false;
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_TRUE(replaced);
  ZipDirectory directory;
  ASSERT_EQ(ReadDirectoryOf(path, &directory), ZK_OK);
  ASSERT_EQ(directory.entries.size(), 2u);
  const ZipCentralEntry& big = directory.entries[0];
  EXPECT_EQ(big.info.unpackedSize, 0xFFFFFFFFu);
  EXPECT_EQ(big.info.packedSize, data.size());

  const std::vector<uint8_t> file = WholeFileBytes(path);
  // As Info-ZIP writes it: each size in its own field, no ZIP64 field anywhere.
  EXPECT_TRUE(LocalZip64(file, big.localOffset).empty());
  EXPECT_EQ(GetLe32(file.data() + big.localOffset + 18), data.size());
  EXPECT_EQ(GetLe32(file.data() + big.localOffset + 22), 0xFFFFFFFFu);
  EXPECT_EQ(GetLe16(file.data() + big.localOffset + 28), 0u);
  EXPECT_EQ(big.recordSize, 46u + 7);
  const ZipCentralEntry& after = directory.entries[1];
  ASSERT_LT(after.localOffset + 30 + 9 + 3, file.size());
  EXPECT_EQ(GetLe32(file.data() + after.localOffset), 0x04034b50u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + after.localOffset + 30), 9), "after.txt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + after.localOffset + 39), 3), "abc");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + big.localOffset + 37), 4), "dddd");

  // Complete already: nothing more to do.
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_FALSE(replaced);
  fs::remove(path);
}

TEST(ZipZip64Completion, ACountAtTheMarkerGetsZip64EndRecords) {
  const fs::path path = ScratchPath("count-at-marker.zip");
  std::vector<FakeEntry> entries;
  for (int i = 0; i < 0xFFFF; ++i) entries.push_back({std::to_string(i), "", 0, false});
  WriteFileBytes(path, LibzipBoundaryForm(entries));
  bool replaced = false;
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_TRUE(replaced);
  const std::vector<uint8_t> file = WholeFileBytes(path);
  // ZIP64 end record (56), its locator (20), then the end record.
  ASSERT_GT(file.size(), 22u + 20 + 56);
  EXPECT_EQ(GetLe32(file.data() + file.size() - 22 - 20), 0x07064b50u);
  EXPECT_EQ(GetLe64(file.data() + file.size() - 22 - 20 - 56 + 32), 0xFFFFu);
  ZipDirectory directory;
  ASSERT_EQ(ReadDirectoryOf(path, &directory), ZK_OK);
  EXPECT_EQ(directory.entries.size(), 0xFFFFu);

  // One entry less needs no ZIP64 at all: the file is left alone.
  entries.pop_back();
  const std::vector<uint8_t> plain = LibzipBoundaryForm(entries);
  WriteFileBytes(path, plain);
  ASSERT_EQ(CompleteZip64Fields(path.string(), &replaced), ZK_OK);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(WholeFileBytes(path), plain);
  fs::remove(path);
}

namespace {

// What a program writes on its standard output (no shell).
std::string ProgramOutput(const std::vector<std::string>& args) {
  const fs::path out = ScratchPath("program-output");
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  const std::vector<uint8_t> bytes = WholeFileBytes(out);
  fs::remove(out);
  return std::string(bytes.begin(), bytes.end());
}

// CRC-32 of `size` zero bytes, without reading them.
uint32_t ZeroRunCrc(uint64_t size) {
  const std::vector<uint8_t> mib(1 << 20, 0);
  uLong crc = 0, piece = crc32(0, mib.data(), static_cast<uInt>(mib.size()));
  uint64_t pieceSize = mib.size();
  for (uint64_t left = size; left > 0;) {
    if (left >= pieceSize && (left & pieceSize) != 0) {
      crc = crc32_combine(crc, piece, static_cast<z_off_t>(pieceSize));
      left -= pieceSize;
    }
    if (left < pieceSize) {
      crc = crc32_combine(crc, crc32(0, mib.data(), static_cast<uInt>(left)), static_cast<z_off_t>(left));
      break;
    }
    piece = crc32_combine(piece, piece, static_cast<z_off_t>(pieceSize));
    pieceSize *= 2;
  }
  return static_cast<uint32_t>(crc);
}

void PutAt(int fd, uint64_t at, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
            static_cast<ssize_t>(bytes.size()));
}

// Two stored entries as Info-ZIP's zip 3.0 writes them: "big", `bigSize` zeros
// (a hole in a sparse file), then "b". A value that fits 32 bits, 0xFFFFFFFF
// too, stands in its field with no ZIP64 field; a larger offset goes in one.
void WriteInfoZipBoundary(const fs::path& path, uint64_t bigSize) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string second = "second\n";
  struct Member {
    std::string name;
    uint64_t size;
    uint32_t crc;
    uint64_t offset;
  };
  const Member members[] = {
      {"big", bigSize, ZeroRunCrc(bigSize), 0},
      {"b", second.size(), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(second.data()),
                                                       static_cast<uInt>(second.size()))),
       30 + 3 + bigSize}};
  std::vector<uint8_t> central;
  for (const Member& m : members) {
    std::vector<uint8_t> local;
    Put(&local, 0x04034b50, 4);
    Put(&local, 10, 2);
    Put(&local, 0, 2);
    Put(&local, 0, 2);
    Put(&local, 0x576eb1aa, 4);  // time, date
    Put(&local, m.crc, 4);
    Put(&local, m.size, 4);
    Put(&local, m.size, 4);
    Put(&local, m.name.size(), 2);
    Put(&local, 0, 2);
    local.insert(local.end(), m.name.begin(), m.name.end());
    PutAt(fd, m.offset, local);
    const bool wide = m.offset > 0xFFFFFFFF;
    Put(&central, 0x02014b50, 4);
    Put(&central, 0x031E, 2);
    Put(&central, wide ? 45 : 10, 2);
    Put(&central, 0, 2);
    Put(&central, 0, 2);
    Put(&central, 0x576eb1aa, 4);
    Put(&central, m.crc, 4);
    Put(&central, m.size, 4);
    Put(&central, m.size, 4);
    Put(&central, m.name.size(), 2);
    Put(&central, wide ? 12 : 0, 2);
    Put(&central, 0, 6);
    Put(&central, 0x81A40000, 4);
    Put(&central, wide ? 0xFFFFFFFF : m.offset, 4);
    central.insert(central.end(), m.name.begin(), m.name.end());
    if (wide) {
      Put(&central, 0x0001, 2);
      Put(&central, 8, 2);
      Put(&central, m.offset, 8);
    }
  }
  const uint64_t directoryAt = members[1].offset + 30 + 1 + second.size();
  PutAt(fd, members[1].offset + 31, std::vector<uint8_t>(second.begin(), second.end()));
  std::vector<uint8_t> tail = central;
  Put(&tail, 0x06064b50, 4);
  Put(&tail, 44, 8);
  Put(&tail, 0x031E, 2);
  Put(&tail, 45, 2);
  Put(&tail, 0, 8);
  Put(&tail, 2, 8);
  Put(&tail, 2, 8);
  Put(&tail, central.size(), 8);
  Put(&tail, directoryAt, 8);
  Put(&tail, 0x07064b50, 4);
  Put(&tail, 0, 4);
  Put(&tail, directoryAt + central.size(), 8);
  Put(&tail, 1, 4);
  Put(&tail, 0x06054b50, 4);
  Put(&tail, 0, 4);
  Put(&tail, 2, 2);
  Put(&tail, 2, 2);
  Put(&tail, central.size(), 4);
  Put(&tail, 0xFFFFFFFF, 4);
  Put(&tail, 0, 2);
  PutAt(fd, directoryAt, tail);
  close(fd);
}

}  // namespace

TEST(ZipZip64Completion, InfoZipsValuesOfExactly0xFFFFFFFFAreReadAsThemselves) {
  // A file of exactly 0xFFFFFFFF bytes; a local header at offset 0xFFFFFFFF.
  for (const uint64_t bigSize : {uint64_t{0xFFFFFFFF}, uint64_t{0xFFFFFFFF} - 33}) {
    SCOPED_TRACE(bigSize);
    const fs::path path = ScratchPath("infozip-boundary.zip");
    WriteInfoZipBoundary(path, bigSize);
    ZipDirectory directory;
    ASSERT_EQ(ReadDirectoryOf(path, &directory), ZK_OK);
    ASSERT_EQ(directory.entries.size(), 2u);
    EXPECT_EQ(directory.entries[0].info.unpackedSize, bigSize);
    EXPECT_EQ(directory.entries[0].info.packedSize, bigSize);
    EXPECT_EQ(directory.entries[1].localOffset, bigSize + 33);

    // The entry after the big one comes out whole.
    UnzipKit kit;
    UnzipRequest request;
    request.function = UNZIP_EXTRACT;
    request.zipFile = path.string();
    request.fileSpec = "b";
    request.testFlag = true;
    UnzipReply reply;
    EXPECT_EQ(kit.Run(request, &reply), ZK_OK);

    // Python's zipfile and unzip read the same sizes and offsets.
    const std::string expected = "big " + std::to_string(bigSize) + " 0\nb 7 " + std::to_string(bigSize + 33) + "\n";
    EXPECT_EQ(ProgramOutput({"python3", "-c",
                             "import sys, zipfile\n"
                             "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                             "  print(i.filename, i.file_size, i.header_offset)\n",
                             path.string()}),
              expected);
    EXPECT_EQ(ProgramOutput({"unzip", "-p", path.string(), "b"}), "second\n");
    fs::remove(path);
  }

  // Without a ZIP64 field, a value at the marker that the entry cannot have is damage:
  // 4 bytes of Deflate data never make 0xFFFFFFFF.
  const fs::path path = ScratchPath("impossible-literal.zip");
  WriteFileBytes(path, LibzipBoundaryForm({{"big.bin", "data", 0xFFFFFFFF, true, false}}));
  ZipDirectory directory;
  EXPECT_EQ(ReadDirectoryOf(path, &directory), ZK_BAD_STRUCTURE);
  fs::remove(path);
}

TEST(ZipZip64Completion, ArchivesWithValuesOfExactly0xFFFFFFFFCanBeChanged) {
  // libzip took such a value for its ZIP64 marker and refused the archive:
  // every add, update and delete failed. Each change here copies only small
  // entries, so the sparse archive stays small on disk.
  const fs::path folder = ScratchPath("marker-changes");
  fs::create_directories(folder / "update");
  std::ofstream(folder / "new.txt") << "new\n";
  std::ofstream(folder / "update" / "big") << "big no more\n";
  struct Change {
    const char* what;
    int function;
    std::string item;
    std::string listed;               // the entries after it, in order
    std::vector<std::string> small;   // those read back whole by the outside tools
  };
  const Change changes[] = {
      {"add", ZIP_ADD, (folder / "new.txt").string(), "big b new.txt", {"b", "new.txt"}},
      {"update", ZIP_UPDATE, (folder / "update" / "big").string(), "big b", {"big", "b"}},
      {"delete", ZIP_DELETE, "big", "b", {"b"}},
  };
  for (const uint64_t bigSize : {uint64_t{0xFFFFFFFF}, uint64_t{0xFFFFFFFF} - 33}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) + " " + std::to_string(bigSize));
      const fs::path path = folder / "boundary.zip";
      WriteInfoZipBoundary(path, bigSize);
      ZipRequest request;
      request.function = change.function;
      request.zipFile = path.string();
      request.items = {change.item};
      request.relativePaths = true;
      ASSERT_EQ(ZipKit().Run(request), ZK_OK);

      std::vector<std::string> python = {"python3", "-c",
                                         "import sys, zipfile\n"
                                         "z = zipfile.ZipFile(sys.argv[1])\n"
                                         "print(' '.join(i.filename for i in z.infolist()))\n"
                                         "for n in sys.argv[2:]: z.read(n)\n",
                                         path.string()};
      std::vector<std::string> unzip = {"unzip", "-tq", path.string()};
      std::vector<std::string> sevenZip = {"7zz", "t", path.string()};
      for (auto* command : {&python, &unzip, &sevenZip})
        command->insert(command->end(), change.small.begin(), change.small.end());
      EXPECT_EQ(ProgramOutput(python), change.listed + "\n");
      EXPECT_NE(ProgramOutput(unzip).find("No errors detected"), std::string::npos);
      EXPECT_NE(ProgramOutput(sevenZip).find("Everything is Ok"), std::string::npos);
      fs::remove(path);
    }
  }
  fs::remove_all(folder);
}
