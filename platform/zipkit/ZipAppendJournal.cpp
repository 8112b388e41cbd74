#include "ZipAppendJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ArchiveWriteLock.h"
#include "NewArchiveCopy.h"
#include "ResultCodes.h"
#include "WholeBytes.h"

namespace {

// After the saved bytes and the pieces' checksums: what makes the journal
// this archive's, and complete.
constexpr char kHead[8] = {'B', 'R', 'Z', 'J', 'R', 'N', 'L', '2'};
constexpr char kTail[8] = {'B', 'R', 'Z', 'J', 'E', 'N', 'D', '2'};
constexpr size_t kTrailerSize = 128;
constexpr size_t kOwnCrcAt = 112;
constexpr size_t kBlock = 256 * 1024;
// The unit a disk writes whole: an append writes whole pieces only (but for
// its first and last), so a kill or a power loss leaves each piece old or new.
constexpr uint64_t kPiece = 512;
// How much of the old data before the change the journal knows by checksum.
constexpr uint64_t kHeadSample = 64 * 1024;

struct Trailer {
  uint64_t from = 0, oldEnd = 0, newEnd = 0, device = 0, inode = 0, saved = 0, pieces = 0, headSize = 0;
  uint32_t savedCrc = 0, piecesCrc = 0, headCrc = 0, lastCrc = 0, writtenCrc = 0;
  int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;  // the old archive's time, put back with it
};

uint64_t PieceCount(uint64_t from, uint64_t newEnd) {
  if (newEnd <= from) return 0;
  const uint64_t base = from - from % kPiece;
  return (newEnd - base + kPiece - 1) / kPiece;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

uint32_t Crc(uint32_t crc, const void* data, size_t size) {
  return static_cast<uint32_t>(crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

void Encode(const Trailer& t, uint8_t* out) {
  std::memset(out, 0, kTrailerSize);
  std::memcpy(out, kHead, 8);
  const uint64_t values[] = {t.from, t.oldEnd, t.newEnd, t.device, t.inode, t.saved, t.pieces, t.headSize};
  for (size_t i = 0; i < 8; ++i) Put64(out + 8 + 8 * i, values[i]);
  const uint32_t crcs[] = {t.savedCrc, t.piecesCrc, t.headCrc, t.lastCrc, t.writtenCrc};
  for (size_t i = 0; i < 5; ++i) Put32(out + 72 + 4 * i, crcs[i]);
  Put64(out + 96, static_cast<uint64_t>(t.modifiedSeconds));
  Put64(out + 104, static_cast<uint64_t>(t.modifiedNanoseconds));
  Put32(out + kOwnCrcAt, Crc(0, out, kOwnCrcAt));
  std::memcpy(out + kTrailerSize - 8, kTail, 8);
}

bool DecodeTrailer(const uint8_t* in, Trailer* t) {
  if (std::memcmp(in, kHead, 8) != 0 || std::memcmp(in + kTrailerSize - 8, kTail, 8) != 0 ||
      Get32(in + kOwnCrcAt) != Crc(0, in, kOwnCrcAt))
    return false;
  uint64_t* values[] = {&t->from, &t->oldEnd, &t->newEnd, &t->device, &t->inode, &t->saved, &t->pieces, &t->headSize};
  for (size_t i = 0; i < 8; ++i) *values[i] = Get64(in + 8 + 8 * i);
  uint32_t* crcs[] = {&t->savedCrc, &t->piecesCrc, &t->headCrc, &t->lastCrc, &t->writtenCrc};
  for (size_t i = 0; i < 5; ++i) *crcs[i] = Get32(in + 72 + 4 * i);
  t->modifiedSeconds = static_cast<int64_t>(Get64(in + 96));
  t->modifiedNanoseconds = static_cast<int64_t>(Get64(in + 104));
  return t->oldEnd >= t->from && t->saved == t->oldEnd - t->from && t->newEnd >= t->from &&
         t->pieces == PieceCount(t->from, t->newEnd) && t->headSize == std::min(t->from, kHeadSample);
}

int JournalReadFully(int fd, void* data, size_t size, uint64_t at) { return whole_bytes::ReadExactlyAt(fd, data, size, at); }

int WriteFully(int fd, const void* data, size_t size, uint64_t at) {
  return whole_bytes::WriteAt(fd, data, size, at) ? 0 : errno;
}

// Copies `size` bytes from `in` at `from` to `out` at `to` (out < 0: only
// read), adding them to `*crc`. 0 or the errno.
int CopyBytes(int in, uint64_t from, int out, uint64_t to, uint64_t size, char* buffer, size_t bufferSize,
              uint32_t* crc) {
  return whole_bytes::CopyRange(
      from, size, std::span(reinterpret_cast<uint8_t*>(buffer), bufferSize),
      [in](uint64_t at, uint8_t* data, size_t n) { return JournalReadFully(in, data, n, at); },
      [out, &to](const uint8_t* data, size_t n) {
        const int error = out >= 0 ? WriteFully(out, data, n, to) : 0;
        to += n;
        return error;
      },
      whole_bytes::CopyWatch{.crc32 = crc});
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder that cannot be synced (some file systems refuse) is no failure.
int SyncFolder(int folderFd) {
  if (folderFd < 0 || fsync(folderFd) == 0 || errno == EINVAL) return 0;
  return errno;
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

std::function<void(const std::string&)>& NoteSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

void Say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  if (NoteSink()) NoteSink()(line);
}

// Checksums of the old data's first and last kHeadSample bytes before `from`.
int HeadCrcs(int fd, uint64_t from, char* buffer, size_t bufferSize, uint32_t* head, uint32_t* last) {
  const uint64_t size = std::min(from, kHeadSample);
  *head = Crc(0, nullptr, 0);
  *last = *head;
  if (const int error = CopyBytes(fd, 0, -1, 0, size, buffer, bufferSize, head); error != 0) return error;
  return CopyBytes(fd, from - size, -1, 0, size, buffer, bufferSize, last);
}

// Gathers what the append writes into the checksums of its pieces, written to
// the journal after the saved bytes as they fill up.
class PieceSums {
 public:
  PieceSums(int journalFd, uint64_t journalAt, uint64_t from)
      : fd_(journalFd), at_(journalAt), position_(from), crc_(Crc(0, nullptr, 0)), whole_(crc_) {}

  int Add(const uint8_t* data, size_t size) {
    whole_ = Crc(whole_, data, size);
    while (size > 0) {
      const uint64_t room = kPiece - position_ % kPiece;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(room, size));
      crc_ = Crc(crc_, data, take);
      filled_ = true;
      position_ += take;
      data += take;
      size -= take;
      if (position_ % kPiece == 0)
        if (const int error = EndPiece(); error != 0) return error;
    }
    return 0;
  }

  // 0 or the errno; the pieces' count and their own checksum.
  int Finish(uint64_t* pieces, uint32_t* piecesCrc) {
    if (filled_)
      if (const int error = EndPiece(); error != 0) return error;
    if (const int error = Flush(); error != 0) return error;
    *pieces = count_;
    *piecesCrc = own_;
    return 0;
  }
  uint32_t whole() const { return whole_; }

 private:
  int EndPiece() {
    Put32(out_ + used_, crc_);
    used_ += 4;
    ++count_;
    crc_ = Crc(0, nullptr, 0);
    filled_ = false;
    return used_ == sizeof out_ ? Flush() : 0;
  }
  int Flush() {
    own_ = Crc(own_, out_, used_);
    const int error = WriteFully(fd_, out_, used_, at_);
    at_ += used_;
    used_ = 0;
    return error;
  }

  int fd_;
  uint64_t at_;
  uint64_t position_;
  uint32_t crc_;
  uint32_t whole_;
  uint32_t own_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
  bool filled_ = false;
  uint64_t count_ = 0;
  uint8_t out_[4096];
  size_t used_ = 0;
};

// A test stands for a disk that came back as another device.
uint64_t StoredDevice(dev_t device) {
  if (const char* seam = getenv("BRONTAL_TEST_JOURNAL_DEVICE")) return strtoull(seam, nullptr, 10);
  return static_cast<uint64_t>(device);
}

enum class Match { kUntouched, kHalfWritten, kOther };

// Whether the archive is the old one's data followed, piece by piece, by what
// the append wrote or the old bytes it wrote over (or zeros a power loss left
// where the file had grown); kUntouched when it is the old archive exactly.
Match Compare(int archive, int journal, const Trailer& t, uint64_t length) {
  if (length < t.from || length > std::max(t.oldEnd, t.newEnd)) return Match::kOther;
  const auto buffer = std::make_unique<char[]>(kBlock);
  uint32_t head = 0, last = 0;
  if (HeadCrcs(archive, t.from, buffer.get(), kBlock, &head, &last) != 0 || head != t.headCrc ||
      last != t.lastCrc)
    return Match::kOther;
  const auto saved = std::make_unique<char[]>(kBlock);
  const auto sums = std::make_unique<uint8_t[]>(kBlock / kPiece * 4);
  bool untouched = length == t.oldEnd;
  const uint64_t base = t.from - t.from % kPiece;
  // Blocks of whole pieces, so that a piece is never split between two.
  for (uint64_t start = t.from; start < length;) {
    const uint64_t end = std::min(length, (start - start % kPiece) + kBlock);
    const size_t size = static_cast<size_t>(end - start);
    const uint64_t firstPiece = (start - base) / kPiece;
    const uint64_t lastPiece = (end - 1 - base) / kPiece;
    if (JournalReadFully(archive, buffer.get(), size, start) != 0) return Match::kOther;
    const uint64_t oldBytes = start < t.oldEnd ? std::min(end, t.oldEnd) - start : 0;
    if (oldBytes > 0 && JournalReadFully(journal, saved.get(), static_cast<size_t>(oldBytes), start - t.from) != 0)
      return Match::kOther;
    const uint64_t sumCount = std::min(lastPiece + 1, t.pieces) - std::min(firstPiece, t.pieces);
    if (sumCount > 0 &&
        JournalReadFully(journal, sums.get(), static_cast<size_t>(sumCount * 4), t.saved + firstPiece * 4) != 0)
      return Match::kOther;
    for (uint64_t piece = firstPiece; piece <= lastPiece; ++piece) {
      const uint64_t s = std::max(t.from, base + piece * kPiece);
      const uint64_t pieceEnd = base + (piece + 1) * kPiece;
      const uint64_t e = std::min(end, pieceEnd);
      const char* bytes = buffer.get() + (s - start);
      const size_t n = static_cast<size_t>(e - s);
      // As the append wrote it: a whole piece of it, or its last.
      const bool written = piece < t.pieces && e == std::min(pieceEnd, t.newEnd) &&
                           Crc(0, bytes, n) == Get32(sums.get() + 4 * (piece - firstPiece));
      // As it was: the old bytes, then zeros past the old end.
      const uint64_t oldPart = s < t.oldEnd ? std::min(e, t.oldEnd) - s : 0;
      bool old = std::memcmp(bytes, saved.get() + (s - start), static_cast<size_t>(oldPart)) == 0;
      bool zeros = true;
      for (size_t i = static_cast<size_t>(oldPart); i < n && old; ++i) old = bytes[i] == 0;
      for (size_t i = 0; i < n && zeros && !old && !written; ++i) zeros = bytes[i] == 0;
      if (!written && !old && !zeros) return Match::kOther;
      if (!old || oldPart != n) untouched = false;
    }
    start = end;
  }
  return untouched ? Match::kUntouched : Match::kHalfWritten;
}

// The saved bytes go back first, into room the file already has; only then is
// it cut, so a full disk cannot stop the restore half way.
int PutBack(int archive, int journal, const Trailer& t) {
  const auto buffer = std::make_unique<char[]>(kBlock);
  if (const int error = CopyBytes(journal, 0, archive, t.from, t.saved, buffer.get(), kBlock, nullptr); error != 0)
    return error;
  if (ftruncate(archive, static_cast<off_t>(t.oldEnd)) != 0) return errno;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {t.modifiedSeconds, t.modifiedNanoseconds}};
  futimens(archive, times);
  return fsync(archive) != 0 ? errno : 0;
}

// Moves a journal that does not fit the archive to a name that says so,
// never over another file; the name it got, or empty.
std::string SetAside(const std::string& journalPath, int folderFd) {
  for (int n = 1; n < 100; ++n) {
    const std::string name = journalPath + "-unmatched" + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (renameat2(AT_FDCWD, journalPath.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      if (folderFd >= 0) fsync(folderFd);
      return name;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// The look itself; `writable` when the archive's lock was taken.
ZipJournalLook Look(const std::string& archivePath, const std::string& journalPath, bool writable) {
  const std::string shown = "'" + archivePath + "'";
  const std::string pending = "'" + archivePath +
                              "' is half-changed: an add to it did not finish; it will be undone at the next "
                              "look with write access to the archive and its folder.";
  // O_NONBLOCK: a pipe at the name is not waited on.
  const Fd journal(open(journalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat js;
  if (journal.get() < 0) {
    if (errno == EACCES) Say(pending);
    return errno == EACCES ? ZipJournalLook::kPending : ZipJournalLook::kNone;
  }
  if (fstat(journal.get(), &js) != 0 || !S_ISREG(js.st_mode)) return ZipJournalLook::kNone;
  // Held: its writer (or the keeper restoring for it) still runs.
  if (flock(journal.get(), LOCK_SH | LOCK_NB) != 0) return ZipJournalLook::kNone;
  const auto size = static_cast<uint64_t>(js.st_size);
  uint8_t raw[kTrailerSize];
  Trailer t;
  if (size < kTrailerSize || JournalReadFully(journal.get(), raw, kTrailerSize, size - kTrailerSize) != 0 ||
      !DecodeTrailer(raw, &t) || size != t.saved + 4 * t.pieces + kTrailerSize)
    return ZipJournalLook::kNone;  // not the suite's: left as it is
  {
    const auto buffer = std::make_unique<char[]>(kBlock);
    uint32_t savedCrc = Crc(0, nullptr, 0), piecesCrc = savedCrc;
    if (CopyBytes(journal.get(), 0, -1, 0, t.saved, buffer.get(), kBlock, &savedCrc) != 0 ||
        CopyBytes(journal.get(), t.saved, -1, 0, 4 * t.pieces, buffer.get(), kBlock, &piecesCrc) != 0 ||
        savedCrc != t.savedCrc || piecesCrc != t.piecesCrc)
      return ZipJournalLook::kNone;
  }
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int archiveFd = open(archivePath.c_str(), (writable ? O_RDWR : O_RDONLY) | flags);
  if (archiveFd < 0 && writable && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    writable = false;
    archiveFd = open(archivePath.c_str(), O_RDONLY | flags);
  }
  const Fd archive(archiveFd);
  struct stat as;
  if (archive.get() < 0 || fstat(archive.get(), &as) != 0 || !S_ISREG(as.st_mode)) return ZipJournalLook::kNone;
  // Another user's journal is not used on their archive: only the owner's.
  if (js.st_uid != geteuid() && js.st_uid != as.st_uid) return ZipJournalLook::kNone;
  const Fd folder(open(FolderOf(archivePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const bool folderWritable = folder.get() >= 0 && faccessat(folder.get(), ".", W_OK, AT_EACCESS) == 0;
  const Match match = Compare(archive.get(), journal.get(), t, static_cast<uint64_t>(as.st_size));
  if (match == Match::kOther) {
    const std::string aside = writable && folderWritable ? SetAside(journalPath, folder.get()) : std::string();
    Say(shown + ": the journal of an add that did not finish does not fit the archive as it is now (it was "
                "replaced or changed since); the archive was left as it is" +
        (aside.empty() ? std::string(".") : ", the journal set aside as '" + NameOf(aside) + "'."));
    return ZipJournalLook::kSetAside;
  }
  if (!writable || !folderWritable) {
    if (match == Match::kUntouched) return ZipJournalLook::kNone;
    Say(pending);
    return ZipJournalLook::kPending;
  }
  if (match == Match::kHalfWritten)
    if (const int error = PutBack(archive.get(), journal.get(), t); error != 0) {
      // Kept for the next look.
      Say(shown + ": an add that did not finish could not be undone yet: " + std::strerror(error));
      return ZipJournalLook::kPending;
    }
  unlink(journalPath.c_str());
  SyncFolder(folder.get());
  // Untouched too: the add the user asked for did not go in.
  Say(shown + ": an add that did not finish was undone; the archive is as it was before it.");
  return ZipJournalLook::kRolledBack;
}

// A nameless journal where the file system allows; else one named as a
// marked copy, which the sweep of a later change removes if this process dies
// before it is linked.
int OpenNewJournal(const std::string& archivePath, std::string* named) {
  const int fd = open(FolderOf(archivePath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  *named = NewCopyTemplate(archivePath);
  return OpenMarkedCopy(named);
}

}  // namespace

std::string ZipAppendJournalPath(const std::string& archivePath) {
  return FolderOf(archivePath) + "/." + NameOf(archivePath) + ".brontal-journal";
}

bool ZipAppendJournalNameTaken(const std::string& archivePath) {
  struct stat st;
  return lstat(ZipAppendJournalPath(archivePath).c_str(), &st) == 0 || errno != ENOENT;
}

ZipAppendJournal::~ZipAppendJournal() {
  if (fd_ >= 0) close(fd_);
  if (folderFd_ >= 0) close(folderFd_);
}

int ZipAppendJournal::Write(const std::string& archivePath, int archiveFd, uint64_t from, uint64_t oldEnd,
                            const ZipAppendBytes& written, char* buffer, size_t bufferSize) {
  path_ = ZipAppendJournalPath(archivePath);
  folderFd_ = open(FolderOf(archivePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) return errno;
  struct stat st;
  if (fstat(archiveFd, &st) != 0) return errno;
  if (ZipAppendJournalNameTaken(archivePath)) return EEXIST;
  std::string named;
  const int fd = OpenNewJournal(archivePath, &named);
  if (fd < 0) return errno;
  Trailer t;
  t.from = from;
  t.oldEnd = oldEnd;
  t.device = StoredDevice(st.st_dev);
  t.inode = static_cast<uint64_t>(st.st_ino);
  t.modifiedSeconds = st.st_mtim.tv_sec;
  t.modifiedNanoseconds = st.st_mtim.tv_nsec;
  t.saved = oldEnd - from;
  t.savedCrc = Crc(0, nullptr, 0);
  int error = flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
  if (error == 0) error = CopyBytes(archiveFd, from, fd, 0, t.saved, buffer, bufferSize, &t.savedCrc);
  if (error == 0) error = HeadCrcs(archiveFd, from, buffer, bufferSize, &t.headCrc, &t.lastCrc);
  t.headSize = std::min(from, kHeadSample);
  PieceSums sums(fd, t.saved, from);
  uint64_t size = 0;
  if (error == 0)
    error = written([&](const uint8_t* data, size_t n) {
      size += n;
      return sums.Add(data, n);
    });
  if (error == 0) error = sums.Finish(&t.pieces, &t.piecesCrc);
  t.newEnd = from + size;
  t.writtenCrc = sums.whole();
  uint8_t raw[kTrailerSize];
  Encode(t, raw);
  if (error == 0) error = WriteFully(fd, raw, kTrailerSize, t.saved + 4 * t.pieces);
  if (error == 0 && fsync(fd) != 0) error = errno;
  // Its name only once it is complete and synced, never over another file.
  if (error == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int linked = named.empty() ? linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW)
                                     : link(named.c_str(), path_.c_str());
    if (linked != 0) error = errno;
  }
  if (!named.empty()) {
    unlink(named.c_str());
    UnmarkCopy(fd);
  }
  if (error == 0) error = SyncFolder(folderFd_);
  if (error != 0) {
    fd_ = fd;
    Remove();
    close(fd);
    fd_ = -1;
    return error;
  }
  fd_ = fd;
  writtenCrc_ = t.writtenCrc;
  writtenSize_ = size;
  return 0;
}

void ZipAppendJournal::Remove() const {
  if (fd_ < 0) return;
  // Only this journal: never a file that took its name since.
  struct stat held, named;
  if (fstat(fd_, &held) == 0 && lstat(path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
      held.st_dev == named.st_dev)
    unlink(path_.c_str());
  SyncFolder(folderFd_);
}

ZipJournalLook LookAtZipAppendJournal(const std::string& archivePath, bool lockHeld) {
  const std::string journal = ZipAppendJournalPath(archivePath);
  struct stat st;
  if (lstat(journal.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ZipJournalLook::kNone;
  if (lockHeld) return Look(archivePath, journal, true);
  // Taken at once or not at all: a writer holding it rolls back itself. Not
  // to be had for want of write access, the journal is looked at all the same.
  ArchiveWriteLock lock;
  const int rc = lock.Acquire(archivePath, [] { return false; });
  if (rc == AR_APP_CANCELLED || rc == AR_ARCHIVE_BUSY) return ZipJournalLook::kNone;
  return Look(archivePath, journal, rc == AR_OK);
}

void SetZipJournalNoteSink(std::function<void(const std::string&)> sink) { NoteSink() = std::move(sink); }
