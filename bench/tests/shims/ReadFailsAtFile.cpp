// Preloaded into a program under test: the disk fails under one named file.
// Every read of a file whose path ends with "/" and BRONTAL_TEST_EIO_AT fails
// with EIO once it reaches byte BRONTAL_TEST_EIO_FROM (0 when unset) and, when
// BRONTAL_TEST_EIO_TO is set, starts before that byte; the bytes around the bad
// place read, as on a disk with a bad sector there.
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OpenFilePath.h"

namespace {

bool IsFailingFile(int fd) {
  const char* name = std::getenv("BRONTAL_TEST_EIO_AT");
  if (name == nullptr || *name == '\0') return false;
  char path[PATH_MAX];
  const size_t length = OpenFilePath(fd, path);
  return length > 0 && PathEndsWithName(path, length, name);
}

off_t Offset(const char* variable, off_t otherwise) {
  const char* value = std::getenv(variable);
  return value == nullptr || *value == '\0' ? otherwise : static_cast<off_t>(std::strtoll(value, nullptr, 10));
}

// Whether a read of `size` bytes at `at` reaches the bad place.
bool Fails(int fd, off_t at, size_t size) {
  return size > 0 && IsFailingFile(fd) && at + static_cast<off_t>(size) > Offset("BRONTAL_TEST_EIO_FROM", 0) &&
         at < Offset("BRONTAL_TEST_EIO_TO", std::numeric_limits<off_t>::max());
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* data, size_t size) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (Fails(fd, ::lseek(fd, 0, SEEK_CUR), size)) {
    errno = EIO;
    return -1;
  }
  return real(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t at) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (Fails(fd, at, size)) {
    errno = EIO;
    return -1;
  }
  return real(fd, data, size, at);
}

ssize_t pread64(int fd, void* data, size_t size, off64_t at) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  if (Fails(fd, at, size)) {
    errno = EIO;
    return -1;
  }
  return real(fd, data, size, at);
}

ssize_t readv(int fd, const struct iovec* parts, int count) {
  static const auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("readv");
  size_t size = 0;
  for (int i = 0; i < count; ++i) size += parts[i].iov_len;
  if (Fails(fd, ::lseek(fd, 0, SEEK_CUR), size)) {
    errno = EIO;
    return -1;
  }
  return real(fd, parts, count);
}

}  // extern "C"
