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
    char link[64], dir[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    const ssize_t n = readlink(link, dir, sizeof dir - 1);
    if (n <= 0) return false;
    dir[n] = '\0';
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

bool Nameless(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

int NoAttributes() {
  errno = ENOTSUP;
  return -1;
}

}  // namespace

extern "C" {

#define OPEN_LIKE(name)                                                      \
  int name(const char* path, int flags, ...) {                               \
    static const auto real = Next<int (*)(const char*, int, ...)>(#name);    \
    mode_t mode = 0;                                                         \
    if ((flags & O_CREAT) != 0 || Nameless(flags)) {                         \
      va_list args;                                                          \
      va_start(args, flags);                                                 \
      mode = va_arg(args, mode_t);                                           \
      va_end(args);                                                          \
    }                                                                        \
    if (Nameless(flags)) {                                                   \
      errno = EOPNOTSUPP;                                                    \
      return -1;                                                             \
    }                                                                        \
    const int fd = real(path, flags, mode);                                  \
    if (fd >= 0 && (flags & O_CREAT) != 0) Stepped(AT_FDCWD, path);          \
    return fd;                                                               \
  }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                       \
  int name(int dirFd, const char* path, int flags, ...) {                       \
    static const auto real = Next<int (*)(int, const char*, int, ...)>(#name);  \
    mode_t mode = 0;                                                            \
    if ((flags & O_CREAT) != 0 || Nameless(flags)) {                            \
      va_list args;                                                             \
      va_start(args, flags);                                                    \
      mode = va_arg(args, mode_t);                                              \
      va_end(args);                                                             \
    }                                                                           \
    if (Nameless(flags)) {                                                      \
      errno = EOPNOTSUPP;                                                       \
      return -1;                                                                \
    }                                                                           \
    const int fd = real(dirFd, path, flags, mode);                              \
    if (fd >= 0 && (flags & O_CREAT) != 0) Stepped(dirFd, path);                \
    return fd;                                                                  \
  }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

int mkostemps(char* pattern, int suffixLength, int flags) {
  static const auto real = Next<int (*)(char*, int, int)>("mkostemps");
  const int fd = real(pattern, suffixLength, flags);
  if (fd >= 0) Stepped(AT_FDCWD, pattern);
  return fd;
}

int mkstemp(char* pattern) {
  static const auto real = Next<int (*)(char*)>("mkstemp");
  const int fd = real(pattern);
  if (fd >= 0) Stepped(AT_FDCWD, pattern);
  return fd;
}

int link(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("link");
  const int rc = real(from, to);
  if (rc == 0) Stepped(AT_FDCWD, to);
  return rc;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static const auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int rc = real(fromDir, from, toDir, to, flags);
  if (rc == 0) Stepped(toDir, to);
  return rc;
}

int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  const int rc = real(from, to);
  if (rc == 0) Stepped(AT_FDCWD, to);
  return rc;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const int rc = real(fromDir, from, toDir, to, flags);
  if (rc == 0) Stepped(toDir, to);
  return rc;
}

int unlink(const char* path) {
  static const auto real = Next<int (*)(const char*)>("unlink");
  const int rc = real(path);
  if (rc == 0) Stepped(AT_FDCWD, path);
  return rc;
}

int unlinkat(int dirFd, const char* path, int flags) {
  static const auto real = Next<int (*)(int, const char*, int)>("unlinkat");
  const int rc = real(dirFd, path, flags);
  if (rc == 0) Stepped(dirFd, path);
  return rc;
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
