// Preloaded into a program under test or a benchmark: files below the folder
// named by BRONTAL_SLOW_DISK sit on a disk that takes BRONTAL_SLOW_DISK_MBPS
// megabytes a second (default 5), as a slow USB stick or a busy network share
// does, where no such disk can be made (a user without the right to mount).
//
// The disk is modelled as the kernel's cache in front of it:
// - writes go to a cache of BRONTAL_SLOW_DISK_CACHE_MB (default 256) that the
//   disk drains at its pace; a write that finds the cache full waits for room;
// - fsync, fdatasync and a waiting sync_file_range wait for the whole cache;
// - the last close or unlink of a file frees it, which waits for what the disk
//   has already taken up of it (its queue, BRONTAL_SLOW_DISK_QUEUE_MB, default
//   32); the rest of its cached bytes are dropped.
// BRONTAL_SLOW_DISK_RMDIR_MS, when set, makes every folder removal (anywhere)
// take that many milliseconds, as on a disk busy with other writers: a clean-up
// of many folders then lasts long enough to be stopped midway.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Setting(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const double value = std::strtod(text, nullptr);
  return value > 0 ? value : fallback;
}

const char* Folder() {
  const char* folder = std::getenv("BRONTAL_SLOW_DISK");
  return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

bool Below(const char* path) {
  const char* folder = Folder();
  if (folder == nullptr || path == nullptr) return false;
  const size_t n = std::strlen(folder);
  return std::strncmp(path, folder, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

bool OnSlowDisk(int fd) {
  if (fd < 0 || Folder() == nullptr) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return Below(path);
}

// The bytes in the cache not yet on the disk, drained at the disk's pace.
class Disk {
 public:
  // Takes `bytes` into the cache; returns how long the writer waits for room.
  double Take(double bytes) {
    std::lock_guard lock(mutex_);
    Drain();
    dirty_ += bytes;
    const double cache = Setting("BRONTAL_SLOW_DISK_CACHE_MB", 256) * 1e6;
    return dirty_ > cache ? (dirty_ - cache) / Rate() : 0;
  }
  // How long a sync waits: everything cached reaches the disk.
  double Sync() {
    std::lock_guard lock(mutex_);
    Drain();
    return dirty_ / Rate();
  }
  // A file of `size` bytes is freed: what the disk took up of it is waited for,
  // the rest is dropped from the cache.
  double Free(double size) {
    std::lock_guard lock(mutex_);
    Drain();
    const double queue = std::min({dirty_, size, Setting("BRONTAL_SLOW_DISK_QUEUE_MB", 32) * 1e6});
    dirty_ -= std::min(dirty_, size);
    return queue / Rate();
  }

 private:
  static double Rate() { return Setting("BRONTAL_SLOW_DISK_MBPS", 5) * 1e6; }
  void Drain() {
    const Clock::time_point now = Clock::now();
    if (last_ != Clock::time_point{})
      dirty_ = std::max(0.0, dirty_ - Rate() * std::chrono::duration<double>(now - last_).count());
    last_ = now;
  }
  std::mutex mutex_;
  double dirty_ = 0;
  Clock::time_point last_{};
};

Disk& TheDisk() {
  static Disk disk;
  return disk;
}

void Wait(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

ssize_t Written(int fd, ssize_t n) {
  if (n > 0 && OnSlowDisk(fd)) Wait(TheDisk().Take(static_cast<double>(n)));
  return n;
}

// The file behind `fd` is freed by this close when no name and no other
// descriptor keeps it (descriptors shared by dup or fork are not seen).
bool LastOfFile(int fd, struct stat* st) {
  return OnSlowDisk(fd) && ::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && st->st_nlink == 0;
}

// Whether a descriptor of this process holds the file `st` names.
bool HeldOpen(const struct stat& st) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return false;
  bool held = false;
  while (const dirent* entry = ::readdir(fds)) {
    struct stat open {};
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != ::dirfd(fds) && ::fstat(fd, &open) == 0 &&
        open.st_dev == st.st_dev && open.st_ino == st.st_ino)
      held = true;
  }
  ::closedir(fds);
  return held;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return Written(fd, real(fd, data, size));
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return Written(fd, real(fd, data, size, at));
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return Written(fd, real(fd, data, size, at));
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  static const auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  return Written(fd, real(fd, parts, count));
}

ssize_t copy_file_range(int in, off64_t* inAt, int out, off64_t* outAt, size_t size, unsigned flags) {
  static const auto real =
      Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
  return Written(out, real(in, inAt, out, outAt, size, flags));
}

ssize_t sendfile(int out, int in, off_t* inAt, size_t size) {
  static const auto real = Next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
  return Written(out, real(out, in, inAt, size));
}

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  if (OnSlowDisk(fd)) Wait(TheDisk().Sync());
  return real(fd);
}

int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  if (OnSlowDisk(fd)) Wait(TheDisk().Sync());
  return real(fd);
}

int sync_file_range(int fd, off64_t at, off64_t size, unsigned flags) {
  static const auto real = Next<int (*)(int, off64_t, off64_t, unsigned)>("sync_file_range");
  if ((flags & (SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER)) != 0 && OnSlowDisk(fd))
    Wait(TheDisk().Sync());
  return real(fd, at, size, flags);
}

int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  struct stat st {};
  if (LastOfFile(fd, &st)) Wait(TheDisk().Free(static_cast<double>(st.st_size)));
  return real(fd);
}

int unlink(const char* path) {
  static const auto real = Next<int (*)(const char*)>("unlink");
  struct stat st {};
  // A name that is the file's last frees it, unless a descriptor still holds it.
  const bool frees = Below(path) && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                     !HeldOpen(st);
  const int rc = real(path);
  if (rc == 0 && frees) Wait(TheDisk().Free(static_cast<double>(st.st_size)));
  return rc;
}

int unlinkat(int dirfd, const char* path, int flags) {
  static const auto real = Next<int (*)(int, const char*, int)>("unlinkat");
  static const double rmdirSeconds = Setting("BRONTAL_SLOW_DISK_RMDIR_MS", 0) / 1000;
  if ((flags & AT_REMOVEDIR) != 0 && rmdirSeconds > 0) Wait(rmdirSeconds);
  return real(dirfd, path, flags);
}

}  // extern "C"
