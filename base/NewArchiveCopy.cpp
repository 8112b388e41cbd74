#include "NewArchiveCopy.h"

#include "DiscardedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr std::string_view kMark = ".brontal-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// This host's name, letters and digits only: it separates nothing in the pattern.
const std::string& HostTag() {
  static const std::string tag = [] {
    char name[HOST_NAME_MAX + 1] = {};
    std::string out;
    if (gethostname(name, sizeof name - 1) == 0)
      for (const char* c = name; *c != '\0' && out.size() < 32; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) out += *c;
    return out.empty() ? std::string("host") : out;
  }();
  return tag;
}

constexpr char kMarkAttribute[] = "user.brontal.copy";

// A name a copy of the suite may have: one of the pattern (beside its archive,
// or the copy of a copy), or a split set's volume moved to its own name before
// the set was complete.
bool MayBeCopy(std::string_view name) {
  // A ZIP append's journal, or one set aside, is never a copy: the next look needs it.
  if (name.find(".brontal-journal") != std::string_view::npos) return false;
  if (name.size() > 1 && name[0] == '.' && name.find(kMark) != std::string_view::npos) return true;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot < 4 || (name[dot + 1] | 0x20) != 'z') return false;
  for (const char c : name.substr(dot + 2))
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The archive a copy's name belongs to: "NAME" of ".NAME.brontal-...".
std::string ArchiveOfCopyName(std::string_view name) {
  const size_t mark = name.find(kMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) return {};
  return std::string(name.substr(1, mark - 1));
}

// Once a copy has its final name: that of an archive, it is the suite's copy
// no longer; that of another copy (a new archive written beside the one it is
// to replace), it stays marked, following the archive it will replace, whose
// lock its writer holds until then.
void MarkPublished(int fd, const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string leader = MayBeCopy(name) ? ArchiveOfCopyName(name) : std::string();
  if (leader.empty()) {
    UnmarkCopy(fd);
    return;
  }
  fsetxattr(fd, kMarkAttribute, leader.data(), leader.size(), 0);
}

// Takes the lock a writer holds on its copy; false when another holds it.
bool TakeCopyLock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The mark's value: the leader's name, or empty; false when unmarked.
bool ReadMark(int fd, std::string* leader) {
  char value[256];
  const ssize_t n = fgetxattr(fd, kMarkAttribute, value, sizeof value);
  if (n < 0) return false;
  leader->assign(value, static_cast<size_t>(n));
  return true;
}

// Whether some process holds `fd`'s file: a copy's lock, or the archive lock
// (an flock) on a leader that is an archive or its folder.
bool Held(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  flock(fd, LOCK_UN);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether the marked copy `name` of `dirFd` is abandoned: its own lock free,
// or, for a copy with a leader, the leader no longer held (or gone). Its
// descriptor stays open in `*fd`, so that its lock is still taken when it goes.
bool Abandoned(int dirFd, const char* name, int* fd) {
  *fd = openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (*fd < 0) return false;
  struct stat st;
  std::string leader;
  if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || !ReadMark(*fd, &leader))
    return false;
  if (leader.empty()) return TakeCopyLock(*fd);
  if (leader.find('/') != std::string::npos || leader == "..") return false;
  const int leaderFd = openat(dirFd, leader.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (leaderFd < 0) return errno == ENOENT;
  const bool held = Held(leaderFd);
  close(leaderFd);
  return !held;
}

}  // namespace

std::string NewCopyTemplate(const std::string& archivePath, std::string_view suffix) {
  const size_t slash = archivePath.rfind('/');
  const std::string name = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
  return FolderOf(archivePath) + "/." + name + std::string(kMark) + HostTag() + "-" +
         std::to_string(getpid()) + "-XXXXXX" + std::string(suffix);
}

int MarkCopy(int fd, const std::string& leader) {
  if (leader.empty() && !TakeCopyLock(fd)) return errno;
  // Unmarked where the file system keeps no user attributes: then never swept.
  if (fsetxattr(fd, kMarkAttribute, leader.data(), leader.size(), 0) != 0 && errno != ENOTSUP) return errno;
  return 0;
}

int LinkUnderFreeName(int fd, std::string* nameTemplate, int suffixLength) {
  const size_t end = nameTemplate->size() - static_cast<size_t>(suffixLength);
  if (end < 6 || nameTemplate->compare(end - 6, 6, "XXXXXX") != 0) return EINVAL;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return errno != 0 ? errno : EIO;
    std::string candidate = *nameTemplate;
    for (size_t i = 0; i < 6; ++i) candidate[end - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      *nameTemplate = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int OpenMarkedCopy(std::string* nameTemplate, int suffixLength, const std::string& leader) {
  // Nameless, locked and marked first, then linked under a free name: there is
  // never a moment a kill leaves it named and unmarked.
  const int fd = open(FolderOf(*nameTemplate).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    int error = MarkCopy(fd, leader);
    if (error == 0) error = LinkUnderFreeName(fd, nameTemplate, suffixLength);
    if (error == 0) return fd;
    close(fd);
    errno = error;
    return -1;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  // No nameless files here: a kill between the name and the mark leaves an
  // empty file, which is never taken for a copy (it is unmarked) and is the
  // one thing this road may leave.
  const int named = mkostemps(nameTemplate->data(), suffixLength, O_CLOEXEC);
  if (named < 0) return -1;
  MarkCopy(named, leader);
  return named;
}

void UnmarkCopy(int fd) { fremovexattr(fd, kMarkAttribute); }

void UnmarkCopyAt(const std::string& path) { lremovexattr(path.c_str(), kMarkAttribute); }

bool IsMarkedCopy(const std::string& path) { return lgetxattr(path.c_str(), kMarkAttribute, nullptr, 0) >= 0; }

void RemoveLeftoverCopies(const std::string& folder) {
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    // A user's file is never opened: the mark is looked for first.
    if (!MayBeCopy(entry->d_name) || !IsMarkedCopy(folder + "/" + entry->d_name)) continue;
    int fd = -1;
    // Removed while its lock is held here: no writer can take it up meanwhile.
    if (Abandoned(dirFd, entry->d_name, &fd)) {
      struct stat held, named;
      if (fstat(fd, &held) == 0 && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        unlinkat(dirFd, entry->d_name, 0);
    }
    if (fd >= 0) close(fd);
  }
  closedir(dir);
}

int MarkedCopyFile::Create(std::string nameTemplate, int suffixLength, const std::string& leader) {
  Discard();
  fd_ = OpenMarkedCopy(&nameTemplate, suffixLength, leader);
  if (fd_ < 0) return errno;
  path_ = std::move(nameTemplate);
  leader_ = leader;
  return 0;
}

int MarkedCopyFile::Publish(const std::string& target) {
  if (fd_ < 0) return EBADF;
  if (rename(path_.c_str(), target.c_str()) != 0) return errno;
  MarkPublished(fd_, target);
  close(fd_);
  fd_ = -1;
  path_.clear();
  return 0;
}

void MarkedCopyFile::TakeOverNewFile() {
  struct stat held, named;
  if (path_.empty() || stat(path_.c_str(), &named) != 0) return;
  if (fd_ >= 0 && fstat(fd_, &held) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev) return;
  const int fd = open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  MarkCopy(fd, leader_);
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

void MarkedCopyFile::Discard() {
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
  if (fd_ >= 0) CloseDiscardedFile(fd_);
  fd_ = -1;
}

int NewArchiveCopy::Open(const std::string& archivePath) {
  Discard();
  const std::string folder = FolderOf(archivePath);
  fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    MarkCopy(fd_);  // marked before it has a name, for the moment it has one
    return 0;
  }
  std::string name = NewCopyTemplate(archivePath);
  fd_ = OpenMarkedCopy(&name);
  if (fd_ < 0) return errno;
  named_ = std::move(name);
  return 0;
}

int NewArchiveCopy::Publish(const std::string& archivePath) {
  if (fd_ < 0) return EBADF;
  int error = 0;
  if (named_.empty()) {
    // Linked under a free name of the pattern first: a kill before the rename
    // leaves a marked copy the next change in this folder removes.
    std::string name = NewCopyTemplate(archivePath);
    error = LinkUnderFreeName(fd_, &name, 0);
    if (error == 0) named_ = std::move(name);
  }
  // Renamed while still locked and marked: never a moment a sweep could take it.
  if (error == 0 && rename(named_.c_str(), archivePath.c_str()) != 0) error = errno;
  if (error == 0) {
    named_.clear();
    MarkPublished(fd_, archivePath);
  }
  if (close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  Discard();
  return error;
}

void NewArchiveCopy::Discard() {
  // The name goes at once, the file when it is closed (off the caller's thread when big).
  if (!named_.empty()) unlink(named_.c_str());
  named_.clear();
  if (fd_ >= 0) CloseDiscardedFile(fd_);
  fd_ = -1;
}
