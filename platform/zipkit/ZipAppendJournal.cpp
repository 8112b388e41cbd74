#include "ZipAppendJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ArchiveWriteLock.h"
#include "ResultCodes.h"

namespace {

// After the saved bytes: what makes the journal this archive's, and complete.
constexpr char kHead[8] = {'B', 'R', 'Z', 'J', 'R', 'N', 'L', '1'};
constexpr char kTail[8] = {'B', 'R', 'Z', 'J', 'E', 'N', 'D', '1'};
constexpr size_t kTrailerSize = 64;
constexpr size_t kBlock = 256 * 1024;

struct Trailer {
  uint64_t from = 0, oldEnd = 0, device = 0, inode = 0, saved = 0;
  uint32_t crc = 0;
};

void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void Encode(const Trailer& t, uint8_t* out) {
  std::memcpy(out, kHead, 8);
  Put64(out + 8, t.from);
  Put64(out + 16, t.oldEnd);
  Put64(out + 24, t.device);
  Put64(out + 32, t.inode);
  Put64(out + 40, t.saved);
  // The data's checksum, then the trailer's own over all before it.
  Put64(out + 48, t.crc);
  const uint64_t own = crc32(0, out, 52);
  Put64(out + 48, t.crc | own << 32);
  std::memcpy(out + 56, kTail, 8);
}

bool Decode(const uint8_t* in, Trailer* t) {
  if (std::memcmp(in, kHead, 8) != 0 || std::memcmp(in + 56, kTail, 8) != 0) return false;
  const uint64_t crcs = Get64(in + 48);
  if (static_cast<uint32_t>(crcs >> 32) != crc32(0, in, 52)) return false;
  t->from = Get64(in + 8);
  t->oldEnd = Get64(in + 16);
  t->device = Get64(in + 24);
  t->inode = Get64(in + 32);
  t->saved = Get64(in + 40);
  t->crc = static_cast<uint32_t>(crcs);
  return t->oldEnd >= t->from && t->saved == t->oldEnd - t->from;
}

int ReadFully(int fd, void* data, size_t size, uint64_t at) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pread(fd, p, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    size -= static_cast<size_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return 0;
}

int WriteFully(int fd, const void* data, size_t size, uint64_t at) {
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    size -= static_cast<size_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return 0;
}

// Copies `size` bytes from `in` at `from` to `out` at `to` (out < 0: only
// read), adding them to `*crc`. 0 or the errno.
int CopyBytes(int in, uint64_t from, int out, uint64_t to, uint64_t size, char* buffer, size_t bufferSize,
              uLong* crc) {
  while (size > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, bufferSize));
    if (const int error = ReadFully(in, buffer, want, from); error != 0) return error;
    if (crc != nullptr) *crc = crc32(*crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(want));
    if (out >= 0)
      if (const int error = WriteFully(out, buffer, want, to); error != 0) return error;
    from += want;
    to += want;
    size -= want;
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A folder that cannot be synced (some file systems refuse) is no failure.
int SyncFolder(int folderFd) {
  if (folderFd < 0 || fsync(folderFd) == 0 || errno == EINVAL) return 0;
  return errno;
}

void RemoveAndSync(const char* path, int folderFd) {
  unlink(path);
  SyncFolder(folderFd);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The rollback itself, with the archive's lock held.
bool RollBack(const std::string& archivePath, const std::string& journalPath) {
  const Fd journal(open(journalPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (journal.get() < 0) return false;
  // Held: its writer (or the keeper restoring for it) still runs.
  if (flock(journal.get(), LOCK_EX | LOCK_NB) != 0) return false;
  const Fd archive(open(archivePath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  struct stat js, as;
  if (archive.get() < 0 || fstat(journal.get(), &js) != 0 || fstat(archive.get(), &as) != 0 ||
      !S_ISREG(js.st_mode) || !S_ISREG(as.st_mode) || (js.st_uid != geteuid() && js.st_uid != as.st_uid))
    return false;
  const Fd folder(open(FolderOf(archivePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto size = static_cast<uint64_t>(js.st_size);
  uint8_t raw[kTrailerSize];
  Trailer t;
  const bool described = size >= kTrailerSize && ReadFully(journal.get(), raw, kTrailerSize, size - kTrailerSize) == 0 &&
                         Decode(raw, &t) && t.saved == size - kTrailerSize;
  const auto buffer = std::make_unique<char[]>(kBlock);
  uLong crc = crc32(0, nullptr, 0);
  const bool complete = described && CopyBytes(journal.get(), 0, -1, 0, t.saved, buffer.get(), kBlock, &crc) == 0 &&
                        static_cast<uint32_t>(crc) == t.crc;
  if (!complete) {
    // Written up to its sync, never past it: the archive was not touched yet.
    RemoveAndSync(journalPath.c_str(), folder.get());
    return false;
  }
  // Another archive's (this one was replaced since): not ours to use.
  if (t.device != static_cast<uint64_t>(as.st_dev) || t.inode != static_cast<uint64_t>(as.st_ino) ||
      static_cast<uint64_t>(as.st_size) < t.from)
    return false;
  int error = CopyBytes(journal.get(), 0, archive.get(), t.from, t.saved, buffer.get(), kBlock, nullptr);
  if (error == 0 && ftruncate(archive.get(), static_cast<off_t>(t.oldEnd)) != 0) error = errno;
  if (error == 0 && fsync(archive.get()) != 0) error = errno;
  if (error != 0) {
    // Kept for the next look.
    std::fprintf(stderr, "'%s': an add that did not finish could not be undone yet: %s\n", archivePath.c_str(),
                 std::strerror(error));
    return false;
  }
  RemoveAndSync(journalPath.c_str(), folder.get());
  std::fprintf(stderr, "'%s': an add that did not finish was undone; the archive is as it was before it.\n",
               archivePath.c_str());
  return true;
}

}  // namespace

std::string ZipAppendJournalPath(const std::string& archivePath) {
  const size_t slash = archivePath.rfind('/');
  const std::string name = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
  return FolderOf(archivePath) + "/." + name + ".brontal-journal";
}

ZipAppendJournal::~ZipAppendJournal() {
  if (fd_ >= 0) close(fd_);
  if (folderFd_ >= 0) close(folderFd_);
}

int ZipAppendJournal::Write(const std::string& archivePath, int archiveFd, uint64_t from, uint64_t oldEnd,
                            char* buffer, size_t bufferSize) {
  path_ = ZipAppendJournalPath(archivePath);
  folderFd_ = open(FolderOf(archivePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) return errno;
  struct stat st;
  if (fstat(archiveFd, &st) != 0) return errno;
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return errno;
  // Another writer's, still running (through another name of the folder): not ours.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd_);
    fd_ = -1;
    return error;
  }
  Trailer t;
  t.from = from;
  t.oldEnd = oldEnd;
  t.device = static_cast<uint64_t>(st.st_dev);
  t.inode = static_cast<uint64_t>(st.st_ino);
  t.saved = oldEnd - from;
  uLong crc = crc32(0, nullptr, 0);
  int error = ftruncate(fd_, 0) != 0 ? errno : 0;
  if (error == 0) error = CopyBytes(archiveFd, from, fd_, 0, t.saved, buffer, bufferSize, &crc);
  t.crc = static_cast<uint32_t>(crc);
  uint8_t raw[kTrailerSize];
  Encode(t, raw);
  if (error == 0) error = WriteFully(fd_, raw, kTrailerSize, t.saved);
  if (error == 0 && fsync(fd_) != 0) error = errno;
  if (error == 0) error = SyncFolder(folderFd_);
  if (error != 0) Remove();
  return error;
}

void ZipAppendJournal::Remove() const {
  if (fd_ >= 0) RemoveAndSync(path_.c_str(), folderFd_);
}

bool RollBackAbandonedZipAppend(const std::string& archivePath, bool lockHeld) {
  const std::string journal = ZipAppendJournalPath(archivePath);
  if (access(journal.c_str(), F_OK) != 0) return false;
  if (lockHeld) return RollBack(archivePath, journal);
  // Taken at once or not at all: a writer holding it rolls back itself.
  ArchiveWriteLock lock;
  if (lock.Acquire(archivePath, [] { return false; }) != AR_OK) return false;
  return RollBack(archivePath, journal);
}
