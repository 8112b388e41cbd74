// Preloaded into a program under test: every sync fails with EIO, as when the
// disk breaks under a write that the cache had taken.
#include <cerrno>

extern "C" int fsync(int) {
  errno = EIO;
  return -1;
}

extern "C" int fdatasync(int) {
  errno = EIO;
  return -1;
}
