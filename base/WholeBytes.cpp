/*
 * Wraps the POSIX read and write calls in retry loops. ReadEvery and WriteEvery advance a done
 * count through a callback until every byte has moved, retrying on EINTR. Reads stop early at end
 * of file, while a write that moves nothing fails with EIO. Once retries a single call only on
 * EINTR, and Crc32 feeds zlib in bounded pieces.
 */
#include "WholeBytes.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>

namespace whole_bytes {
namespace {

// `call(done)` moves bytes from `done` on; a reader stops at the end (0).
template <class Call>
ssize_t ReadEvery(size_t size, Call&& call) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = call(done);
    // EINTR retries without advancing; the errno of any other failure is left for the caller.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

template <class Call>
bool WriteEvery(size_t size, Call&& call) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = call(done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A zero count from write reports no error, so EIO is set rather than looping forever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

template <class Call>
ssize_t Once(Call&& call) {
  ssize_t n;
  // A short count is returned as it is; only EINTR repeats the call.
  do n = call();
  while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

ssize_t Read(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  return ReadEvery(size, [&](size_t done) { return ::read(fd, p + done, size - done); });
}

ssize_t ReadAt(int fd, void* data, size_t size, uint64_t at) {
  auto* p = static_cast<char*>(data);
  return ReadEvery(size, [&](size_t done) { return ::pread(fd, p + done, size - done, static_cast<off_t>(at + done)); });
}

int ReadExactlyAt(int fd, void* data, size_t size, uint64_t at) {
  const ssize_t n = ReadAt(fd, data, size, at);
  if (n < 0) return errno;
  // A short read with no error becomes EIO.
  return static_cast<size_t>(n) == size ? 0 : EIO;
}

bool Write(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  return WriteEvery(size, [&](size_t done) { return ::write(fd, p + done, size - done); });
}

bool WriteAt(int fd, const void* data, size_t size, uint64_t at) {
  const auto* p = static_cast<const char*>(data);
  return WriteEvery(size, [&](size_t done) { return ::pwrite(fd, p + done, size - done, static_cast<off_t>(at + done)); });
}

ssize_t ReadOnce(int fd, void* data, size_t size) {
  return Once([&] { return ::read(fd, data, size); });
}

ssize_t ReadOnceAt(int fd, void* data, size_t size, uint64_t at) {
  return Once([&] { return ::pread(fd, data, size, static_cast<off_t>(at)); });
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  // zlib takes at most 4 GiB a call.
  const auto* p = static_cast<const Bytef*>(data);
  uLong sum = crc;
  while (size > 0) {
    // Pieces are at most 1 GiB each, so 3 GiB takes three calls.
    const auto part = static_cast<uInt>(size < 0x40000000u ? size : 0x40000000u);
    sum = ::crc32(sum, p, part);
    p += part;
    size -= part;
  }
  return static_cast<uint32_t>(sum);
}

}  // namespace whole_bytes
