#include "SafeExtract.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "CopyPace.h"
#include "DiscardedFile.h"
#include "ProcessUmask.h"
#include "ResultCodes.h"
#include "WholeBytes.h"

// A folder reached without following links. Files being written in it share
// it, so it stays open until the last of them is finished, on whatever thread.
struct SafeFolder {
  SafeFolder(int descriptor, bool exactBits, bool exactNames)
      : fd(descriptor), bitsAtCreation(exactBits), namesExact(exactNames) {}
  ~SafeFolder() { close(fd); }
  SafeFolder(const SafeFolder&) = delete;
  SafeFolder& operator=(const SafeFolder&) = delete;
  const int fd;
  // Whether a file made here gets exactly the permission bits it is made with,
  // less the umask, so nothing needs setting afterwards.
  const bool bitsAtCreation;
  // Whether names here are told apart byte for byte (NamesCompareExactly).
  const bool namesExact;
};

namespace {

// What the host shows while the folders of entries that failed are removed.
constexpr const char* kRemovingMadeFoldersText = "Removing the folders made for entries that failed...";

// Calls fn with every non-empty component of `path`; "/" separates, and "\"
// too unless names keep it as a character.
template <class Fn>
void ForEachComponent(std::string_view path, Fn fn, bool backslashSeparates = true) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || (backslashSeparates && path[i] == '\\')) {
      if (i > start) fn(path.substr(start, i - start));
      start = i + 1;
    }
  }
}

std::vector<std::string> SplitComponents(std::string_view path, bool backslashSeparates = true) {
  std::vector<std::string> parts;
  std::string current;
  for (const char ch : path) {
    if (ch == '/' || (backslashSeparates && ch == '\\')) {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

std::string RandomTempName() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[32];
  std::snprintf(buf, sizeof buf, ".brontal-%016llx",
                static_cast<unsigned long long>(rng()));
  return buf;
}

int WriteErrorCode(int err) {
  // Every walk and create here refuses to follow links: ENOTDIR and ELOOP mean a
  // file or link stands where a folder is needed, EISDIR a folder where a file
  // goes, EEXIST something made meanwhile where a new file was to be.
  if (err == ENOTDIR || err == ELOOP || err == EISDIR || err == EEXIST) return AR_NAME_IN_THE_WAY;
  return WriteFailureCode(err);
}

// A rename answer may only name a file in the same folder.
std::string SingleComponent(const std::string& name) {
  if (name.find('\0') != std::string::npos) return {};
  const auto parts = SplitComponents(name);
  if (parts.empty()) return {};
  const std::string& last = parts.back();
  if (last == "." || last == "..") return {};
  return last;
}

// Where a link leads, as far as can be told.
enum class Leads { Inside, Outside, Unknown };

// The parts of a path, "." and empty ones left out, the first last (so the
// next to follow is at the back).
void PushParts(std::string_view path, std::vector<std::string>* pending) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = slash + 1;
  }
  pending->insert(pending->end(), parts.rbegin(), parts.rend());
}

// Follows `relative` from the folder `rootFd` part by part, each part opened
// without following it and every link on the way read and followed here, as
// openat2 with RESOLVE_BENEATH would: the way where the kernel gives no answer.
Leads FollowPartByPart(int rootFd, const std::string& relative) {
  constexpr int kMostLinks = 40;  // as the kernel follows at most
  std::vector<std::string> pending;
  PushParts(relative, &pending);
  size_t depth = 0;  // real folders below the root reached so far
  int at = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
  if (at < 0) return Leads::Unknown;
  int links = 0;
  Leads result = Leads::Inside;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == "..") {
      if (depth == 0) {
        result = Leads::Outside;
        break;
      }
      const int up = openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      close(at);
      at = up;
      if (at < 0) {
        result = Leads::Unknown;
        break;
      }
      --depth;
      continue;
    }
    const int next = openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (next < 0 || fstat(next, &st) != 0) {
      // A part not there: the way ends inside, leading nowhere (yet).
      result = next < 0 && errno == ENOENT ? Leads::Inside : Leads::Unknown;
      if (next >= 0) close(next);
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      close(at);
      at = next;
      ++depth;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      close(next);  // a file: the way ends here, whatever follows
      break;
    }
    std::string text(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t n = ++links > kMostLinks ? -1 : readlinkat(next, "", text.data(), text.size());
    close(next);
    if (n <= 0 || static_cast<size_t>(n) >= text.size()) {
      result = Leads::Unknown;
      break;
    }
    text.resize(static_cast<size_t>(n));
    if (text.front() == '/') {
      result = Leads::Outside;
      break;
    }
    PushParts(text, &pending);
  }
  if (at >= 0) close(at);
  return result;
}

// Where `relative` (below the folder `rootFd`) leads as the kernel resolves
// it, every link on its way followed. openat2 beneath the folder answers where
// it can; where it is missing or refused (ENOSYS before Linux 5.6, EPERM or
// another refusal under a container's profile) the way is followed part by
// part here instead, never taken as inside unseen.
Leads WhereLinkLeads(int rootFd, const std::string& relative) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const long fd = syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0) {
      close(static_cast<int>(fd));
      return Leads::Inside;
    }
    if (errno == EXDEV) return Leads::Outside;
    // Every part before the missing one or the file was judged beneath: the way ends inside.
    if (errno == ENOENT || errno == ENOTDIR) return Leads::Inside;
    if (errno != EAGAIN) break;  // a rename meanwhile: EAGAIN, tried again
  }
  return FollowPartByPart(rootFd, relative);
}

int LinkRefusal(Leads leads) {
  return leads == Leads::Inside ? AR_OK : leads == Leads::Outside ? AR_LINK_OUTSIDE : AR_LINK_UNJUDGED;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// ext4, xfs, btrfs or tmpfs: the file systems whose behaviour the shortcuts
// below were checked against.
bool OnUsualLocalFileSystem(int folderFd) {
  struct statfs fs;
  if (fstatfs(folderFd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether names in the folder are told apart byte for byte: no case folding,
// no normalising, no short aliases. Only there does a name this run never gave
// out name nothing this run made.
bool NamesCompareExactly(int folderFd, bool usual) {
  if (!usual) return false;
  // A folder made inside a case-folding one folds case too.
  int flags = 0;
  return ioctl(folderFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) == 0;
}

// Whether the bits a file is made with in this folder are the ones it keeps:
// on the usual local file systems, unless a default ACL of the folder decides
// them in place of the umask.
bool BitsAtCreation(int folderFd, bool usual) {
  if (!usual) return false;
  return fgetxattr(folderFd, "system.posix_acl_default", nullptr, 0) < 0 &&
         (errno == ENODATA || errno == EOPNOTSUPP);
}

std::shared_ptr<const SafeFolder> MakeSafeFolder(int fd) {
  const bool usual = OnUsualLocalFileSystem(fd);
  return std::make_shared<const SafeFolder>(fd, BitsAtCreation(fd, usual),
                                            NamesCompareExactly(fd, usual));
}

// Read once: a call per file adds up over many small files.
bool RunsAsRoot() {
  static const bool root = geteuid() == 0;
  return root;
}

// The bits an entry stored as `mode` gets, as the tool the extractor follows gives them.
mode_t RestoredBits(mode_t mode, SafeExtractor::Modes modes, bool folder) {
  switch (modes) {
    case SafeExtractor::Modes::AsUnzip:
      return mode & 0777;
    case SafeExtractor::Modes::AsTar:
      if (RunsAsRoot()) return mode & 07777;
      return mode & 0777 & ~ProcessUmask();
    case SafeExtractor::Modes::LessUmask:
    default:
      return ((mode & 0777) | (folder ? 0700 : 0)) & ~ProcessUmask();
  }
}

}  // namespace

bool NameFitsPlatform(std::string_view entryName) {
  return entryName.find('\0') == std::string_view::npos;
}

namespace {

// "C:" before a name points at a drive where "\" separates folders. Where it
// is a character of names (a Unix host's), "C:\x" is one name like any
// other: only "C:/" still names a drive.
bool HasDrivePrefix(std::string_view name, bool backslashSeparates) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
         (backslashSeparates || (name.size() > 2 && name[2] == '/'));
}

}  // namespace

std::string SanitizeEntryPath(std::string_view entryName, bool backslashSeparates) {
  // Every check below and every system call after it must see the same name.
  if (!NameFitsPlatform(entryName)) return {};
  // A drive prefix such as "C:" is dropped like a leading separator.
  if (HasDrivePrefix(entryName, backslashSeparates)) entryName.remove_prefix(2);
  std::string kept;
  kept.reserve(entryName.size());
  ForEachComponent(entryName, [&](std::string_view part) {
    if (part == "." || part == "..") return;
    if (!kept.empty()) kept += '/';
    kept += part;
  }, backslashSeparates);
  return kept;
}

SafeExtractor::SafeExtractor(std::string destination, int overwriteMode,
                             EngineHostCallback callback, bool useFolderNames, Question question)
    : destination_(std::move(destination)),
      overwriteMode_(overwriteMode == 2 || overwriteMode == 3 ? overwriteMode : 0),
      callback_(callback),
      useFolderNames_(useFolderNames),
      question_(question) {
  while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
  // Read here, before any thread makes files, in case it must be set to be read.
  ProcessUmask();
}

SafeExtractor::~SafeExtractor() {
  // A folder held open keeps every folder above it in the kernel's cache once
  // removed, and each removal above it then walks that whole chain again.
  folders_.clear();
  made_.clear();
  RemoveFailedChains();
  stamps_.Apply(rootFd_);
  CloseFd(rootFd_);
}

int SafeExtractor::Open() {
  if (rootFd_ >= 0) return AR_OK;
  if (destination_.empty()) return AR_CANNOT_CREATE_OUTPUT;
  // The destination is the user's choice: create it and follow links on its way.
  std::string partial;
  for (size_t pos = 1; pos <= destination_.size(); ++pos) {
    if (pos == destination_.size() || destination_[pos] == '/') {
      partial = destination_.substr(0, pos);
      if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return WriteErrorCode(errno);
    }
  }
  rootFd_ = open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) return WriteErrorCode(errno);
  // Where an absolute link target must lead to stay inside: the folder's own
  // path, as long as it still names the folder opened.
  if (char* real = realpath(destination_.c_str(), nullptr)) {
    struct stat named, opened;
    if (stat(real, &named) == 0 && fstat(rootFd_, &opened) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      realDestination_ = real;
    free(real);
  }
  return AR_OK;
}

// Opens (creating when missing) every folder of `relative` but its last component,
// refusing symlinks on the way.
int SafeExtractor::OpenParent(std::string_view relative, std::shared_ptr<const SafeFolder>* folder,
                              std::string* leaf) {
  if (rootFd_ < 0) {
    if (const int rc = Open(); rc != AR_OK) return rc;
  }
  std::string path;  // the folders, each followed by "/"
  std::string_view last;
  ForEachComponent(relative, [&](std::string_view part) {
    if (!last.empty()) {
      path += last;
      path += '/';
    }
    last = part;
  }, backslashSeparates_);
  if (last.empty()) return AR_CANNOT_CREATE_OUTPUT;
  leaf->assign(last);
  return OpenFolder(path, folder);
}

// Opens (creating when missing) the folder `path` (each component followed by
// "/", empty for the destination), walking on from the deepest folder already
// open. The walk holds two descriptors whatever the depth, and only the folder
// it ends in is kept for later entries.
int SafeExtractor::OpenFolder(const std::string& path, std::shared_ptr<const SafeFolder>* folder) {
  if (path.empty()) {
    if (!rootFolder_) {
      const int root = fcntl(rootFd_, F_DUPFD_CLOEXEC, 0);
      if (root < 0) return WriteErrorCode(errno);
      rootFolder_ = MakeSafeFolder(root);
    }
    *folder = rootFolder_;
    return AR_OK;
  }
  if (const auto found = folders_.find(path); found != folders_.end()) {
    *folder = found->second;
    return AR_OK;
  }
  // The deepest folder of the way already open: the cache is small, so looking
  // at each of its entries costs less than hashing every prefix of a deep path.
  std::shared_ptr<const SafeFolder> start;
  size_t from = 0;
  for (const auto& [known, open] : folders_) {
    if (known.size() > from && known.size() < path.size() &&
        path.compare(0, known.size(), known) == 0) {
      start = open;
      from = known.size();
    }
  }
  if (!start) {
    if (const int rc = OpenFolder(std::string(), &start); rc != AR_OK) return rc;
  }

  int at = -1;  // the folder reached so far, when it is not `start`
  auto atFd = [&] { return at >= 0 ? at : start->fd; };
  size_t firstMade = std::string::npos;  // where the folders this walk made begin
  // A folder made here takes the file system, default ACL and case folding of
  // the one it is made in: while the walk makes folders from `start`, what
  // `start` was found to be holds for them too, and nothing is in them yet.
  bool likeStart = true;
  bool madeLast = false;
  const std::unordered_set<std::string>* startNames = MadeNames(start.get());
  int rc = AR_OK;
  size_t pos = from;
  while (pos < path.size()) {
    const size_t end = path.find('/', pos);
    const std::string part = path.substr(pos, end - pos);
    // In a folder this run made, a name it never gave out is not there yet.
    const bool absent = pos == from ? startNames != nullptr && startNames->count(part) == 0
                                    : madeLast;
    int next = -1;
    if (!absent)
      next = openat(atFd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool madeNow = false;
    if (next < 0 && (absent || errno == ENOENT)) {
      madeNow = mkdirat(atFd(), part.c_str(), 0777) == 0;
      if (!madeNow && errno != EEXIST) {
        rc = WriteErrorCode(errno);
        break;
      }
      next = openat(atFd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      // A symlink or a file stands in the way, or the system takes no more.
      const int err = errno;
      struct stat st;
      rc = (err == ENOTDIR || err == ELOOP) && fstatat(atFd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISLNK(st.st_mode)
               ? AR_WAY_THROUGH_LINK
               : WriteErrorCode(err);
      if (madeNow) unlinkat(atFd(), part.c_str(), AT_REMOVEDIR);
      break;
    }
    if (madeNow && firstMade == std::string::npos) firstMade = pos;
    likeStart = likeStart && madeNow;
    madeLast = madeNow;
    if (pos == from) NoteMade(start.get(), part);
    CloseFd(at);
    at = next;
    pos = end + 1;
  }
  if (rc != AR_OK) {
    if (firstMade != std::string::npos)
      RemoveMadeChain(std::exchange(at, -1), path.substr(0, pos), firstMade);
    CloseFd(at);
    return rc;
  }

  std::shared_ptr<const SafeFolder> reached;
  try {
    reached = likeStart ? std::make_shared<const SafeFolder>(at, start->bitsAtCreation, start->namesExact)
                        : MakeSafeFolder(at);
    // Each one costs a descriptor: past this many the cache starts over (those in
    // use by files being written stay open until the files are done).
    constexpr size_t kMostFolders = 128;
    if (folders_.size() >= kMostFolders) {
      folders_.clear();
      made_.clear();
    }
    folders_.emplace(path, reached);
    if (firstMade != std::string::npos) {
      lastWalkMade_ = {path, firstMade};
      // Only a folder made together with everything in it can skip looks for names.
      if (reached->namesExact)
        made_.emplace(reached.get(), std::unordered_set<std::string>());
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out: the folders this walk made would be made for nothing.
    folders_.erase(path);
    int deepest = reached ? dup(reached->fd) : at;
    reached.reset();
    if (firstMade != std::string::npos) RemoveMadeChain(std::exchange(deepest, -1), path, firstMade);
    CloseFd(deepest);
    return AR_OUT_OF_MEMORY;
  }
  *folder = std::move(reached);
  return AR_OK;
}

// Removes, deepest first, the folders a failed walk made: `deepest` is the last
// folder it reached (`walked` ends with it), a descriptor this call takes and
// closes (none below the chain may stay open: see the destructor), and those
// it made begin at `firstMade`. Each is removed only when it is still the
// folder that was made there and is empty, going up through ".." so no
// descriptor per level is held and no path is looked up from the top again.
// Stops early once `keepGoing` says no. Returns the length of the part of
// `walked` still standing.
size_t SafeExtractor::RemoveMadeChain(int deepest, const std::string& walked, size_t firstMade,
                                      const std::function<bool()>& keepGoing) {
  size_t end = walked.size();  // `walked` ends in "/"
  int at = deepest;
  while (at >= 0 && end > firstMade) {
    if (keepGoing && !keepGoing()) break;
    const size_t begin = walked.rfind('/', end - 2) + 1;  // npos + 1 is 0
    if (begin < firstMade) break;
    const char* part = walked.c_str() + begin;
    const size_t length = end - 1 - begin;
    char name[NAME_MAX + 1];
    if (length > NAME_MAX) break;
    std::memcpy(name, part, length);
    name[length] = '\0';
    struct stat self, named;
    const int up = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool same = up >= 0 && fstat(at, &self) == 0 &&
                      fstatat(up, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      self.st_ino == named.st_ino && self.st_dev == named.st_dev;
    CloseFd(at);
    at = up;
    if (!same || unlinkat(up, name, AT_REMOVEDIR) != 0) break;
    end = begin;
  }
  CloseFd(at);
  return end;
}

void SafeExtractor::NoteFailedChain(MadeChain chain) {
  if (chain.path.empty()) return;
  std::lock_guard<std::mutex> lock(failedMutex_);
  failedChains_.push_back(std::move(chain));
}

void SafeExtractor::KeepNamedFolder(const std::string& relative) {
  std::lock_guard<std::mutex> lock(failedMutex_);
  const std::string prefix = relative + "/";
  for (MadeChain& chain : failedChains_)
    if (chain.firstMade < prefix.size() && chain.path.compare(0, prefix.size(), prefix) == 0)
      chain.firstMade = prefix.size();
}

void SafeExtractor::RemoveFailedChains() {
  std::lock_guard<std::mutex> lock(failedMutex_);
  if (rootFd_ < 0 || failedChains_.empty()) return;
  // Deepest first, so a folder whose only content was a deeper chain goes too.
  std::sort(failedChains_.begin(), failedChains_.end(),
            [](const MadeChain& a, const MadeChain& b) { return a.path.size() > b.path.size(); });
  // A few folders go at once; a deep chain takes a while, and Stop or a
  // request to end then leaves the rest (the host heard of the failure already).
  constexpr auto kLookInterval = std::chrono::milliseconds(100);
  auto nextLook = std::chrono::steady_clock::now() + kLookInterval;
  bool stopped = false;
  const std::function<bool()> keepGoing = [&] {
    if (stopped) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook) return true;
    nextLook = now + kLookInterval;
    stopped = AskToStop(kRemovingMadeFoldersText);
    return !stopped;
  };
  std::vector<std::string> left;  // the top folder of each chain left standing
  for (const MadeChain& chain : failedChains_) {
    // Down to its deepest folder once, without following links, two descriptors at a time.
    int at = dup(rootFd_);
    size_t pos = 0;
    while (at >= 0 && pos < chain.path.size() && keepGoing()) {
      const size_t end = chain.path.find('/', pos);
      const std::string part = chain.path.substr(pos, end - pos);
      const int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      CloseFd(at);
      at = next;
      pos = end + 1;
    }
    if (at < 0) continue;  // gone or moved: nothing of it is ours to remove
    const size_t standing = pos < chain.path.size()
                                ? chain.path.size()
                                : RemoveMadeChain(std::exchange(at, -1), chain.path, chain.firstMade, keepGoing);
    CloseFd(at);
    // (A chain that stopped at a folder something else came into is no news.)
    if (stopped && standing > chain.firstMade)
      left.push_back(chain.path.substr(0, chain.path.find('/', chain.firstMade)));
  }
  failedChains_.clear();
  for (const std::string& top : left)
    ReportItemWarning(callback_, "Stopped before removing the empty folders made for an entry that failed: '" +
                                     top + "' and the folders in it are left");
}

bool SafeExtractor::AskToStop(const char* status) const {
  if (callback_ == nullptr) return false;
  std::string a, b;
  int reply = 0;
  return callback_(EHC_ITEM_STATUS, status, 0, nullptr, nullptr, 0, 0, &a, &b, &reply) != 0;
}

std::unordered_set<std::string>* SafeExtractor::MadeNames(const SafeFolder* folder) {
  const auto found = made_.find(folder);
  return found != made_.end() ? &found->second : nullptr;
}

void SafeExtractor::NoteMade(const SafeFolder* folder, const std::string& leaf) {
  if (auto* names = MadeNames(folder)) names->insert(leaf);
}

int SafeExtractor::AskAboutExisting(std::string_view entryName, int parentFd, std::string* leaf,
                                    uint64_t entrySize, int64_t entryTime, bool* existed) {
  // A new name given by the host may exist too: ask again, a bounded number of times.
  for (int round = 0; round < 16; ++round) {
    struct stat st;
    if (fstatat(parentFd, leaf->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return AR_OK;
    if (existed != nullptr) *existed = true;
    if (S_ISDIR(st.st_mode)) return AR_NAME_IN_THE_WAY;

    std::string target = lastTarget_;
    const size_t slash = target.rfind('/');
    target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + *leaf;
    const std::string entry(entryName);

    if (overwriteMode_ == 2 || overwriteMode_ == 3) {
      if (callback_ != nullptr) {
        const char* format = overwriteMode_ == 2 ? "Skipping '%s'..." : "Overwriting '%s'...";
        std::string notice(format);
        notice.replace(notice.find("%s"), 2, target);
        std::string a, b;
        int reply = overwriteMode_ == 2 ? EHR_NO : EHR_ALL;
        if (question_ == Question::Rename272)
          callback_(EHC_ITEM_STATUS, notice.c_str(), 100, nullptr, nullptr, 0, 0, &a, &b, &reply);
        else
          callback_(EHC_NOTICE, notice.c_str(), 0, nullptr, nullptr, 100, 100, &a, &b, &reply);
      }
      return overwriteMode_ == 2 ? AR_SKIPPED : AR_OK;
    }

    // Without a host nobody can answer: the existing file is kept.
    if (callback_ == nullptr) return AR_SKIPPED;
    std::string newName;
    std::string displayName = entry;
    int reply = EHR_NO;
    int stop = 0;
    if (question_ == Question::Rename272) {
      OverwriteQueryInfo info;
      info.entryName = entry.c_str();
      info.targetPath = &target;
      info.entrySize = entrySize;
      info.targetSize = static_cast<uint64_t>(st.st_size);
      info.entryTime = entryTime;
      info.targetTime = st.st_mtime;
      callback_(EHC_QUERY_RENAME, nullptr, 0, nullptr, &info, 0, 0, &newName, &displayName, &reply);
    } else {
      stop = callback_(EHC_QUERY_OVERWRITE, target.c_str(), 0, nullptr, nullptr, 0, 0, &newName,
                       &displayName, &reply);
    }
    if (stop != 0 || reply == EHR_CANCEL) return AR_CANCELLED;
    if (reply == EHR_ALL) {
      overwriteMode_ = 3;
      return AR_OK;
    }
    if (reply != EHR_YES) return AR_SKIPPED;
    if (newName.empty()) return AR_OK;
    const std::string renamed = SingleComponent(newName);
    if (renamed.empty()) return AR_SKIPPED;
    *leaf = renamed;
    lastTarget_ = target.substr(0, target.rfind('/') + 1) + renamed;
  }
  return AR_SKIPPED;
}

std::string SafeExtractor::RelativeTarget(std::string_view entryName) const {
  std::string relative = SanitizeEntryPath(entryName, backslashSeparates_);
  if (!useFolderNames_) {
    const auto parts = SplitComponents(relative, backslashSeparates_);
    relative = parts.empty() ? std::string() : parts.back();
  }
  return relative;
}

// Whether the name points outside any folder it is written to: an absolute
// name, a drive prefix or a ".." part. Cheap for the usual name.
bool SafeExtractor::LeavesItsFolder(std::string_view name) const {
  if (name.empty()) return false;
  if (name[0] == '/' || (backslashSeparates_ && name[0] == '\\') || HasDrivePrefix(name, backslashSeparates_))
    return true;
  if (name.find("..") == std::string_view::npos) return false;
  bool dotdot = false;
  ForEachComponent(name, [&](std::string_view part) { dotdot = dotdot || part == ".."; },
                   backslashSeparates_);
  return dotdot;
}

void SafeExtractor::ReportShortened(std::string_view entryName, const std::string& relative) const {
  ReportItemWarning(callback_, "'" + std::string(entryName) +
                                   "' names a place outside the folder: written inside it as '" +
                                   relative + "'");
}

int SafeExtractor::BeginFile(std::string_view entryName, ExtractedFile& file, uint64_t entrySize,
                             int64_t entryTime, Creation creation) {
  if (!NameFitsPlatform(entryName)) {
    file.Discard();
    return AR_BAD_STRUCTURE;
  }
  const int rc = BeginFileInside(entryName, file, entrySize, entryTime, creation);
  // Without folder names every folder part goes by the user's choice: nothing to tell.
  if (rc == AR_OK && useFolderNames_ && LeavesItsFolder(entryName))
    ReportShortened(entryName, RelativeTarget(entryName));
  return rc;
}

int SafeExtractor::BeginFileInside(std::string_view entryName, ExtractedFile& file,
                                   uint64_t entrySize, int64_t entryTime, Creation creation) {
  file.Discard();
  file.createFailure_ = AR_CANNOT_CREATE_OUTPUT;
  const std::string relative = RelativeTarget(entryName);
  // A name with nothing usable left ("..", "/") is the archive's fault, not the folder's.
  if (relative.empty()) return AR_BAD_STRUCTURE;
  DropDelayedLinksAt(relative);

  std::shared_ptr<const SafeFolder> folder;
  std::string leaf;
  lastWalkMade_ = {};
  int rc = OpenParent(relative, &folder, &leaf);
  if (rc != AR_OK) return rc;
  lastTarget_ = destination_ + "/" + relative;
  // Folders made for this file go again if it fails.
  if (!lastWalkMade_.path.empty()) {
    file.madeBy_ = this;
    file.madeFolders_ = std::move(lastWalkMade_);
  }

  bool existed = false;
  if (creation == Creation::Now) {
    // Most targets are new: one exclusive create both makes the file and shows
    // there is nothing to ask about. Any failure takes the road below, which
    // asks or reports it as before.
    const int fd = openat(folder->fd, leaf.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      NoteMade(folder.get(), leaf);
      file.fd_ = fd;
      file.modes_ = modes_;
      file.inPlace_ = true;
      file.fullPath_ = lastTarget_;
      file.folder_ = std::move(folder);
      file.leaf_ = std::move(leaf);
      return AR_OK;
    }
    if (errno == ENAMETOOLONG) {
      file.Discard();
      return AR_NAME_TOO_LONG;
    }
    existed = true;  // or unknown: made under a temporary name
  }

  // In a folder this run made, only a name it gave out before can be there
  // (a failed exclusive create above says otherwise: then it is looked at).
  const auto* made = creation == Creation::OnFirstUse ? MadeNames(folder.get()) : nullptr;
  if (made == nullptr || made->count(leaf) != 0) {
    rc = AskAboutExisting(entryName, folder->fd, &leaf, entrySize, entryTime, &existed);
    if (rc != AR_OK) {
      file.Discard();
      return rc;
    }
  }
  NoteMade(folder.get(), leaf);

  // After a rename answer lastTarget_ already ends in the new name.
  file.fullPath_ = lastTarget_;
  file.folder_ = std::move(folder);
  file.leaf_ = std::move(leaf);
  file.createLater_ = true;
  file.modes_ = modes_;
  file.newTarget_ = !existed;
  return creation == Creation::Now ? file.Create() : AR_OK;
}

int SafeExtractor::MakeFolder(std::string_view entryName, std::optional<EntryTime> mtime,
                              std::optional<mode_t> mode) {
  if (!NameFitsPlatform(entryName)) return AR_BAD_STRUCTURE;
  if (!useFolderNames_) return AR_OK;
  const std::string relative = SanitizeEntryPath(entryName, backslashSeparates_);
  if (relative.empty()) return rootFd_ >= 0 ? AR_OK : Open();
  DropDelayedLinksAt(relative);
  std::shared_ptr<const SafeFolder> folder;
  std::string leaf;
  int rc = OpenParent(relative + "/.", &folder, &leaf);
  if (rc != AR_OK) return rc;
  KeepNamedFolder(relative);
  std::optional<mode_t> bits;
  if (mode) bits = RestoredBits(*mode, modes_, true);
  stamps_.Note(relative, mtime, bits);
  if (LeavesItsFolder(entryName)) ReportShortened(entryName, relative + "/");
  return AR_OK;
}

int SafeExtractor::MakeSymlink(std::string_view entryName, std::string_view linkTarget,
                               std::optional<EntryTime> mtime) {
  // A target cut at a NUL would point elsewhere than the one checked.
  if (!NameFitsPlatform(entryName) || !NameFitsPlatform(linkTarget)) return AR_BAD_STRUCTURE;
  const std::string placed = RelativeTarget(entryName);
  if (placed.empty() || linkTarget.empty()) return AR_BAD_STRUCTURE;
  DropDelayedLinksAt(placed);
  delayedLinks_.push_back({std::string(entryName), placed, std::string(linkTarget), mtime});
  delayedPlaces_.insert(placed);
  return AR_OK;
}

void SafeExtractor::DropDelayedLinksAt(const std::string& placed) {
  // A later entry of the same path stands, as every other tool keeps it.
  if (delayedPlaces_.erase(placed) == 0) return;
  std::erase_if(delayedLinks_, [&](const DelayedLink& link) { return link.placed == placed; });
}

int SafeExtractor::MakeDelayedLinks(const std::function<void(const std::string& entryName, int rc)>& told) {
  std::vector<DelayedLink> links;
  links.swap(delayedLinks_);
  delayedPlaces_.clear();
  int worst = AR_OK;
  std::vector<std::pair<const DelayedLink*, std::string>> made;  // with the way the kernel judged
  for (const DelayedLink& link : links) {
    std::string judged;
    const int rc = MakeLink(link, &judged);
    if (rc == AR_OK) made.emplace_back(&link, std::move(judged));
    if (rc != AR_OK && told) told(link.entryName, rc);
    worst = WorseResult(worst, rc);
    if (rc == AR_CANCELLED) break;
  }
  // A link made later may have turned the way of one made before (a part not
  // there then, now a link): each is judged again with all of them standing.
  for (const auto& [link, way] : made) {
    int rc = LinkRefusal(WhereLinkLeads(rootFd_, way));
    if (rc != AR_OK) {
      std::shared_ptr<const SafeFolder> folder;
      std::string leaf;
      struct stat st;
      if (OpenParent(link->placed, &folder, &leaf) == AR_OK &&
          fstatat(folder->fd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        unlinkat(folder->fd, leaf.c_str(), 0);
      if (told) told(link->entryName, rc);
      worst = WorseResult(worst, rc);
    } else if (useFolderNames_ && LeavesItsFolder(link->entryName)) {
      ReportShortened(link->entryName, link->placed);
    }
  }
  return worst;
}

int SafeExtractor::JudgeLinkTarget(const std::string& folder, std::string_view target,
                                   std::string* fromRoot) const {
  // The way so far, every part a real folder (".." from one is its parent),
  // or a part not there yet, taken as a folder to come.
  std::vector<std::string> way;
  if (target.front() == '/') {
    // Absolute: inside only when it names a place in the destination.
    const std::string_view prefix = realDestination_ == "/" ? std::string_view() : realDestination_;
    if (realDestination_.empty() || target.substr(0, prefix.size()) != prefix ||
        (target.size() > prefix.size() && target[prefix.size()] != '/'))
      return AR_LINK_OUTSIDE;
    target.remove_prefix(prefix.size());
    *fromRoot = "." + std::string(target);
  } else {
    way = SplitComponents(folder, false);
  }
  std::vector<std::string> parts;
  PushParts(target, &parts);
  std::reverse(parts.begin(), parts.end());
  bool missing = false;  // a part not there yet: nothing after it stands to be looked at
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == "..") {
      if (way.empty()) return AR_LINK_OUTSIDE;
      way.pop_back();
      continue;
    }
    if (missing) {
      way.push_back(part);
      continue;
    }
    std::string path;
    for (const std::string& folderPart : way) path += folderPart + "/";
    path += part;
    struct stat st;
    if (fstatat(rootFd_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return AR_LINK_UNJUDGED;
      missing = true;
      way.push_back(part);
      continue;
    }
    const bool last = i + 1 == parts.size();
    if (S_ISDIR(st.st_mode)) {
      way.push_back(part);
    } else if (S_ISLNK(st.st_mode)) {
      // On through a link, which a later entry could turn elsewhere: never.
      if (!last) return AR_LINK_OUTSIDE;
      if (const int rc = LinkRefusal(WhereLinkLeads(rootFd_, path)); rc != AR_OK) return rc;
    } else if (!last) {
      missing = true;  // on through a file: the way ends there, leading nowhere
      way.push_back(part);
    }
  }
  return AR_OK;
}

int SafeExtractor::MakeLink(const DelayedLink& link, std::string* judged) {
  if (rootFd_ < 0) {
    if (const int rc = Open(); rc != AR_OK) return rc;
  }
  const size_t slash = link.placed.rfind('/');
  const std::string folderPart = slash == std::string::npos ? "" : link.placed.substr(0, slash + 1);
  // Its folder first, so the way is judged from where the link will stand.
  std::shared_ptr<const SafeFolder> folder;
  std::string leaf;
  lastWalkMade_ = {};
  if (const int rc = OpenParent(link.placed, &folder, &leaf); rc != AR_OK) return rc;
  std::string fromRoot;  // an absolute target's place below the destination
  if (const int rc = JudgeLinkTarget(folderPart, link.target, &fromRoot); rc != AR_OK) {
    NoteFailedChain(std::move(lastWalkMade_));
    return rc;
  }
  *judged = fromRoot.empty() ? link.placed : fromRoot;
  // The folders just made stay in lastWalkMade_ (PlaceByRename finds them open).
  const int rc = PlaceByRename(
      link.entryName, link.placed,
      [&](int parentFd, const std::string& temp) -> int {
        if (symlinkat(link.target.c_str(), parentFd, temp.c_str()) != 0) return WriteErrorCode(errno);
        // Something changed on the way meanwhile: the kernel has the last word.
        const int judgedNow = LinkRefusal(WhereLinkLeads(rootFd_, fromRoot.empty() ? folderPart + temp : fromRoot));
        if (judgedNow != AR_OK) unlinkat(parentFd, temp.c_str(), 0);
        return judgedNow;
      },
      link.mtime);
  return rc;
}

// Opens the folder of `relative` as it stands, making nothing and following no
// link on the way: where a hard link's target is.
int SafeExtractor::OpenStanding(const std::string& relative, int* parentFd, std::string* leaf) const {
  std::vector<std::string> parts = SplitComponents(relative, false);
  if (parts.empty() || rootFd_ < 0) return AR_BAD_STRUCTURE;
  *leaf = parts.back();
  parts.pop_back();
  int at = fcntl(rootFd_, F_DUPFD_CLOEXEC, 0);
  std::string walked;
  for (const std::string& part : parts) {
    if (at < 0) break;
    walked += walked.empty() ? part : "/" + part;
    const int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next >= 0) {
      close(at);
      at = next;
      continue;
    }
    const int err = errno;
    struct stat st;
    const bool link = fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    close(at);
    // Through a link, standing or still to be made: never followed.
    if (link || delayedPlaces_.count(walked) != 0) return AR_LINK_OUTSIDE;
    return err == ENOENT || err == ENOTDIR ? AR_FILE_NOT_FOUND : WriteErrorCode(err);
  }
  if (at < 0) return WriteErrorCode(errno);
  *parentFd = at;
  return AR_OK;
}

bool SafeExtractor::LinkStandsAt(std::string_view entryName) {
  if (rootFd_ < 0 && Open() != AR_OK) return false;
  int parent = -1;
  std::string leaf;
  if (OpenStanding(SanitizeEntryPath(entryName, backslashSeparates_), &parent, &leaf) != AR_OK) return false;
  struct stat st;
  const bool link = fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  close(parent);
  return link;
}

int SafeExtractor::MakeHardlink(std::string_view entryName, std::string_view targetEntryName) {
  if (!NameFitsPlatform(entryName) || !NameFitsPlatform(targetEntryName)) return AR_BAD_STRUCTURE;
  // Named outside the folder, whatever stands there: never linked to.
  if (LeavesItsFolder(targetEntryName)) return AR_LINK_OUTSIDE;
  std::string target = SanitizeEntryPath(targetEntryName, backslashSeparates_);
  std::string placed = SanitizeEntryPath(entryName, backslashSeparates_);
  if (!useFolderNames_) {
    const auto t = SplitComponents(target, backslashSeparates_);
    const auto p = SplitComponents(placed, backslashSeparates_);
    target = t.empty() ? std::string() : t.back();
    placed = p.empty() ? std::string() : p.back();
  }
  if (target.empty() || placed.empty()) return AR_BAD_STRUCTURE;
  // To a symlink not made yet: the same link, made with it.
  for (size_t i = delayedLinks_.size(); i-- > 0;)
    if (delayedLinks_[i].placed == target) return MakeSymlink(entryName, std::string(delayedLinks_[i].target));

  if (rootFd_ < 0) {
    if (const int rc = Open(); rc != AR_OK) return rc;
  }
  int targetParent = -1;
  std::string targetLeaf;
  if (const int rc = OpenStanding(target, &targetParent, &targetLeaf); rc != AR_OK) return rc;
  // A hard link to a symlink is a second link with the same text, which may
  // lead elsewhere from its own folder: it is made as a symlink entry is.
  struct stat st;
  if (fstatat(targetParent, targetLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      close(targetParent);
      return AR_HARDLINK_TO_FOLDER;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
      const ssize_t n = readlinkat(targetParent, targetLeaf.c_str(), text.data(), text.size());
      close(targetParent);
      if (n <= 0 || static_cast<size_t>(n) >= text.size()) return AR_CANNOT_CREATE_OUTPUT;
      text.resize(static_cast<size_t>(n));
      return MakeSymlink(entryName, text);
    }
  }
  DropDelayedLinksAt(placed);
  lastWalkMade_ = {};
  const int rc = PlaceByRename(
      entryName, placed,
      [&](int parentFd, const std::string& temp) -> int {
        // flags 0: never follows a symlink that appeared there meanwhile.
        if (linkat(targetParent, targetLeaf.c_str(), parentFd, temp.c_str(), 0) == 0) return AR_OK;
        // Its target was not extracted (not chosen, or failed).
        return errno == ENOENT ? AR_FILE_NOT_FOUND : WriteErrorCode(errno);
      },
      std::nullopt);
  close(targetParent);
  if (rc == AR_OK && useFolderNames_ && LeavesItsFolder(entryName)) ReportShortened(entryName, placed);
  return rc;
}

int SafeExtractor::MakeFifo(std::string_view entryName, std::optional<EntryTime> mtime,
                            std::optional<mode_t> mode) {
  if (!NameFitsPlatform(entryName)) return AR_BAD_STRUCTURE;
  const std::string placed = RelativeTarget(entryName);
  // A name with nothing usable left ("..", "/") is the archive's fault, not the folder's.
  if (placed.empty()) return AR_BAD_STRUCTURE;
  const mode_t bits = mode ? RestoredBits(*mode, modes_, false) : 0666 & ~ProcessUmask();
  DropDelayedLinksAt(placed);
  lastWalkMade_ = {};
  const int rc = PlaceByRename(
      entryName, placed,
      [&](int parentFd, const std::string& temp) -> int {
        if (mkfifoat(parentFd, temp.c_str(), 0600) != 0) return WriteErrorCode(errno);
        if (fchmodat(parentFd, temp.c_str(), bits & 07777, 0) != 0) {
          unlinkat(parentFd, temp.c_str(), 0);
          return AR_CANNOT_CREATE_OUTPUT;
        }
        return AR_OK;
      },
      mtime);
  // Told like a file's shortened name; without folder names there is nothing to tell.
  if (rc == AR_OK && useFolderNames_ && LeavesItsFolder(entryName)) ReportShortened(entryName, placed);
  return rc;
}

int SafeExtractor::PlaceByRename(std::string_view entryName, const std::string& placed,
                                 const std::function<int(int parentFd, const std::string& temp)>& make,
                                 std::optional<EntryTime> mtime) {
  std::shared_ptr<const SafeFolder> folder;
  std::string leaf;
  int rc = OpenParent(placed, &folder, &leaf);
  if (rc != AR_OK) return rc;
  MadeChain made = std::move(lastWalkMade_);
  const int parentFd = folder->fd;
  lastTarget_ = destination_ + "/" + placed;
  rc = AskAboutExisting(entryName, parentFd, &leaf, 0, 0);
  if (rc == AR_OK) {
    NoteMade(folder.get(), leaf);
    const std::string temp = RandomTempName();
    rc = make(parentFd, temp);
    if (rc == AR_OK && renameat(parentFd, temp.c_str(), parentFd, leaf.c_str()) != 0) {
      rc = WriteErrorCode(errno);  // a folder made there meanwhile: EISDIR
      unlinkat(parentFd, temp.c_str(), 0);
    } else if (rc == AR_OK && mtime) {
      const struct timespec times[2] = {{mtime->seconds, mtime->nanoseconds},
                                        {mtime->seconds, mtime->nanoseconds}};
      utimensat(parentFd, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  if (rc != AR_OK) NoteFailedChain(std::move(made));
  return rc;
}

ExtractedFile::~ExtractedFile() { Discard(); }

namespace {

mode_t FinalBits(std::optional<mode_t> mode, SafeExtractor::Modes modes) {
  return mode ? RestoredBits(*mode, modes, false) : 0666 & ~ProcessUmask();
}

}  // namespace

int ExtractedFile::Create(std::optional<mode_t> mode) {
  if (fd_ >= 0) return AR_OK;
  if (!createLater_) return createFailure_;
  createLater_ = false;
  if (newTarget_) {
    // Made with its final bits where it keeps them; removed again if it fails.
    // The kernel takes the umask off and may drop set-id bits: those are set after.
    const bool withFinalBits = mode.has_value() && folder_->bitsAtCreation;
    const mode_t bits = withFinalBits ? FinalBits(mode, modes_) & 0777 & ~ProcessUmask() : 0600;
    const int fd = openat(folder_->fd, leaf_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits);
    if (fd < 0) {
      const int err = errno;
      Discard();
      return createFailure_ = WriteErrorCode(err);
    }
    fd_ = fd;
    inPlace_ = true;
    if (withFinalBits) createdBits_ = bits;
    return AR_OK;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string temp = RandomTempName();
    const int fd = openat(folder_->fd, temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      tempName_ = std::move(temp);
      return AR_OK;
    }
    if (errno != EEXIST) {
      const int err = errno;
      Discard();
      return createFailure_ = WriteErrorCode(err);
    }
  }
  Discard();
  return createFailure_ = AR_CANNOT_CREATE_OUTPUT;
}

int ExtractedFile::Write(const void* data, size_t size) {
  if (const int rc = Create(); rc != AR_OK) return rc;
  // At most 1 MiB a call: the kernel copied writes of several MiB (a piece
  // decoded on every core, handed on whole) three to seven times slower.
  constexpr size_t kMostPerCall = 1 << 20;
  const auto* p = static_cast<const char*>(data);
  for (size_t at = 0; at < size; at += kMostPerCall)
    if (!whole_bytes::Write(fd_, p + at, std::min(size - at, kMostPerCall))) return WriteErrorCode(errno);
  return AR_OK;
}

int ExtractedFile::CopyFrom(int source, uint64_t offset, uint64_t size, const std::function<bool()>& keepGoing,
                            std::atomic<uint64_t>* copied) {
  if (const int rc = Create(); rc != AR_OK) return rc;
  // Asked after every step of this many bytes at most, fewer on a slow disk
  // (never within a smaller file, so the host hears as much whichever thread
  // copies): a stop acts within a fraction of a second.
  constexpr uint64_t kCopyStep = 8u << 20;
  CopyPace pace(kCopyStep);
  uint64_t sinceAsked = 0;
  const auto stopped = [&](uint64_t step) {
    if (copied != nullptr) copied->fetch_add(step, std::memory_order_relaxed);
    sinceAsked += step;
    if (sinceAsked < pace.step() || size == 0) return false;
    sinceAsked = 0;
    return keepGoing && !keepGoing();
  };
  off_t from = static_cast<off_t>(offset);
  while (size > 0) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(size, pace.step()));
    const ssize_t n = copy_file_range(source, &from, fd_, nullptr, step, 0);
    if (n > 0) {
      pace.Done(static_cast<size_t>(n));
      size -= static_cast<uint64_t>(n);
      if (stopped(static_cast<uint64_t>(n))) return AR_CANCELLED;
      continue;
    }
    if (n == 0) return AR_UNEXPECTED_EOF;
    if (errno == EINTR) continue;
    // Not between these files here: copied through a buffer instead.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return WriteErrorCode(errno);
  }
  std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(size, 256 * 1024)));
  while (size > 0) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    const ssize_t n = whole_bytes::ReadOnceAt(source, buffer.data(), step, static_cast<uint64_t>(from));
    if (n < 0) return AR_CANNOT_OPEN_ARCHIVE;
    if (n == 0) return AR_UNEXPECTED_EOF;
    if (const int rc = Write(buffer.data(), static_cast<size_t>(n)); rc != AR_OK) return rc;
    from += n;
    size -= static_cast<uint64_t>(n);
    if (stopped(static_cast<uint64_t>(n))) return AR_CANCELLED;
  }
  return AR_OK;
}

int ExtractedFile::Hole(uint64_t size) {
  if (const int rc = Create(); rc != AR_OK) return rc;
  if (size == 0) return AR_OK;
  const off_t end = lseek(fd_, static_cast<off_t>(size), SEEK_CUR);
  // The file is extended at once, so a hole at its end is not lost.
  if (end < 0 || ftruncate(fd_, end) != 0) return WriteErrorCode(errno);
  return AR_OK;
}

int ExtractedFile::Close(std::optional<EntryTime> mtime, std::optional<mode_t> mode) {
  if (closed_) return AR_OK;
  if (const int rc = Create(); rc != AR_OK) return rc;
  const mode_t bits = FinalBits(mode, modes_);
  int rc = AR_OK;
  if (createdBits_ != bits && fchmod(fd_, bits) != 0) rc = AR_CANNOT_CREATE_OUTPUT;
  if (rc == AR_OK && mtime) {
    const struct timespec times[2] = {{mtime->seconds, mtime->nanoseconds},
                                      {mtime->seconds, mtime->nanoseconds}};
    futimens(fd_, times);
  }
  // close() reports delayed write errors (NFS, quota); they must not pass as success.
  if (close(fd_) != 0 && rc == AR_OK) rc = WriteErrorCode(errno);
  fd_ = -1;
  if (rc != AR_OK) {
    Discard();
    return rc;
  }
  closed_ = true;
  return AR_OK;
}

int ExtractedFile::Commit(std::optional<EntryTime> mtime, std::optional<mode_t> mode) {
  if (const int rc = Close(mtime, mode); rc != AR_OK) return rc;
  const int parentFd = folder_->fd;
  int rc = AR_OK;
  if (inPlace_) {
    inPlace_ = false;  // kept
  } else if (renameat(parentFd, tempName_.c_str(), parentFd, leaf_.c_str()) != 0) {
    rc = WriteErrorCode(errno);
    unlinkat(parentFd, tempName_.c_str(), 0);
    if (madeBy_ != nullptr) madeBy_->NoteFailedChain(std::move(madeFolders_));
  }
  tempName_.clear();
  folder_.reset();
  closed_ = false;
  newTarget_ = false;
  createdBits_.reset();
  madeBy_ = nullptr;
  madeFolders_ = {};
  return rc;
}

void ExtractedFile::Discard() {
  // The name goes at once, the file when it is closed.
  if (folder_ && !tempName_.empty()) unlinkat(folder_->fd, tempName_.c_str(), 0);
  if (folder_ && inPlace_) unlinkat(folder_->fd, leaf_.c_str(), 0);
  CloseDiscardedFile(fd_);
  fd_ = -1;
  tempName_.clear();
  inPlace_ = false;
  newTarget_ = false;
  folder_.reset();
  createLater_ = false;
  closed_ = false;
  createdBits_.reset();
  if (madeBy_ != nullptr) madeBy_->NoteFailedChain(std::move(madeFolders_));
  madeBy_ = nullptr;
  madeFolders_ = {};
}
