// Preloaded into a program under test: a full disk where none can be mounted
// (a user without the right to mount). Every write to a file below the folder
// BRONTAL_TEST_FULL_DISK names fails with ENOSPC; so does every write to a file
// whose path ends with "/" and BRONTAL_TEST_FULL_AT, the files before it
// written, as on a disk that ran out there.
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OpenFilePath.h"

namespace {

bool IsFull(int fd) {
  const char* below = std::getenv("BRONTAL_TEST_FULL_DISK");
  const char* name = std::getenv("BRONTAL_TEST_FULL_AT");
  const bool byFolder = below != nullptr && *below != '\0', byName = name != nullptr && *name != '\0';
  if (!byFolder && !byName) return false;
  char path[PATH_MAX];
  const size_t length = OpenFilePath(fd, path);
  if (length == 0) return false;
  if (byFolder && std::strncmp(path, below, std::strlen(below)) == 0) return true;
  return byName && PathEndsWithName(path, length, name);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (size > 0 && IsFull(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (size > 0 && IsFull(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (size > 0 && IsFull(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size, at);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  static const auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  if (count > 0 && IsFull(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, parts, count);
}

}  // extern "C"
