// Big archives that cost no disk: the data of a big entry of zero bytes is a
// hole in the file. Reading or copying one moves every byte, as a real archive
// of that size would.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace sparse_archive {

// The CRC-32 of `size` zero bytes, from the CRCs of halves: no byte is read.
inline uint32_t ZerosCrc(uint64_t size) {
  uint32_t crc = 0;  // of the bytes taken so far
  uint32_t block = crc32(0, reinterpret_cast<const Bytef*>("\0"), 1);  // of `blockSize` zeros
  uint64_t blockSize = 1;
  for (uint64_t left = size; left > 0; left >>= 1) {
    if (left & 1) crc = static_cast<uint32_t>(crc32_combine(crc, block, static_cast<z_off_t>(blockSize)));
    block = static_cast<uint32_t>(crc32_combine(block, block, static_cast<z_off_t>(blockSize)));
    blockSize <<= 1;
  }
  return crc;
}

inline void Put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); }
inline void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// A stored entry's local header and central record, the record pointing at `offset`.
inline void AddEntry(const std::string& name, uint32_t crc, uint32_t size, uint32_t offset, std::string* local,
                     std::string* record) {
  Put32(*local, 0x04034b50), Put16(*local, 10), Put16(*local, 0), Put16(*local, 0);
  Put16(*local, 0), Put16(*local, 0x5821);  // time, date
  Put32(*local, crc), Put32(*local, size), Put32(*local, size);
  Put16(*local, static_cast<unsigned>(name.size())), Put16(*local, 0);
  *local += name;
  Put32(*record, 0x02014b50), Put16(*record, 10), Put16(*record, 10), Put16(*record, 0);
  Put16(*record, 0), Put16(*record, 0), Put16(*record, 0x5821);
  Put32(*record, crc), Put32(*record, size), Put32(*record, size);
  Put16(*record, static_cast<unsigned>(name.size())), Put16(*record, 0), Put16(*record, 0);
  Put16(*record, 0), Put16(*record, 0), Put32(*record, 0), Put32(*record, offset);
  *record += name;
}

// A ZIP: "zeros.bin" of `size` bytes (below 4 GiB), stored, then a small "note.txt".
inline bool WriteZip(const std::string& path, uint32_t size) {
  std::string local, directory;
  AddEntry("zeros.bin", ZerosCrc(size), size, 0, &local, &directory);
  const uint64_t noteAt = local.size() + uint64_t{size};
  const std::string note = "a small entry after the big one\n";
  std::string tail;
  AddEntry("note.txt", static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(note.data()),
                                                   static_cast<uInt>(note.size()))),
           static_cast<uint32_t>(note.size()), static_cast<uint32_t>(noteAt), &tail, &directory);
  tail += note;
  const uint64_t directoryAt = noteAt + tail.size();
  const auto directorySize = static_cast<uint32_t>(directory.size());
  Put32(directory, 0x06054b50), Put16(directory, 0), Put16(directory, 0), Put16(directory, 2), Put16(directory, 2);
  Put32(directory, directorySize), Put32(directory, static_cast<uint32_t>(directoryAt)), Put16(directory, 0);
  tail += directory;

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::pwrite(fd, local.data(), local.size(), 0) == static_cast<ssize_t>(local.size()) &&
                  ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(noteAt)) ==
                      static_cast<ssize_t>(tail.size());
  return ::close(fd) == 0 && ok;
}

// A TAR header of a file.
inline void TarHeader(const char* name, uint64_t size, char header[512]) {
  std::memset(header, 0, 512);
  std::snprintf(header, 100, "%s", name);
  std::snprintf(header + 100, 8, "%07o", 0644);
  std::snprintf(header + 108, 8, "%07o", 0);
  std::snprintf(header + 116, 8, "%07o", 0);
  std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(size));
  std::snprintf(header + 136, 12, "%011o", 1600000000);
  header[156] = '0';
  std::memcpy(header + 257, "ustar\0" "00", 8);
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(header[i]);
  std::snprintf(header + 148, 8, "%06o", sum);
}

// A TAR holding "zeros.bin" of `size` bytes, then a small "note.txt".
inline bool WriteTar(const std::string& path, uint64_t size) {
  char header[512];
  TarHeader("zeros.bin", size, header);
  const std::string note = "a small entry after the big one\n";
  char noteHeader[512];
  TarHeader("note.txt", note.size(), noteHeader);
  char noteBlock[512] = {};
  std::memcpy(noteBlock, note.data(), note.size());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data, padded to whole blocks, and the two empty blocks of the end: holes.
  const auto noteAt = static_cast<off_t>(512 + (size + 511) / 512 * 512);
  const bool ok = ::pwrite(fd, header, 512, 0) == 512 && ::pwrite(fd, noteHeader, 512, noteAt) == 512 &&
                  ::pwrite(fd, noteBlock, 512, noteAt + 512) == 512 && ::ftruncate(fd, noteAt + 2048) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace sparse_archive
