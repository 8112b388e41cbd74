#include "ArchiveWriteLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "ArchivePathKind.h"
#include "NewArchiveCopy.h"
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

std::string LockFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What a writer locks: the archive when there is one, else its folder. -1 with
// errno set when neither opens; `onArchive` says which one failed.
int OpenLockTarget(const std::string& path, bool* onArchive) {
  *onArchive = true;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT && errno != ENOTDIR) return -1;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  // Something that is no archive (a folder, a pipe) is refused by Acquire.
  if (fd >= 0) close(fd);
  *onArchive = false;
  return open(LockFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The writer before us may have renamed a new archive into place (or made the
// first one) while we waited: then the lock we got is no longer the right one.
bool StillTheLockOf(int fd, bool onArchive, const std::string& path) {
  struct stat held, named;
  if (stat(path.c_str(), &named) != 0) return !onArchive && errno == ENOENT;
  return onArchive && fstat(fd, &held) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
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

int ArchiveWriteLock::Acquire(const std::string& archivePath, const KeepWaiting& keepWaiting) {
  Release();
  archivePath_ = archivePath;
  if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
  const auto limit = WaitLimit();
  const auto start = std::chrono::steady_clock::now();
  // Before every retry: Stop and the limit are asked, then a pause, so no
  // path (a lock held, or a lock that turned out not to be the archive's) spins.
  const auto pause = [&]() -> int {
    if (keepWaiting && !keepWaiting()) return AR_APP_CANCELLED;
    if (limit && std::chrono::steady_clock::now() - start >= *limit) return AR_ARCHIVE_BUSY;
    std::this_thread::sleep_for(kPollInterval);
    return AR_OK;
  };
  while (fd_ < 0) {
    bool onArchive = true;
    const int fd = OpenLockTarget(archivePath, &onArchive);
    if (fd < 0) {
      if (!onArchive && (errno == ENOENT || errno == ENOTDIR)) break;
      return onArchive ? AR_CANNOT_OPEN_ARCHIVE : AR_CANNOT_CREATE_OUTPUT;
    }
    bool locked = true;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      // A file system without locks (NFS for a file opened to read): the check
      // before the rename still keeps another writer's change.
      if (errno != EWOULDBLOCK) {
        locked = false;
        break;
      }
      if (const int rc = pause(); rc != AR_OK) {
        close(fd);
        return rc;
      }
    }
    if (!locked) {
      close(fd);
      break;
    }
    if (StillTheLockOf(fd, onArchive, archivePath)) {
      fd_ = fd;
      break;
    }
    close(fd);
    // What the path names changed meanwhile: it may be no archive any more.
    if (const int refused = RefuseNonFileArchivePath(archivePath); refused != AR_OK) return refused;
    if (const int rc = pause(); rc != AR_OK) return rc;
  }
  identity_ = ArchiveIdentity::Of(archivePath_);
  // The new copy would replace a file this user may not write: the folder's
  // rights allow the rename, but the archive's own say no, as zip and tar take them.
  if (identity_.exists && faccessat(AT_FDCWD, archivePath_.c_str(), W_OK, AT_EACCESS) != 0 &&
      errno == EACCES) {
    Release();
    return AR_PERMISSION_DENIED;
  }
  // The copies a killed writer left beside its archive go now, with the lock held.
  const size_t slash = archivePath_.rfind('/');
  RemoveLeftoverCopies(slash == std::string::npos ? "." : archivePath_.substr(0, std::max<size_t>(slash, 1)));
  return AR_OK;
}

bool ArchiveWriteLock::ArchiveUnchanged() const {
  return ArchiveIdentity::Of(archivePath_) == identity_;
}

void ArchiveWriteLock::Release() {
  // A copy the writer discarded on a file system without user attributes
  // leaves its mark file: it goes with the change, not at the next one.
  if (!archivePath_.empty()) RemoveDiscardedCopyMarks(LockFolderOf(archivePath_));
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void LimitArchiveLockWait(int seconds) {
  setenv(kArchiveLockWaitVariable, std::to_string(seconds).c_str(), 0);
}
