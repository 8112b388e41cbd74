// Preloaded into a program under test: a file system without nameless files
// (O_TMPFILE) or user extended attributes, as FAT, NFSv3 and many FUSE mounts
// are. With BRONTAL_TEST_KILL_AFTER_STEP=N and BRONTAL_TEST_KILL_FOLDER, the
// process kills itself right after the N-th step that names or removes a file
// in that folder (a create, link, rename or unlink), so a test sees what every
// moment between two such steps leaves. Its children (a keeper) are not killed.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OpenFilePath.h"

namespace {

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const pid_t gStartedAs = getpid();
long gSteps = 0;

bool InFolder(int dirFd, const char* path) {
  const char* folder = std::getenv("BRONTAL_TEST_KILL_FOLDER");
  if (folder == nullptr || *folder == '\0' || path == nullptr) return false;
  char full[PATH_MAX];
  if (path[0] == '/' || dirFd == AT_FDCWD) {
    if (path[0] == '/') {
      std::snprintf(full, sizeof full, "%s", path);
    } else {
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof cwd) == nullptr) return false;
      std::snprintf(full, sizeof full, "%s/%s", cwd, path);
    }
  } else {
    char dir[PATH_MAX];
    if (OpenFilePath(dirFd, dir) == 0) return false;
    std::snprintf(full, sizeof full, "%s/%s", dir, path);
  }
  return std::strncmp(full, folder, std::strlen(folder)) == 0;
}

// After a step in the folder: the kill, when it is the one asked for.
void Stepped(int dirFd, const char* path) {
  const char* after = std::getenv("BRONTAL_TEST_KILL_AFTER_STEP");
  if (after == nullptr || getpid() != gStartedAs || !InFolder(dirFd, path)) return;
  if (++gSteps == std::atol(after)) kill(getpid(), SIGKILL);
}

// A call that made a file (a descriptor) or named one (0): a step when it succeeded.
int Made(int fd, int dirFd, const char* path) {
  if (fd >= 0) Stepped(dirFd, path);
  return fd;
}
int Done(int rc, int dirFd, const char* path) {
  if (rc == 0) Stepped(dirFd, path);
  return rc;
}

bool Nameless(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// Every open goes to the real openat: no nameless files here.
int Open(int dirFd, const char* path, int flags, mode_t mode) {
  static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  if (Nameless(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = real(dirFd, path, flags, mode);
  return (flags & O_CREAT) != 0 ? Made(fd, dirFd, path) : fd;
}

int NoAttributes() {
  errno = ENOTSUP;
  return -1;
}

}  // namespace

extern "C" {

// The mode an open that creates a file is given.
#define CREATE_MODE(flags)                               \
  mode_t mode = 0;                                       \
  if (((flags) & O_CREAT) != 0 || Nameless(flags)) {     \
    va_list args;                                        \
    va_start(args, flags);                               \
    mode = va_arg(args, mode_t);                         \
    va_end(args);                                        \
  }

int open(const char* path, int flags, ...) {
  CREATE_MODE(flags)
  return Open(AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  CREATE_MODE(flags)
  return Open(AT_FDCWD, path, flags, mode);
}
int openat(int dirFd, const char* path, int flags, ...) {
  CREATE_MODE(flags)
  return Open(dirFd, path, flags, mode);
}
int openat64(int dirFd, const char* path, int flags, ...) {
  CREATE_MODE(flags)
  return Open(dirFd, path, flags, mode);
}

int mkostemps(char* pattern, int suffixLength, int flags) {
  static const auto real = Next<int (*)(char*, int, int)>("mkostemps");
  return Made(real(pattern, suffixLength, flags), AT_FDCWD, pattern);
}

int mkstemp(char* pattern) {
  static const auto real = Next<int (*)(char*)>("mkstemp");
  return Made(real(pattern), AT_FDCWD, pattern);
}

int link(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("link");
  return Done(real(from, to), AT_FDCWD, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static const auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return Done(real(fromDir, from, toDir, to, flags), toDir, to);
}

int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  return Done(real(from, to), AT_FDCWD, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return Done(real(fromDir, from, toDir, to, flags), toDir, to);
}

int unlink(const char* path) {
  static const auto real = Next<int (*)(const char*)>("unlink");
  return Done(real(path), AT_FDCWD, path);
}

int unlinkat(int dirFd, const char* path, int flags) {
  static const auto real = Next<int (*)(int, const char*, int)>("unlinkat");
  return Done(real(dirFd, path, flags), dirFd, path);
}

int setxattr(const char*, const char*, const void*, size_t, int) { return NoAttributes(); }
int lsetxattr(const char*, const char*, const void*, size_t, int) { return NoAttributes(); }
int fsetxattr(int, const char*, const void*, size_t, int) { return NoAttributes(); }
ssize_t getxattr(const char*, const char*, void*, size_t) { return NoAttributes(); }
ssize_t lgetxattr(const char*, const char*, void*, size_t) { return NoAttributes(); }
ssize_t fgetxattr(int, const char*, void*, size_t) { return NoAttributes(); }
int removexattr(const char*, const char*) { return NoAttributes(); }
int lremovexattr(const char*, const char*) { return NoAttributes(); }
int fremovexattr(int, const char*) { return NoAttributes(); }

}  // extern "C"
