#include "NewArchiveCopy.h"

#include "CopyMarkFile.h"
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
#include <vector>

namespace {

constexpr std::string_view kMark = ".brontal-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr char kMarkAttribute[] = "user.brontal.copy";

// A name a copy of the suite may have: one of the pattern (beside its archive,
// or the copy of a copy), or a split set's volume moved to its own name before
// the set was complete.
bool MayBeCopy(std::string_view name) {
  // A ZIP append's journal, or one set aside, is never a copy: the next look needs it.
  if (name.find(".brontal-journal") != std::string_view::npos || IsCopyMarkFileName(name)) return false;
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
  if (fsetxattr(fd, kMarkAttribute, leader.data(), leader.size(), 0) == 0 || errno != ENOTSUP) return;
  // The new mark first, then the old ones: never a moment without one.
  int held = -1;
  std::string mark;
  struct stat st;
  if (fstat(fd, &st) != 0 || WriteCopyMarkFile(FolderOf(target), fd, leader, &held, &mark) != 0) return;
  close(held);
  RemoveCopyMarkFiles(FolderOf(target), static_cast<uint64_t>(st.st_ino), mark);
}

// Whether the open copy carries the mark in its own attributes; false where
// the file system keeps none, and its mark is then a file beside it.
bool HasAttributeMark(int fd) { return fgetxattr(fd, kMarkAttribute, nullptr, 0) >= 0; }

// The folder of an open file, from its name as the kernel knows it.
std::string FolderOfOpenFile(int fd) {
  char path[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  if (n <= 0 || path[0] != '/') return {};
  return FolderOf(std::string(path, static_cast<size_t>(n)));
}

// After a discarded copy's name went: its mark files, where it had no attribute mark.
void DropMarkFiles(int fd, const std::string& path) {
  struct stat st;
  if (!HasAttributeMark(fd) && fstat(fd, &st) == 0) RemoveCopyMarkFiles(FolderOf(path), static_cast<uint64_t>(st.st_ino));
}

// Gives a named copy that carries no attribute mark its mark file, unless it has one.
void MarkNamedCopyByFile(int fd, const std::string& path, const std::string& leader) {
  struct stat st;
  if (HasAttributeMark(fd) || fstat(fd, &st) != 0 || HasCopyMarkFile(FolderOf(path), static_cast<uint64_t>(st.st_ino)))
    return;
  int held = -1;
  if (WriteCopyMarkFile(FolderOf(path), fd, leader, &held) == 0) close(held);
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

// Whether the mark's value `leader` says the copy open as `fd` in `dirFd` is
// abandoned: its own lock free (taken here, and kept while `fd` is open), or,
// for a copy with a leader, the leader no longer held (or gone).
bool AbandonedBy(int dirFd, int fd, const std::string& leader) {
  if (leader.empty()) return TakeCopyLock(fd);
  if (leader.find('/') != std::string::npos || leader == "..") return false;
  const int leaderFd = openat(dirFd, leader.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (leaderFd < 0) return errno == ENOENT;
  const bool held = Held(leaderFd);
  close(leaderFd);
  return !held;
}

// Whether the copy `name` of `dirFd`, found as `seen`, is abandoned by every
// mark it carries (`leaders`). Its descriptor stays open in `*fd`, so that its
// lock is still taken when it goes.
bool Abandoned(int dirFd, const char* name, const struct stat& seen, const std::vector<std::string>& leaders,
               int* fd) {
  *fd = openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (*fd < 0) return false;
  struct stat st;
  if (fstat(*fd, &st) != 0 || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev) return false;
  for (const std::string& leader : leaders)
    if (!AbandonedBy(dirFd, *fd, leader)) return false;
  return true;
}

// The value of the attribute mark of `path`; false when there is none.
bool ReadAttributeMark(const std::string& path, std::string* leader) {
  char value[256];
  const ssize_t n = lgetxattr(path.c_str(), kMarkAttribute, value, sizeof value);
  if (n < 0) return false;
  leader->assign(value, static_cast<size_t>(n));
  return true;
}

}  // namespace

std::string NewCopyTemplate(const std::string& archivePath, std::string_view suffix) {
  const size_t slash = archivePath.rfind('/');
  const std::string name = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
  return FolderOf(archivePath) + "/." + name + std::string(kMark) + CopyNameTag() + "-XXXXXX" + std::string(suffix);
}

int MarkCopy(int fd, const std::string& leader) {
  if (leader.empty() && !TakeCopyLock(fd)) return errno;
  // Where the file system keeps no user attributes, a mark file beside the
  // copy takes the attribute's place once the copy has a name.
  if (fsetxattr(fd, kMarkAttribute, leader.data(), leader.size(), 0) != 0 && errno != ENOTSUP) return errno;
  return 0;
}

int LinkUnderFreeName(int fd, std::string* nameTemplate, int suffixLength, const std::string& leader) {
  const size_t end = nameTemplate->size() - static_cast<size_t>(suffixLength);
  if (end < 6 || nameTemplate->compare(end - 6, 6, "XXXXXX") != 0) return EINVAL;
  // Its mark file first, held until the copy has its name.
  int heldMark = -1;
  if (!HasAttributeMark(fd))
    if (const int error = WriteCopyMarkFile(FolderOf(*nameTemplate), fd, leader, &heldMark); error != 0) return error;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      error = errno != 0 ? errno : EIO;
      break;
    }
    std::string candidate = *nameTemplate;
    for (size_t i = 0; i < 6; ++i) candidate[end - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      *nameTemplate = std::move(candidate);
      error = 0;
    } else {
      error = errno;
    }
  }
  if (heldMark >= 0) {
    struct stat st;
    if (error != 0 && fstat(fd, &st) == 0) RemoveCopyMarkFiles(FolderOf(*nameTemplate), static_cast<uint64_t>(st.st_ino));
    close(heldMark);
  }
  return error;
}

int OpenMarkedCopy(std::string* nameTemplate, int suffixLength, const std::string& leader) {
  // Nameless, locked and marked first, then linked under a free name: there is
  // never a moment a kill leaves it named and unmarked.
  const int fd = open(FolderOf(*nameTemplate).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    int error = MarkCopy(fd, leader);
    if (error == 0) error = LinkUnderFreeName(fd, nameTemplate, suffixLength, leader);
    if (error == 0) return fd;
    close(fd);
    errno = error;
    return -1;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  // No nameless files here: a kill between the name and the mark leaves an
  // empty file of the pattern, which the sweep proves the suite's by its
  // emptiness, this host's tag, a process that is gone and a free lock.
  const int named = mkostemps(nameTemplate->data(), suffixLength, O_CLOEXEC);
  if (named < 0) return -1;
  MarkCopy(named, leader);
  MarkNamedCopyByFile(named, *nameTemplate, leader);
  return named;
}

void UnmarkCopy(int fd) {
  struct stat st;
  if (fremovexattr(fd, kMarkAttribute) == 0 || errno != ENOTSUP || fstat(fd, &st) != 0) return;
  if (const std::string folder = FolderOfOpenFile(fd); !folder.empty())
    RemoveCopyMarkFiles(folder, static_cast<uint64_t>(st.st_ino));
}

void UnmarkCopyAt(const std::string& path) {
  struct stat st;
  if (lremovexattr(path.c_str(), kMarkAttribute) == 0 || errno != ENOTSUP || lstat(path.c_str(), &st) != 0) return;
  RemoveCopyMarkFiles(FolderOf(path), static_cast<uint64_t>(st.st_ino));
}

bool IsMarkedCopy(const std::string& path) {
  if (lgetxattr(path.c_str(), kMarkAttribute, nullptr, 0) >= 0) return true;
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && HasCopyMarkFile(FolderOf(path), static_cast<uint64_t>(st.st_ino));
}

void RemoveLeftoverCopies(const std::string& folder) {
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  // One pass over the folder: the names that may be copies, and the mark
  // files (there only where the file system keeps no user attributes).
  std::vector<std::string> candidates;
  std::vector<CopyMarkFile> marks;
  {
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (dir == nullptr && listFd >= 0) close(listFd);
    while (dir != nullptr) {
      const dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
      CopyMarkFile mark;
      if (MayBeCopy(entry->d_name)) candidates.emplace_back(entry->d_name);
      else if (IsCopyMarkFileName(entry->d_name) && ReadCopyMarkFile(dirFd, entry->d_name, &mark))
        marks.push_back(std::move(mark));
    }
    if (dir != nullptr) closedir(dir);
  }
  std::vector<bool> found(marks.size(), false);
  for (const std::string& name : candidates) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    // A user's file is never opened: its marks are looked for first.
    std::vector<std::string> leaders;
    if (std::string leader; ReadAttributeMark(folder + "/" + name, &leader)) leaders.push_back(leader);
    for (size_t i = 0; i < marks.size(); ++i)
      if (marks[i].inode == static_cast<uint64_t>(st.st_ino)) {
        found[i] = true;
        leaders.push_back(marks[i].leader);
      }
    // Left by a kill between a copy's name and its mark.
    if (leaders.empty() && st.st_size == 0 && NamedByGoneProcessOfThisHost(name)) leaders.emplace_back();
    if (leaders.empty()) continue;
    int fd = -1;
    // Removed while its lock is held here: no writer can take it up meanwhile.
    if (Abandoned(dirFd, name.c_str(), st, leaders, &fd)) {
      if (UnlinkHeld(dirFd, name.c_str(), fd))
        for (const CopyMarkFile& mark : marks)
          if (mark.inode == static_cast<uint64_t>(st.st_ino)) unlinkat(dirFd, mark.name.c_str(), 0);
    }
    if (fd >= 0) close(fd);
  }
  // A mark whose copy was published, removed, or never named.
  for (size_t i = 0; i < marks.size(); ++i)
    if (!found[i]) RemoveOrphanCopyMark(dirFd, marks[i], MayBeCopy);
  close(dirFd);
}

void RemoveDiscardedCopyMarks(const std::string& folder) {
  if (!WroteCopyMarkFiles()) return;
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  for (const CopyMarkFile& mark : ReadCopyMarkFiles(dirFd)) RemoveOrphanCopyMark(dirFd, mark, MayBeCopy);
  close(dirFd);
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
  MarkNamedCopyByFile(fd, path_, leader_);
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

void MarkedCopyFile::Discard() {
  if (!path_.empty() && unlink(path_.c_str()) == 0 && fd_ >= 0) DropMarkFiles(fd_, path_);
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
  if (!named_.empty() && unlink(named_.c_str()) == 0 && fd_ >= 0) DropMarkFiles(fd_, named_);
  named_.clear();
  if (fd_ >= 0) CloseDiscardedFile(fd_);
  fd_ = -1;
}
