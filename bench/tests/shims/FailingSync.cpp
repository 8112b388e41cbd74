// Preloaded into a program under test: every sync fails with EIO, as when the
// disk breaks under a write that the cache had taken. With
// BRONTAL_TEST_SYNC_FAILS_AT set, only the syncs of the file whose path ends
// with "/" and that name fail; every other sync succeeds.
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OpenFilePath.h"

namespace {

bool Fails(int fd) {
  const char* name = std::getenv("BRONTAL_TEST_SYNC_FAILS_AT");
  if (name == nullptr || *name == '\0') return true;
  char path[PATH_MAX];
  const size_t length = OpenFilePath(fd, path);
  return length > 0 && PathEndsWithName(path, length, name);
}

}  // namespace

extern "C" int fsync(int fd) {
  if (!Fails(fd)) return static_cast<int>(syscall(SYS_fsync, fd));
  errno = EIO;
  return -1;
}

extern "C" int fdatasync(int fd) {
  if (!Fails(fd)) return static_cast<int>(syscall(SYS_fdatasync, fd));
  errno = EIO;
  return -1;
}
