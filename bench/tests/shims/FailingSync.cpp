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

namespace {

bool Fails(int fd) {
  const char* name = std::getenv("BRONTAL_TEST_SYNC_FAILS_AT");
  if (name == nullptr || *name == '\0') return true;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const size_t length = std::strlen(name), have = static_cast<size_t>(n);
  return have > length && path[have - length - 1] == '/' && std::strcmp(path + have - length, name) == 0;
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
