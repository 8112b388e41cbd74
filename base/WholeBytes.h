// Reads and writes that move every byte they are given: again after EINTR and
// after a short count, with errno kept for the caller's error text. The one
// place that loops around read/write/pread/pwrite.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace whole_bytes {

// The bytes read, fewer only at the file's end; -1 with errno on an error.
ssize_t Read(int fd, void* data, size_t size);
ssize_t ReadAt(int fd, void* data, size_t size, uint64_t at);
// 0 once all `size` bytes are read; else the errno, EIO for a file that ended first.
int ReadExactlyAt(int fd, void* data, size_t size, uint64_t at);

// True once every byte is written; false with errno (EIO when the file took
// none and told no error).
bool Write(int fd, const void* data, size_t size);
bool WriteAt(int fd, const void* data, size_t size, uint64_t at);

// One read, again only after EINTR: for readers that take what comes.
ssize_t ReadOnce(int fd, void* data, size_t size);
ssize_t ReadOnceAt(int fd, void* data, size_t size, uint64_t at);

// zlib's running CRC-32 (start from 0).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

// What a range copy does between its blocks.
struct CopyWatch {
  // Asked before every block; false ends the copy with `stopCode`.
  const std::function<bool()>* keepGoing = nullptr;
  int stopCode = 0;
  // The running CRC-32 of the bytes read, updated before they are written.
  uint32_t* crc32 = nullptr;
};

// Copies `size` bytes from `from` on through `buffer`, a block of its size at a
// time: `read(at, data, n)` fills `data` with exactly `n` bytes, `write(data, n)`
// puts them where they go; each returns 0 or the caller's own code, which ends
// the copy and is returned. Only calls the callers give and system calls (for
// the CRC, zlib): a forked child may run it.
template <class ReadBlock, class WriteBlock>
int CopyRange(uint64_t from, uint64_t size, std::span<uint8_t> buffer, ReadBlock&& read, WriteBlock&& write,
              const CopyWatch& watch = {}) {
  while (size > 0) {
    if (watch.keepGoing != nullptr && *watch.keepGoing && !(*watch.keepGoing)()) return watch.stopCode;
    const size_t part = size < buffer.size() ? static_cast<size_t>(size) : buffer.size();
    if (const int rc = read(from, buffer.data(), part); rc != 0) return rc;
    if (watch.crc32 != nullptr) *watch.crc32 = Crc32(*watch.crc32, buffer.data(), part);
    if (const int rc = write(static_cast<const uint8_t*>(buffer.data()), part); rc != 0) return rc;
    from += part;
    size -= part;
  }
  return 0;
}

}  // namespace whole_bytes
