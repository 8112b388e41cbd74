#include "ArchiveWriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <thread>

#include "ResultCodes.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Unset or unreadable: no limit.
std::optional<std::chrono::seconds> WaitLimit() {
  const char* text = std::getenv(kArchiveLockWaitVariable);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long seconds = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0) return std::nullopt;
  return std::chrono::seconds(seconds);
}

// A file planted at the lock's name (a link, a pipe) is never followed or waited on.
int OpenLockFile(const std::string& path) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  // Someone else's lock file in a shared folder: reading is enough for flock.
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = open(path.c_str(), O_RDONLY | kFlags);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SameFile(int fd, const std::string& path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

ArchiveIdentity ArchiveIdentity::Of(const std::string& path) {
  ArchiveIdentity id;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  id.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  return id;
}

std::string ArchiveWriteLock::LockPathFor(const std::string& archivePath) {
  // Every name of the archive (through a link, a relative path) shares one lock.
  std::string path = archivePath;
  if (char* real = realpath(archivePath.c_str(), nullptr)) {
    path = real;
    free(real);
  }
  const size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (char* real = realpath(folder.empty() ? "/" : folder.c_str(), nullptr)) {
    folder = real;
    free(real);
  }
  if (folder == "/") folder.clear();
  return folder + "/.~" + name + ".brontal-lock";
}

int ArchiveWriteLock::Acquire(const std::string& archivePath, const KeepWaiting& keepWaiting) {
  Release();
  const std::string lockPath = LockPathFor(archivePath);
  const auto limit = WaitLimit();
  const auto start = std::chrono::steady_clock::now();
  while (fd_ < 0) {
    const int fd = OpenLockFile(lockPath);
    if (fd < 0) return AR_CANNOT_CREATE_OUTPUT;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int result = AR_OK;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK)
        result = AR_CANNOT_CREATE_OUTPUT;
      else if (keepWaiting && !keepWaiting())
        result = AR_APP_CANCELLED;
      else if (limit && std::chrono::steady_clock::now() - start >= *limit)
        result = AR_ARCHIVE_BUSY;
      if (result != AR_OK) {
        close(fd);
        return result;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    // The writer before us removes the file as it lets go: lock the one now there.
    if (SameFile(fd, lockPath))
      fd_ = fd;
    else
      close(fd);
  }
  archivePath_ = archivePath;
  lockPath_ = lockPath;
  identity_ = ArchiveIdentity::Of(archivePath_);
  return AR_OK;
}

bool ArchiveWriteLock::ArchiveUnchanged() const {
  return ArchiveIdentity::Of(archivePath_) == identity_;
}

void ArchiveWriteLock::Release() {
  if (fd_ < 0) return;
  // Removed while still held, so no lock file is left beside the archive; a
  // waiter that then gets this one sees it is gone and takes a new one.
  unlink(lockPath_.c_str());
  close(fd_);
  fd_ = -1;
}

void LimitArchiveLockWait(int seconds) {
  setenv(kArchiveLockWaitVariable, std::to_string(seconds).c_str(), 0);
}
