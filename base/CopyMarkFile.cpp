/*
 * Writes, reads and sweeps the small mark files that name a writer's copy by inode, and recognises
 * by name what gone processes of this host left behind. A mark holds magic, a random token, the
 * copy's inode, a 16-bit leader length, the leader and a checksum. Its name carries the host tag,
 * the process number and the token in hex, and ReadCopyMarkFile accepts only a regular file of
 * this user whose bytes agree with that name. Writers hold an open-file-description write lock on
 * a mark from its creation, and sweeps take the same lock without waiting, so they pass over a
 * held mark.
 */
#include "CopyMarkFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "LittleEndian.h"
#include "WholeBytes.h"

namespace {

constexpr std::string_view kMarkPrefix = ".brontal-mark-";
constexpr char kMagic[8] = {'B', 'R', 'C', 'M', 'A', 'R', 'K', '1'};
// Random bytes per mark: they sit right after the magic, and as 32 hex digits they end the mark's
// name.
constexpr size_t kTokenSize = 16;
// The length field has two bytes, but the cap keeps a whole mark within kMaxMarkSize,
// 8+16+8+2+255+8 = 297 bytes, which fits a stack buffer.
constexpr size_t kMaxLeader = 255;
// Magic, token, inode, the leader's length, the leader, the checksum.
constexpr size_t kMaxMarkSize = 8 + kTokenSize + 8 + 2 + kMaxLeader + 8;

// Set as soon as a mark file is created, even if writing its bytes then fails.
std::atomic<bool> gWroteMarks{false};

// This host's name, letters and digits only: it separates nothing in the pattern.
const std::string& HostTag() {
  // Computed once per process and capped at 32 characters: a host named "build-01.lan" tags as
  // "build01lan", with no '-' left to split HOST-PID-RANDOM wrongly.
  static const std::string tag = [] {
    char name[HOST_NAME_MAX + 1] = {};
    std::string out;
    // Passing one byte less than the buffer leaves the final zero in place, so the name stays
    // terminated even when gethostname truncates it.
    if (gethostname(name, sizeof name - 1) == 0)
      for (const char* c = name; *c != '\0' && out.size() < 32; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) out += *c;
    return out.empty() ? std::string("host") : out;
  }();
  return tag;
}

// A 64-bit xor-then-multiply hash over every byte before the checksum field, so a torn or
// unrelated file fails the read.
uint64_t Checksum(const uint8_t* data, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

// Lower-case hex, two digits per byte: the 16 token bytes become the 32 characters a mark name
// ends with.
std::string Hex(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

bool AllOf(std::string_view text, int (*kind)(int)) {
  for (const char c : text)
    if (!kind(static_cast<unsigned char>(c))) return false;
  return true;
}

// "HOST-PID-RANDOM": the process number when HOST is this host's tag and
// RANDOM is what `randomPart` accepts; 0 otherwise.
pid_t ProcessOfThisHost(std::string_view rest, bool (*randomPart)(std::string_view)) {
  const std::string& host = HostTag();
  // The text must start with this host's tag followed by '-' and more text; a name from another
  // host gives 0 and is never swept.
  if (rest.size() <= host.size() + 1 || rest.compare(0, host.size(), host) != 0 || rest[host.size()] != '-')
    return 0;
  rest.remove_prefix(host.size() + 1);
  const size_t dash = rest.find('-');
  // At most nine digits keeps pid * 10 + digit within a 32-bit pid_t. For
  // "build01lan-4242-Xy9kQ2.tar", the pid is 4242 once CopyRandomPart accepts "Xy9kQ2.tar".
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || !AllOf(rest.substr(0, dash), isdigit) ||
      !randomPart(rest.substr(dash + 1)))
    return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid;
}

// Exactly 32 hex digits; isxdigit also lets upper case through.
bool MarkToken(std::string_view part) { return part.size() == 2 * kTokenSize && AllOf(part, isxdigit); }

// Six letters or digits, then nothing or a suffix such as ".tar".
bool CopyRandomPart(std::string_view part) {
  // "a1B2c3" and "a1B2c3.tar" pass; "a1B2c" is too short, and "a1B2c3." fails because a dot needs
  // at least one letter or digit after it.
  if (part.size() < 6 || !AllOf(part.substr(0, 6), isalnum)) return false;
  const std::string_view suffix = part.substr(6);
  return suffix.empty() || (suffix.size() > 1 && suffix[0] == '.' && AllOf(suffix.substr(1), isalnum));
}

}  // namespace

// Whole-file lock (l_len 0) owned by the open file description, not the process: two descriptors
// in one process exclude each other, and the lock ends with that description's last close.
// F_OFD_SETLK never waits.
bool TakeCopyLock(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Unlinks only while the name, not followed if it is a link, still has the held file's device and
// inode, so a different file now under that name is left in place.
bool UnlinkHeld(int dirFd, const char* name, int fd) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev && unlinkat(dirFd, name, 0) == 0;
}

bool ReadCopyMarkFile(int dirFd, const char* name, CopyMarkFile* mark) {
  // Opened for writing because an F_WRLCK needs it. O_NONBLOCK and O_NOCTTY keep a fifo or
  // terminal of that name from blocking or taking over before fstat refuses it.
  const int fd = openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  uint8_t data[kMaxMarkSize];
  bool sound = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) {
    // Empty means a kill came between creating the name and writing its bytes. It is removed only
    // when its process is gone and its lock is free, and it is never reported as sound.
    if (st.st_size == 0) {
      if (NamedByGoneProcessOfThisHost(name) && TakeCopyLock(fd)) UnlinkHeld(dirFd, name, fd);
    } else if (st.st_size <= static_cast<off_t>(sizeof data)) {
      const auto size = static_cast<size_t>(st.st_size);
      // The token its name ends with is the one in its bytes.
      const std::string_view named(name);
      // Smallest sound mark: 8 magic + 16 token + 8 inode + 2 length + 8 checksum = 42 bytes, with
      // an empty leader.
      if (whole_bytes::ReadAt(fd, data, size, 0) == static_cast<ssize_t>(size) && size >= 8 + kTokenSize + 8 + 2 + 8 &&
          std::memcmp(data, kMagic, 8) == 0 && named.substr(named.size() - 2 * kTokenSize) == Hex(data + 8, kTokenSize)) {
        const size_t leaderSize = static_cast<size_t>(GetLe16(data + 8 + kTokenSize + 8));
        const size_t end = 8 + kTokenSize + 8 + 2 + leaderSize;
        // The stored length must account for every byte: with a 10-byte leader, end is 44 and the
        // file must be exactly 52 bytes.
        if (leaderSize <= kMaxLeader && end + 8 == size && GetLe64(data + end) == Checksum(data, end)) {
          mark->name = name;
          mark->inode = GetLe64(data + 8 + kTokenSize);
          mark->leader.assign(reinterpret_cast<const char*>(data) + end - leaderSize, leaderSize);
          sound = true;
        }
      }
    }
  }
  close(fd);
  return sound;
}

namespace {

// Calls `each` with every sound mark of `folder`.
template <typename Each>
void EachMark(const std::string& folder, Each each) {
  // Every mark is then read and removed relative to this one open folder, not by path.
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  for (const CopyMarkFile& mark : ReadCopyMarkFiles(dirFd)) each(dirFd, mark);
  close(dirFd);
}

}  // namespace

// For example "build01lan-4242", the same form ProcessOfThisHost parses back.
std::string CopyNameTag() { return HostTag() + "-" + std::to_string(getpid()); }

bool NamedByGoneProcessOfThisHost(std::string_view name) {
  pid_t pid = 0;
  if (IsCopyMarkFileName(name)) {
    pid = ProcessOfThisHost(name.substr(kMarkPrefix.size()), MarkToken);
  } else {
    // A copy's name is '.', at least one more character, then the last ".brontal-" and
    // HOST-PID-RANDOM after it.
    const size_t at = name.rfind(".brontal-");
    if (name.size() < 2 || name[0] != '.' || at == std::string_view::npos || at < 2) return false;
    pid = ProcessOfThisHost(name.substr(at + 9), CopyRandomPart);
  }
  // Signal 0 only probes. ESRCH alone counts as gone, so EPERM (another user's live process) keeps
  // the name, and this process's own pid never counts as gone.
  return pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

bool IsCopyMarkFileName(std::string_view name) {
  if (name.size() <= kMarkPrefix.size() || name.compare(0, kMarkPrefix.size(), kMarkPrefix) != 0) return false;
  const size_t dash = name.rfind('-');
  // The token is whatever follows the last dash; host and pid are checked only later, by
  // ProcessOfThisHost.
  return dash > kMarkPrefix.size() && MarkToken(name.substr(dash + 1));
}

int WriteCopyMarkFile(const std::string& folder, int copyFd, const std::string& leader, int* held,
                      std::string* name) {
  *held = -1;
  struct stat copy;
  if (fstat(copyFd, &copy) != 0) return errno;
  if (leader.size() > kMaxLeader) return ENAMETOOLONG;
  uint8_t data[kMaxMarkSize];
  std::memcpy(data, kMagic, 8);
  // Inode and leader are the same for every attempt; only the token and checksum below change.
  PutLe(data + 8 + kTokenSize, static_cast<uint64_t>(copy.st_ino), 8);
  PutLe(data + 8 + kTokenSize + 8, leader.size(), 2);
  std::memcpy(data + 8 + kTokenSize + 8 + 2, leader.data(), leader.size());
  const size_t end = 8 + kTokenSize + 8 + 2 + leader.size();
  // Each attempt draws a new token, so a clashing name gets a fresh one; after ten clashes the
  // result is EEXIST.
  for (int attempt = 0; attempt < 10; ++attempt) {
    // A short read from getrandom may leave errno at 0, so EIO stands in for it then.
    if (getrandom(data + 8, kTokenSize, 0) != static_cast<ssize_t>(kTokenSize)) return errno != 0 ? errno : EIO;
    PutLe(data + end, Checksum(data, end), 8);
    const std::string markName = std::string(kMarkPrefix) + CopyNameTag() + "-" + Hex(data + 8, kTokenSize);
    const std::string path = folder + "/" + markName;
    // O_EXCL with O_NOFOLLOW always creates a new file and never follows a link. Mode 0600 matches
    // the owner check in ReadCopyMarkFile.
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    gWroteMarks = true;
    // Locked before its bytes: a sweep never takes it for an orphan meanwhile.
    int error = TakeCopyLock(fd) ? 0 : errno;
    if (error == 0 && !whole_bytes::WriteAt(fd, data, end + 8, 0)) error = errno;
    // Synced before being handed over, so after a crash the mark has its full bytes and reads as
    // sound.
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (error == 0) {
      *held = fd;
      if (name != nullptr) *name = markName;
      return 0;
    }
    // The name goes before the close, so the lock is still held while it is removed.
    unlink(path.c_str());
    close(fd);
    return error;
  }
  return EEXIST;
}

std::vector<CopyMarkFile> ReadCopyMarkFiles(int dirFd) {
  std::vector<CopyMarkFile> marks;
  // A separate descriptor for listing: fdopendir takes it over and closedir closes it, leaving
  // dirFd open for the caller.
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return marks;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return marks;
  }
  while (const dirent* entry = readdir(dir)) {
    // Unsound marks and other users' marks are skipped. Empty ones of gone processes are removed
    // inside ReadCopyMarkFile.
    if (!IsCopyMarkFileName(entry->d_name)) continue;
    CopyMarkFile mark;
    if (ReadCopyMarkFile(dirFd, entry->d_name, &mark)) marks.push_back(std::move(mark));
  }
  closedir(dir);
  return marks;
}

void RemoveCopyMarkFiles(const std::string& folder, uint64_t inode, std::string_view keep) {
  EachMark(folder, [&](int dirFd, const CopyMarkFile& mark) {
    // Matches by inode alone. `keep` spares one mark by name, and the default empty `keep` spares
    // none, since every sound mark has a name.
    if (mark.inode == inode && mark.name != keep) unlinkat(dirFd, mark.name.c_str(), 0);
  });
}

bool HasCopyMarkFile(const std::string& folder, uint64_t inode) {
  bool found = false;
  // Reads every mark even after a match; any mark with the inode sets found.
  EachMark(folder, [&](int, const CopyMarkFile& mark) { found = found || mark.inode == inode; });
  return found;
}

bool WroteCopyMarkFiles() { return gWroteMarks; }

void RemoveOrphanCopyMark(int dirFd, const CopyMarkFile& mark, bool (*mayBeCopy)(std::string_view)) {
  const int fd = openat(dirFd, mark.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  // Held: its copy is being named. Free: the copy has its name by now, if any.
  if (TakeCopyLock(fd)) {
    bool orphan = true;
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // closedir closes listFd once fdopendir owns it; it is closed by hand only when fdopendir
    // failed.
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
      // A folder that cannot be listed keeps the mark, since no live copy can be ruled out.
      orphan = false;
      if (listFd >= 0) close(listFd);
    }
    while (dir != nullptr && orphan) {
      const dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      struct stat st;
      // A live copy is a regular file that is not itself a mark, whose name mayBeCopy accepts and
      // whose inode equals the mark's; one such file ends the scan.
      if (mayBeCopy(entry->d_name) && !IsCopyMarkFileName(entry->d_name) &&
          fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          static_cast<uint64_t>(st.st_ino) == mark.inode)
        orphan = false;
    }
    if (dir != nullptr) closedir(dir);
    if (orphan) UnlinkHeld(dirFd, mark.name.c_str(), fd);
  }
  // Closing drops the lock taken above.
  close(fd);
}
