/*
 * This file reads a regular file once and records its size, modification time, device, inode and
 * CRC-32, then later checks a path against that record. ReadFileDigest opens without following a
 * link and without blocking on a pipe, checks the descriptor with fstat, then feeds reads of up to
 * 64 KiB through CCrc32. FileStillAsRead only calls lstat and compares identity, size and time; it
 * reads no bytes. FileHoldsEntry reads the whole file again and compares size and CRC with an
 * archive entry's.
 */
#include "FileDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "CrcHex.h"
#include "WholeBytes.h"

namespace {

int64_t ModifiedNs(const struct stat& st) {
  // Whole nanoseconds; for example, 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::optional<FileDigest> ReadFileDigest(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  CCrc32 table;
  std::vector<unsigned char> buffer(1 << 16);
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t total = 0;
  ssize_t n = 0;
  bool readable = true;
  while ((n = whole_bytes::ReadOnce(fd, buffer.data(), buffer.size())) != 0) {
    if (n < 0) {
      readable = false;
      break;
    }
    // The table keeps the complement; going on needs the register back.
    uint32_t next = crc;
    if (!table.UpdateCrc32(buffer.data(), static_cast<size_t>(n), next)) {
      readable = false;
      break;
    }
    crc = ~next;
    total += static_cast<uint64_t>(n);
  }
  close(fd);
  // A read error, or a table that could not be built, drops the whole digest.
  if (!readable) return std::nullopt;
  FileDigest digest;
  // The size is the count of bytes actually read, not st_size.
  digest.size = total;
  digest.modifiedNs = ModifiedNs(st);
  // The final complement yields the standard CRC-32; an empty file gives 0.
  digest.crc32 = ~crc;
  digest.device = static_cast<uint64_t>(st.st_dev);
  digest.inode = static_cast<uint64_t>(st.st_ino);
  return digest;
}

bool FileStillAsRead(const std::string& path, const FileDigest& digest) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_dev) == digest.device &&
         static_cast<uint64_t>(st.st_ino) == digest.inode &&
         static_cast<uint64_t>(st.st_size) == digest.size && ModifiedNs(st) == digest.modifiedNs;
}

bool FileHoldsEntry(const std::string& path, uint64_t entrySize, uint32_t entryCrc32) {
  const std::optional<FileDigest> digest = ReadFileDigest(path);
  return digest && digest->size == entrySize && digest->crc32 == entryCrc32;
}
