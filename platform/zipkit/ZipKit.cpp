// The zip interpreter: add, freshen, update, delete and comment over libzip.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ArchiveBehindLinks.h"
#include "ArchiveWriteLock.h"
#include "ChangeWhileRead.h"
#include "EngineHostCallback.h"
#include "MemoryShortage.h"
#include "SizelessFile.h"
#include "WholeBytes.h"
#include "ZipAppend.h"
#include "ZipAppendJournal.h"
#include "ZipArchiveData.h"
#include "ZipCentralDirectory.h"
#include "ZipEntryNames.h"
#include "ZipEntryStamps.h"
#include "ZipExtractPool.h"
#include "ZipFileSpec.h"
#include "ZipKit.h"
#include "ZipLibraries.h"
#include "ZipNamelessFile.h"
#include "ZipPackPool.h"
#include "ZipPackedSource.h"
#include "ZipSourceCommands.h"
#include "ZipVolumeSet.h"
#include "ZipWriteTarget.h"

namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(100);

// A file that listed as 0 bytes but held data (a /proc file), as it was read.
struct SpooledCopy {
  explicit SpooledCopy(int descriptor) : fd(descriptor) {}
  ~SpooledCopy() { close(fd); }
  SpooledCopy(const SpooledCopy&) = delete;
  SpooledCopy& operator=(const SpooledCopy&) = delete;
  const int fd;
};

struct FileToAdd {
  std::string path;
  std::string storedName;
  struct stat st;
  std::shared_ptr<const SpooledCopy> spooled;  // when set, the data stored, and st.st_size its size
};

// What one run shares with libzip's callbacks. Files are compressed while
// libzip writes the archive (the old entries copied, the new ones written);
// the overall percent weighs both passes by their bytes and reaches 100 only
// when the archive is complete.
struct RunState {
  const ZipRequest* request = nullptr;
  bool stopped = false;
  int lastMajor = -1;
  uint64_t packTotal = 0;   // bytes to compress
  uint64_t packDone = 0;
  uint64_t writeTotal = 0;  // bytes libzip writes, at most: the old archive and the new files
  double writeDone = 0;     // libzip's own progress, 0..1
  int packRc = 0;           // the packing failure that stopped libzip's write (kit code)
  int skippedRc = 0;        // the first item left out because it could not be read
  int leftOutRc = 0;        // a file no archive can hold was left out (it has no old copy to lose)
  std::vector<std::string> changed;  // "PATH: why" of each file that changed while it was read
  std::chrono::steady_clock::time_point lastReport{};

  int Overall() const {
    const double total = static_cast<double>(packTotal) + static_cast<double>(writeTotal);
    const double done = total > 0 ? (static_cast<double>(packDone) + writeDone * static_cast<double>(writeTotal)) / total
                                  : writeDone;
    return std::clamp(static_cast<int>(done * 100), 0, 99);
  }
  // The host hears from the run at least every report interval, whatever pass
  // is running, so its window stays live and its Stop is seen.
  void ReportOverall() { Major(std::max(lastMajor, Overall())); }

  // A report is due when the percent moved, or when the host has not heard
  // from the run for a while (its window repaints on each report).
  bool Due(bool moved) {
    const auto now = std::chrono::steady_clock::now();
    if (!moved && now - lastReport < kReportInterval) return false;
    lastReport = now;
    return true;
  }

  // A file to add that the system refused or failed to read (kit code `code`)
  // fails the change: the file is named with why, so the archive is not blamed.
  void NoteReadFailure(const std::string& path, int code) const {
    const bool ofTheFile = code == ZK_IO_ERROR || code == ZK_PERMISSION_DENIED || code == ZK_FILE_NOT_FOUND ||
                           code == ZK_CANNOT_OPEN;
    if (ofTheFile && request->itemFailed != nullptr) request->itemFailed(path.c_str(), code, request->userData);
  }

  // A file read for an entry was not the file listed; told once the archive is written.
  void NoteChanged(const std::string& path, const std::string& why) {
    const std::string named = path + ": " + why;
    for (const std::string& known : changed)
      if (known.compare(0, path.size() + 2, path + ": ") == 0) return;  // read twice: told once
    changed.push_back(named);
  }

  void Major(int percent) {
    const ZipRequest& r = *request;
    if (r.majorStatus == nullptr || !Due(percent != lastMajor)) return;
    lastMajor = percent;
    // A delete's one item is the archive written anew without the entries.
    if (r.function == ZIP_DELETE && r.minorStatus != nullptr &&
        r.minorStatus(r.zipFile.c_str(), percent, r.userData) != 0)
      stopped = true;
    if (r.majorStatus(r.zipFile.c_str(), percent, r.userData) != 0) stopped = true;
  }
};

// One file read for libzip, reporting its progress as the item status.
class InputFile {
 public:
  // libzip decides whether the local header has a ZIP64 field from the size
  // announced, before it encrypts; an encryption header that carries the data
  // to 0xFFFFFFFF then fails the entry. Without the size it writes the field
  // (which the completion takes away again where no value needs it).
  InputFile(RunState& run, const FileToAdd& file, bool encrypted)
      : run_(run),
        file_(file),
        announceSize_(!encrypted || static_cast<uint64_t>(file.st.st_size) < kEncryptionMargin) {
    zip_error_init(&error_);
  }
  ~InputFile() {
    if (fd_ >= 0) close(fd_);
    zip_error_fini(&error_);
  }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<InputFile*>(state)->Handle(data, length, cmd);
  }

 private:
  zip_int64_t Fail(int zipError, int systemError) {
    zip_error_set(&error_, zipError, systemError);
    return -1;
  }

  bool Report(int percent) {
    const ZipRequest& r = *run_.request;
    if (r.minorStatus != nullptr && r.minorStatus(file_.storedName.c_str(), percent, r.userData) != 0)
      run_.stopped = true;
    return !run_.stopped;
  }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return SourceCommands({ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                               ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS});
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (st == nullptr) return -1;
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(file_.st.st_size);
        st->mtime = file_.st.st_mtime;
        st->valid |= (announceSize_ ? ZIP_STAT_SIZE : 0) | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_OPEN:
        fd_ = file_.spooled ? dup(file_.spooled->fd) : open(file_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) {
          const int error = errno;
          run_.NoteReadFailure(file_.path, ZipKitCodeOfOpenError(error));
          return Fail(ZIP_ER_OPEN, error);
        }
        if (file_.spooled && lseek(fd_, 0, SEEK_SET) != 0) return Fail(ZIP_ER_READ, errno);
        done_ = 0;
        lastPercent_ = -1;
        return Report(0) ? 0 : Fail(ZIP_ER_CANCELLED, 0);
      case ZIP_SOURCE_READ: {
        // A file that grows while it is added is taken at the size it had.
        const uint64_t left = static_cast<uint64_t>(file_.st.st_size) - done_;
        const ssize_t n = whole_bytes::ReadOnce(fd_, data, std::min<uint64_t>(length, left));
        if (n < 0) {
          const int error = errno;
          run_.NoteReadFailure(file_.path, ZipKitCodeOfOpenError(error));
          return Fail(ZIP_ER_READ, error);
        }
        done_ += static_cast<uint64_t>(n);
        if (n == 0 && !file_.spooled) {
          if (const std::string why = ChangeWhileRead(fd_, file_.st, done_); !why.empty())
            run_.NoteChanged(file_.path, why);
        }
        const int percent = file_.st.st_size == 0 ? 100
            : static_cast<int>(done_ * 100 / static_cast<uint64_t>(file_.st.st_size));
        if (percent != lastPercent_) {
          lastPercent_ = percent;
          if (!Report(percent)) return Fail(ZIP_ER_CANCELLED, 0);
        }
        return n;
      }
      case ZIP_SOURCE_CLOSE:
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_FREE:
        return 0;
      default:
        return Fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  // Sizes from here on may reach 0xFFFFFFFF with an encryption header (12
  // bytes, WinZip AES's salt, check value and code up to 28).
  static constexpr uint64_t kEncryptionMargin = 0xFFFFFFFFu - 32;

  RunState& run_;
  FileToAdd file_;
  const bool announceSize_;
  int fd_ = -1;
  uint64_t done_ = 0;
  int lastPercent_ = -1;
  zip_error_t error_;
};

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FolderOf(const std::string& path);

// Collects the files an add names, with the names they are stored under.
class FileCollector {
 public:
  FileCollector(const ZipRequest& r, const struct stat* archive, int* skippedRc = nullptr,
                int* leftOutRc = nullptr)
      : r_(r), archive_(archive), skippedRc_(skippedRc), leftOutRc_(leftOutRc) {}

  int Collect(std::vector<FileToAdd>* files) {
    files_ = files;
    const std::vector<std::string>& items = r_.items;
    std::vector<std::pair<std::string, std::string>> work;  // item, its base folder
    if (r_.relativePaths && !r_.includeFollowing.empty()) {
      // The item list names the base folder; the relative list what to take from it.
      std::string base = items.empty() ? std::string(".") : SplitItem(items.front()).first;
      for (const auto& rel : r_.includeFollowing) {
        if (!rel.empty() && rel[0] == '/')
          work.emplace_back(rel, SplitItem(rel).first);  // outside the base: its own folder
        else
          work.emplace_back(JoinPath(base, ListSeparators(base, rel)), base);
      }
    } else {
      for (const auto& item : items) work.emplace_back(item, SplitItem(item).first);
    }
    for (const auto& [item, base] : work) {
      const int rc = Expand(Slashes(item), base);
      if (rc != ZK_OK) return rc;
    }
    return ZK_OK;
  }

 private:
  // An item that cannot be taken: reported and left out when the caller hears
  // of such items, else the end of the run.
  int Unreadable(const std::string& path, int code, int error) {
    if (r_.itemFailed == nullptr || skippedRc_ == nullptr) return code;
    const std::string named = path + ": " + std::strerror(error);
    r_.itemFailed(named.c_str(), code, r_.userData);
    if (*skippedRc_ == ZK_OK) *skippedRc_ = code;
    return ZK_OK;
  }

  // A named pipe, socket or device holds no data an archive can keep: it is
  // left out, named with what it is, and the run ends with that failure.
  void NotStorable(const std::string& path, const struct stat& st) {
    const char* kind = S_ISFIFO(st.st_mode)   ? "a named pipe (FIFO)"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a file, folder or link";
    const std::string named = path + ": " + kind + ", not stored";
    if (r_.itemFailed != nullptr) r_.itemFailed(named.c_str(), ZK_NOT_STORABLE, r_.userData);
    if (leftOutRc_ != nullptr) *leftOutRc_ = ZK_NOT_STORABLE;
  }

 public:

 private:
  // "folder/*.*" -> folder, "*.*"; "folder/file" -> folder, "file".
  static std::pair<std::string, std::string> SplitItem(const std::string& raw) {
    const std::string item = Slashes(raw);
    const size_t slash = item.rfind('/');
    if (slash == std::string::npos) return {".", item};
    return {slash == 0 ? "/" : item.substr(0, slash), item.substr(slash + 1)};
  }

  // Relative names in the kit's list form may use "\" between folders, but a
  // name that stands in the base folder as it is written is that file: a Linux
  // file name may hold a "\".
  static std::string ListSeparators(const std::string& base, std::string item) {
    struct stat st;
    if (lstat(JoinPath(base, Slashes(item)).c_str(), &st) == 0) return Slashes(item);
    for (char& c : item)
      if (c == '\\') c = '/';
    return item;
  }

  // The kit's list form writes "\*.*" for a folder's contents.
  static std::string Slashes(std::string item) {
    if (item.size() >= 4 && item.compare(item.size() - 4, 4, "\\*.*") == 0)
      item.replace(item.size() - 4, 1, "/");
    return item;
  }

  int Expand(const std::string& item, const std::string& base) {
    const auto [folder, last] = SplitItem(item);
    struct stat st;
    // A file whose name holds "*" or "?" is that file, not a pattern.
    const bool exists = lstat(item.c_str(), &st) == 0;
    const int error = errno;
    if (!exists && HasWildcard(last)) {
      // A folder's whole contents bring the folder along, unless it is the base.
      if (r_.recurse && last == "*.*" && lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        Add(folder, st, base);
      return Walk(folder, last, base);
    }
    if (!exists) return Unreadable(item, ZK_FILE_NOT_FOUND, error);
    if (S_ISDIR(st.st_mode)) {
      if (r_.recurse) Add(item, st, base);
      return Walk(item, "*.*", base);
    }
    Add(item, st, base);
    return ZK_OK;
  }

  int Walk(const std::string& folder, const std::string& pattern, const std::string& base) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
      const int error = errno;
      return Unreadable(folder, ZipKitCodeOfOpenError(error), error);
    }
    std::vector<std::string> subfolders;
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = JoinPath(folder, name);
      // Looked up beside the open folder: the kernel walks one name, not the path.
      struct stat st;
      if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (r_.recurse) subfolders.push_back(path);
        // A folder of its own, with its mode and time, so an empty one survives;
        // only when the walk takes every file, not for a pattern's few.
        if (r_.recurse && pattern == "*.*") Add(path, st, base);
      } else if (ZipFileSpec::WildcardMatch(pattern, name, false) || pattern == "*.*") {
        Add(path, st, base);
      }
    }
    closedir(dir);
    for (const auto& sub : subfolders) {
      const int rc = Walk(sub, pattern, base);
      if (rc != ZK_OK) return rc;
    }
    return ZK_OK;
  }

  void Add(std::string path, const struct stat& st, const std::string& base) {
    const bool folder = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !folder) return NotStorable(path, st);
    if (folder && r_.noDirectoryNames) return;
    while (folder && path.size() > 1 && path.back() == '/') path.pop_back();
    // Names relative to a folder leave that folder itself out: its place is the destination.
    if (folder && r_.relativePaths && path == base) return;
    // Never the archive into itself.
    if (archive_ != nullptr && st.st_dev == archive_->st_dev && st.st_ino == archive_->st_ino) return;
    // A file this user may not read would fail the whole archive when it is written.
    if (S_ISREG(st.st_mode) && r_.itemFailed != nullptr &&
        faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
      Unreadable(path, ZipKitCodeOfOpenError(errno), errno);
      return;
    }
    FileToAdd f{path, {}, st, {}};
    if (S_ISREG(st.st_mode) && st.st_size == 0 && spooled_ < kMostSpooled) {
      // Stored as read, not as the 0 bytes its size says; so many are held at most.
      const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      uint64_t size = 0;
      const int copy = in >= 0 ? SpoolSizelessFile(in, FolderOf(r_.zipFile), &size) : -1;
      if (in >= 0) close(in);
      if (copy >= 0) {
        f.spooled = std::make_shared<const SpooledCopy>(copy);
        f.st.st_size = static_cast<off_t>(size);
        ++spooled_;
      }
    }
    if (r_.noDirectoryNames) {
      f.storedName = path.substr(path.rfind('/') + 1);
    } else if (r_.relativePaths && base != "/" && path.compare(0, base.size() + 1, base + "/") == 0) {
      f.storedName = path.substr(base.size() + 1);
    } else if (r_.relativePaths && base == ".") {
      f.storedName = path;
    } else {
      f.storedName = JoinPath(RealFolder(path.substr(0, path.rfind('/') + 1)),
                              path.substr(path.rfind('/') + 1));
    }
    while (f.storedName.rfind("./", 0) == 0) f.storedName.erase(0, 2);
    while (!f.storedName.empty() && f.storedName[0] == '/') f.storedName.erase(0, 1);
    if (f.storedName.empty() || f.storedName == ".") return;
    if (folder) f.storedName += '/';
    files_->push_back(std::move(f));
  }

  // A walk adds a folder's files one after another: its resolved path is kept.
  const std::string& RealFolder(const std::string& folder) {
    if (folder != lastFolder_) {
      char* real = realpath(folder.c_str(), nullptr);
      lastReal_ = real != nullptr ? real : "";
      free(real);
      lastFolder_ = folder;
    }
    return lastReal_;
  }

  static constexpr int kMostSpooled = 256;
  int spooled_ = 0;
  const ZipRequest& r_;
  const struct stat* archive_;
  int* skippedRc_;
  int* leftOutRc_;
  std::vector<FileToAdd>* files_ = nullptr;
  std::string lastFolder_;
  std::string lastReal_;
};

int CodeOf(zip_t* za) {
  const zip_error_t* err = zip_get_error(za);
  return ZipKitCodeOfLibzipError(zip_error_code_zip(err), zip_error_code_system(err));
}

// 0 store; 1..9 deflate; 10..19 the same levels in Deflate64 (10 stores).
struct Method {
  bool store = false;
  bool deflate64 = false;
  int level = 5;
};
Method MethodOf(int level) {
  Method m;
  m.deflate64 = level >= 10;
  m.level = level >= 10 ? level - 10 : level < 0 ? 5 : std::min(level, 9);
  m.store = m.level == 0;
  return m;
}

// When an entry's file was last changed, as exactly as the entry says.
struct EntryTime {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  bool exact = false;  // from its NTFS or extended timestamp, else its DOS stamp
};

// Every entry's time, by libzip's index (the directory's order); empty when
// the directory cannot be read so.
std::vector<EntryTime> EntryTimes(const std::string& archive, zip_int64_t count) {
  ZipVolumeSet volumes;
  ZipDirectory directory;
  if (volumes.Open(archive) != ZK_OK || ReadZipDirectory(volumes, nullptr, &directory, false) != ZK_OK ||
      directory.entries.size() != static_cast<uint64_t>(count))
    return {};
  std::vector<EntryTime> times;
  times.reserve(directory.entries.size());
  for (const ZipCentralEntry& entry : directory.entries) {
    const ZipEntryInfo& info = entry.info;
    times.push_back(info.hasModifiedTime
                        ? EntryTime{info.modifiedTime, info.modifiedNanoseconds, true}
                        : EntryTime{DosDateTimeToUnix(info.dosDate, info.dosTime), 0, false});
  }
  return times;
}

// Whether a file changed after its entry. A DOS stamp keeps even seconds, an
// odd second rounded up as zip writes it; an exact time is compared to its own
// grain: the second, or 100 ns where the entry has a fraction.
bool IsNewer(const struct stat& file, const EntryTime& entry) {
  if (!entry.exact) return (file.st_mtime + 1) / 2 > entry.seconds / 2;
  if (file.st_mtime != entry.seconds) return file.st_mtime > entry.seconds;
  return entry.nanoseconds != 0 && file.st_mtim.tv_nsec / 100 * 100 > entry.nanoseconds;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Progress of the files being compressed, relayed in add order: each file's
// own percent as the item status, the share of all bytes to compress as the
// overall one.
struct PackReport {
  RunState* run;
  std::vector<const FileToAdd*> files;
  std::vector<uint64_t> before;  // bytes of the files ahead of each
  size_t current = SIZE_MAX;
  int lastPercent = -1;

  static bool Callback(size_t index, uint64_t done, void* state) {
    auto& p = *static_cast<PackReport*>(state);
    RunState& run = *p.run;
    const ZipRequest& r = *run.request;
    if (index != p.current) {
      p.current = index;
      p.lastPercent = -1;
    }
    const FileToAdd& file = *p.files[index];
    const uint64_t size = static_cast<uint64_t>(file.st.st_size);
    const int percent = size == 0 ? 100 : static_cast<int>(std::min<uint64_t>(done, size) * 100 / size);
    if (run.Due(percent != p.lastPercent)) {
      p.lastPercent = percent;
      if (r.minorStatus != nullptr && r.minorStatus(file.storedName.c_str(), percent, r.userData) != 0)
        run.stopped = true;
      run.packDone = p.before[index] + std::min<uint64_t>(done, size);
      run.ReportOverall();
    }
    return !run.stopped;
  }
};

// A file being packed on the pool's workers, added before it is packed: when
// libzip comes to it, it waits for the file and then gives the packed bytes, or
// the file itself when packing did not make it smaller. The entry's method (and
// password) is settled then, before libzip reads them.
class PackedInput {
 public:
  // `encryption`: libzip's method for the run.
  PackedInput(RunState& run, ZipPackPool& pool, size_t job, zip_uint16_t encryption,
              const FileToAdd& file, zip_t* za)
      : run_(run), pool_(pool), job_(job), encryption_(encryption), file_(file), za_(za) {
    zip_error_init(&error_);
  }
  ~PackedInput() { zip_error_fini(&error_); }
  PackedInput(const PackedInput&) = delete;
  PackedInput& operator=(const PackedInput&) = delete;

  void SetIndex(zip_uint64_t index) { index_ = index; }

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<PackedInput*>(state)->Handle(data, length, cmd);
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return SourceCommands({ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                               ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                               ZIP_SOURCE_GET_FILE_ATTRIBUTES});
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_ERROR:
        if (packed_ != nullptr) return ZipPackedSource::Callback(packed_, data, length, cmd);
        if (stored_ != nullptr) return InputFile::Callback(stored_.get(), data, length, cmd);
        return zip_error_to_data(&error_, data, length);
      default:
        break;
    }
    if (packed_ == nullptr && stored_ == nullptr && !Settle()) return -1;
    if (packed_ != nullptr) return ZipPackedSource::Callback(packed_, data, length, cmd);
    // The file itself: libzip sets no attributes of its own for it.
    if (cmd == ZIP_SOURCE_GET_FILE_ATTRIBUTES) return sizeof(zip_file_attributes_t);
    return InputFile::Callback(stored_.get(), data, length, cmd);
  }

  bool Settle() {
    PackedEntry entry;
    const int rc = pool_.Take(job_, &entry);
    if (rc != ZK_OK) {
      if (rc == ZK_APP_CANCELLED) run_.stopped = true;
      else run_.packRc = rc;
      run_.NoteReadFailure(file_.path, rc);
      zip_error_set(&error_, rc == ZK_APP_CANCELLED ? ZIP_ER_CANCELLED : ZIP_ER_READ, 0);
      return false;
    }
    if (!entry.changed.empty()) run_.NoteChanged(file_.path, entry.changed);
    if (entry.method != ZIP_CM_STORE) {
      packed_ = pool_.SourceOf(entry);
      return true;
    }
    // Not smaller: stored, and encrypted by libzip with the password. A new
    // entry (never a replaced one) takes the change in the record libzip holds.
    if (zip_set_file_compression(za_, index_, ZIP_CM_STORE, 0) != 0 ||
        (encryption_ != ZIP_EM_NONE &&
         zip_file_set_encryption(za_, index_, encryption_, run_.request->password.c_str()) != 0)) {
      zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
      return false;
    }
    stored_ = std::make_unique<InputFile>(run_, file_, encryption_ != ZIP_EM_NONE);
    return true;
  }

  RunState& run_;
  ZipPackPool& pool_;
  size_t job_;
  zip_uint16_t encryption_;
  const FileToAdd& file_;
  zip_t* za_;
  zip_uint64_t index_ = 0;
  ZipPackedSource* packed_ = nullptr;
  std::unique_ptr<InputFile> stored_;
  zip_error_t error_;
};

// The entry's times: the DOS stamp (clamped to its range), the extended
// timestamp with the real UTC second, and the NTFS times where that second is
// not the whole time. The NTFS times go in the central record only, where
// readers that keep them look: in every local header too they would cost 36
// bytes an entry. Fields an entry being replaced had are dropped first.
int StampTimes(zip_t* za, zip_uint64_t index, const struct stat& st) {
  constexpr zip_flags_t kBoth = ZIP_FL_LOCAL | ZIP_FL_CENTRAL;
  constexpr zip_uint16_t kTimeFields[] = {0x5455, 0x000A, 0x5855};
  for (const zip_uint16_t id : kTimeFields)
    zip_file_extra_field_delete_by_id(za, index, id, ZIP_EXTRA_FIELD_ALL, kBoth);
  if (zip_file_set_mtime(za, index, DosFieldTime(st.st_mtime), 0) != 0) return CodeOf(za);
  const std::vector<uint8_t> extended = ExtendedTimeField(st.st_mtim.tv_sec);
  if (!extended.empty() &&
      zip_file_extra_field_set(za, index, 0x5455, ZIP_EXTRA_FIELD_NEW, extended.data(),
                               static_cast<zip_uint16_t>(extended.size()), kBoth) != 0)
    return CodeOf(za);
  if (!ExtendedTimeIsExact(st.st_mtim)) {
    const std::vector<uint8_t> ntfs = NtfsTimeField(st.st_mtim);
    if (zip_file_extra_field_set(za, index, 0x000A, ZIP_EXTRA_FIELD_NEW, ntfs.data(),
                                 static_cast<zip_uint16_t>(ntfs.size()), ZIP_FL_CENTRAL) != 0)
      return CodeOf(za);
  }
  return ZK_OK;
}

// With `append`, files whose names the archive lacks are added to its own new
// archive of entries, to be appended to the old one, when no old entry changes.
int AddFiles(zip_t* za, const ZipRequest& r, RunState& run, ZipPackPool& packer,
             std::vector<std::unique_ptr<InputFile>>& inputs, std::vector<std::unique_ptr<PackedInput>>& pending,
             std::vector<FileToAdd>& files, PackReport& report, ZipAppend* append) {
  struct stat archiveStat;
  const bool archiveExists = stat(r.zipFile.c_str(), &archiveStat) == 0;
  FileCollector collector(r, archiveExists ? &archiveStat : nullptr, &run.skippedRc, &run.leftOutRc);
  int rc = collector.Collect(&files);
  if (rc != ZK_OK) return rc;
  // Nothing left to add: the archive stays as it was.
  if (files.empty() && run.skippedRc != ZK_OK) return run.skippedRc;
  if (files.empty() && run.leftOutRc != ZK_OK) return run.leftOutRc;
  const Method method = MethodOf(r.level);
  const zip_uint16_t encryption = !r.encrypt ? ZIP_EM_NONE
      : r.aesStrength == 1 ? ZIP_EM_AES_128 : r.aesStrength == 2 ? ZIP_EM_AES_192
      : r.aesStrength == 3 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;

  // Freshen and update take only files newer than their entries.
  std::vector<const FileToAdd*> chosen;
  bool replaces = false;  // some file takes the place of an entry of the archive
  const std::vector<EntryTime> entryTimes =
      r.function != ZIP_ADD && archiveExists ? EntryTimes(r.zipFile, zip_get_num_entries(za, 0))
                                             : std::vector<EntryTime>();
  for (const FileToAdd& file : files) {
    const zip_int64_t existing = zip_name_locate(za, file.storedName.c_str(), 0);
    if (r.function != ZIP_ADD) {
      if (existing < 0 && r.function == ZIP_FRESHEN) continue;
      if (existing >= 0) {
        const auto index = static_cast<zip_uint64_t>(existing);
        zip_stat_t st;
        if (index < entryTimes.size()) {
          if (!IsNewer(file.st, entryTimes[index])) continue;
        } else if (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME) &&
                   !IsNewer(file.st, EntryTime{st.mtime, 0, false})) {
          continue;
        }
      }
    }
    replaces = replaces || existing >= 0;
    chosen.push_back(&file);
  }
  if (append != nullptr && !replaces && !chosen.empty()) {
    if (zip_t* entries = append->OpenEntries(&rc)) za = entries;
    else if (rc != ZK_OK) return rc;
  }

  // Every file to compress is packed (and encrypted) on all workers while libzip
  // writes the ones packed already.
  std::vector<ZipPackJob> jobs;
  std::vector<size_t> jobOf(chosen.size(), SIZE_MAX);
  for (size_t i = 0; i < chosen.size(); ++i) {
    const FileToAdd& file = *chosen[i];
    if (method.store || !S_ISREG(file.st.st_mode) || file.st.st_size <= 0 || file.spooled) continue;
    jobOf[i] = jobs.size();
    jobs.push_back({file.path, file.st});
    report.files.push_back(&file);
    report.before.push_back(run.packTotal);
    run.packTotal += static_cast<uint64_t>(file.st.st_size);
  }
  for (const FileToAdd* file : chosen)
    if (S_ISREG(file->st.st_mode) && file->st.st_size > 0) run.writeTotal += static_cast<uint64_t>(file->st.st_size);
  PackSettings settings;
  settings.deflate64 = method.deflate64;
  settings.level = method.level;
  settings.encryption = encryption;
  settings.password = r.password;
  const size_t jobCount = jobs.size();
  rc = packer.Start(std::move(jobs), settings, &PackReport::Callback, &report);
  if (rc != ZK_OK) {
    if (packer.failedJob() < report.files.size()) run.NoteReadFailure(report.files[packer.failedJob()]->path, rc);
    return run.stopped ? ZK_APP_CANCELLED : rc;
  }
  // libzip gives a replaced entry a method of its own choosing unless it is
  // set before the entry is added: then every file is packed first.
  std::vector<PackedEntry> packedFirst(replaces ? jobCount : 0);
  for (size_t j = 0; j < packedFirst.size(); ++j)
    if (rc = packer.Take(j, &packedFirst[j]); rc != ZK_OK) {
      run.NoteReadFailure(report.files[j]->path, rc);
      return run.stopped ? ZK_APP_CANCELLED : rc;
    }
  for (size_t k = 0; k < chosen.size() && !packedFirst.empty(); ++k)
    if (jobOf[k] != SIZE_MAX && !packedFirst[jobOf[k]].changed.empty())
      run.NoteChanged(chosen[k]->path, packedFirst[jobOf[k]].changed);

  for (size_t k = 0; k < chosen.size(); ++k) {
    const FileToAdd* file = chosen[k];
    zip_source_t* source = nullptr;
    zip_error_t error;
    zip_error_init(&error);
    PackedInput* packed = nullptr;
    ZipPackedSource* packedFirstSource = nullptr;
    if (replaces && jobOf[k] != SIZE_MAX && packedFirst[jobOf[k]].method != ZIP_CM_STORE)
      packedFirstSource = packer.SourceOf(packedFirst[jobOf[k]]);
    if (S_ISDIR(file->st.st_mode)) {
      source = zip_source_buffer_create(nullptr, 0, 0, &error);
    } else if (S_ISLNK(file->st.st_mode)) {
      // A link is stored as a link, never followed out of the tree.
      std::string target(4096, '\0');
      const ssize_t n = readlink(file->path.c_str(), target.data(), target.size());
      if (n < 0) return ZipKitCodeOfOpenError(errno);
      void* copy = malloc(static_cast<size_t>(n) + 1);
      memcpy(copy, target.data(), static_cast<size_t>(n));
      source = zip_source_buffer_create(copy, static_cast<zip_uint64_t>(n), 1, &error);
    } else if (packedFirstSource != nullptr) {
      source = zip_source_function_create(&ZipPackedSource::Callback, packedFirstSource, &error);
    } else if (jobOf[k] != SIZE_MAX && !replaces) {
      pending.push_back(
          std::make_unique<PackedInput>(run, packer, jobOf[k], encryption, *file, za));
      packed = pending.back().get();
      source = zip_source_function_create(&PackedInput::Callback, packed, &error);
    } else {
      inputs.push_back(std::make_unique<InputFile>(run, *file, encryption != ZIP_EM_NONE));
      source = zip_source_function_create(&InputFile::Callback, inputs.back().get(), &error);
    }
    zip_error_fini(&error);
    if (source == nullptr) return ZK_OUT_OF_MEMORY;
    const zip_int64_t index = zip_file_add(za, file->storedName.c_str(), source, ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      return CodeOf(za);
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // A file being packed brings its method along, or is set to store once it
    // proves not smaller; anything else is stored as it is.
    if (packed != nullptr) packed->SetIndex(i);
    else if (packedFirstSource == nullptr) zip_set_file_compression(za, i, ZIP_CM_STORE, 0);
    // The DOS folder bit too, for readers that know no Unix modes.
    const zip_uint32_t dosBits = S_ISDIR(file->st.st_mode) ? 0x10 : 0;
    zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX,
                                     (static_cast<zip_uint32_t>(file->st.st_mode & 0177777) << 16) | dosBits);
    if (const int stamped = StampTimes(za, i, file->st); stamped != ZK_OK) return stamped;
    // An entry replaced keeps the old one's encryption in libzip unless told
    // otherwise; the add's own choice holds, as zip's and 7z's do.
    if ((encryption == ZIP_EM_NONE || S_ISDIR(file->st.st_mode)) &&
        zip_file_set_encryption(za, i, ZIP_EM_NONE, nullptr) != 0)
      return CodeOf(za);
    if (S_ISDIR(file->st.st_mode)) continue;  // never encrypted: a folder holds no data
    // A packed entry is encrypted already: libzip is told the method without a
    // password, so it writes the headers and copies the bytes as they are.
    const char* password = packed != nullptr || packedFirstSource != nullptr ? nullptr : r.password.c_str();
    if (encryption != ZIP_EM_NONE && zip_file_set_encryption(za, i, encryption, password) != 0)
      return ZK_SKIPPED_ENCRYPTED;
  }
  return ZK_OK;
}

// The entries' names as a listing shows them, in directory order, which is
// libzip's order of indices. False when the directory cannot be read so.
bool ListedNames(const ZipRequest& r, std::vector<std::string>* names) {
  ZipVolumeSet volumes;
  ZipDirectory directory;
  if (volumes.Open(r.zipFile) != ZK_OK || LocateZipRecords(volumes, &directory) != ZK_OK) return false;
  // In the one encoding the listing decides for the archive's unflagged names.
  LearnZipNames(volumes, &directory);
  ZipRecordReader reader(volumes, directory);
  const ZipNameDecoder decoder = r.nameDecoder != nullptr ? r.nameDecoder : &DecodeZipEntryName;
  ZipCentralEntry entry;
  int rc;
  while ((rc = reader.Next(decoder, true, &entry, false)) == ZK_OK) names->push_back(entry.info.name);
  return rc == ZK_NOTHING_TO_DO;
}

int DeleteEntries(zip_t* za, const ZipRequest& r) {
  if (r.items.empty()) return ZK_OK;  // nothing named, nothing deleted
  const ZipFileSpec spec(r.items, true);
  std::vector<std::string> exact;
  std::vector<std::string> listed;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (r.exactNames) {
    // Names as the listing gives them: "/" between folders, a folder with its "/".
    for (const auto& name : r.items) exact.push_back(name);
    std::sort(exact.begin(), exact.end());
  }
  if (!ListedNames(r, &listed) || listed.size() != static_cast<uint64_t>(count)) listed.clear();
  // Each name given, still waiting for an entry it names.
  std::vector<std::pair<std::string, ZipFileSpec>> unmatched;
  for (const std::string& item : r.items)
    unmatched.emplace_back(item, ZipFileSpec(std::vector<std::string>{item}, true));
  int deleted = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(za, index, 0);
    if (name == nullptr) continue;
    // Entries are matched by the names the listing shows; "\" separates folders
    // only in names from hosts whose file systems cannot hold it.
    std::string shown;
    if (!listed.empty()) {
      shown = listed[index];
    } else {
      shown = name;
      zip_uint8_t host = ZIP_OPSYS_UNIX;
      zip_uint32_t attributes = 0;
      if (zip_file_get_external_attributes(za, index, 0, &host, &attributes) == 0 && ZipHostUsesBackslash(host))
        std::replace(shown.begin(), shown.end(), '\\', '/');
    }
    const bool named = r.exactNames ? std::binary_search(exact.begin(), exact.end(), shown) : spec.Matches(shown);
    if (named) {
      zip_delete(za, index);
      ++deleted;
      std::erase_if(unmatched, [&](const auto& item) {
        return r.exactNames ? item.first == shown : item.second.Matches(shown);
      });
    }
  }
  if (deleted > 0) {
    // The rest is deleted; the names that matched nothing are told in one line, as zip does.
    if (!unmatched.empty() && r.itemWarning != nullptr) {
      std::vector<std::string> told;
      for (const auto& item : unmatched) told.push_back(item.first);
      r.itemWarning(NamesNotMatchedWarning(told).c_str(), r.userData);
    }
    return ZK_OK;
  }
  // As zip says it: each name given, not matched.
  if (r.itemFailed != nullptr)
    for (const std::string& item : r.items) r.itemFailed(item.c_str(), ZK_NAME_NOT_MATCHED, r.userData);
  return ZK_NAME_NOT_MATCHED;
}

void OnProgress(zip_t*, double progress, void* state) {
  auto& run = *static_cast<RunState*>(state);
  run.writeDone = progress;
  run.ReportOverall();
}

// libzip asks this after every block it copies, where its progress is told only
// each thousandth of the work: on a slow disk the host would hear from the run
// too seldom to see its Stop soon.
int OnCancel(zip_t*, void* state) {
  auto& run = *static_cast<RunState*>(state);
  run.ReportOverall();
  return run.stopped ? 1 : 0;
}

// Archives we read but must not rewrite in place: a split set (changed only by
// writing a new one), and an archive behind other data (a self-extractor's
// program), which libzip would drop when it writes the archive anew. ZK_OK for
// any other, else the code that says which.
int RefuseReadOnlyLayout(const std::string& path) {
  ZipVolumeSet volumes;
  ZipDirectory dir;
  if (volumes.Open(path) != ZK_OK || ReadZipDirectory(volumes, nullptr, &dir) != ZK_OK) return ZK_OK;
  if (dir.lastDisk > 0) return ZK_SPLIT_SET_READ_ONLY;
  uint64_t start = dir.directoryOffset;
  for (const auto& entry : dir.entries) start = std::min(start, entry.joinedOffset);
  return start > 0 ? ZK_SELF_EXTRACTOR_READ_ONLY : ZK_OK;
}

}  // namespace

namespace {

// The archive could not be written: the host hears the system's reason, which
// says more than the code ("No space left on device", "Read-only file system").
// A code the kit made from a full disk without keeping its errno is that errno;
// one made while packing, where the errno stayed on a worker, is what the
// archive's folder answers now when a file is made in it.
void TellArchiveFailure(const ZipRequest& r, int rc, int systemError) {
  if (r.archiveFailed == nullptr) return;
  if (rc != ZK_DISK_FULL && rc != ZK_CANNOT_CREATE && rc != ZK_PERMISSION_DENIED) return;
  if (systemError == 0 && rc == ZK_DISK_FULL) systemError = ENOSPC;
  if (systemError == 0) {
    const int fd = OpenNamelessFile(FolderOf(r.zipFile), "brontal-probe");
    if (fd >= 0) close(fd);
    else systemError = errno;
  }
  if (systemError == 0) return;
  r.archiveFailed(std::strerror(systemError), rc, r.userData);
}

int SystemErrorOf(zip_t* za) { return zip_error_code_system(zip_get_error(za)); }

int RunChange(const ZipRequest& r);

}  // namespace

int ZipKit::Run(const ZipRequest& r) {
  if (r.zipFile.empty()) return ZK_FILE_NOT_FOUND;
  // Memory that runs out anywhere in the change ends it with that code; the
  // archive is replaced only once the new one is complete, so it is kept.
  try {
    // A link to the archive stays a link: the archive it names is the one changed.
    if (const std::string behind = ArchiveBehindLinks(r.zipFile); behind != r.zipFile) {
      ZipRequest followed = r;
      followed.zipFile = behind;
      return RunChange(followed);
    }
    return RunChange(r);
  } catch (const std::exception& e) {
    const int shortage = ShortageCode(e);
    if (shortage == 0) throw;
    return shortage;
  }
}

namespace {

int RunChange(const ZipRequest& r) {
  // libzip writes every change, and our encryption draws on libcrypto: without
  // them the archive cannot be opened, or made, to be changed.
  for (const ZipLibrary library : {ZipLibrary::Libzip, ZipLibrary::Libcrypto}) {
    if (library == ZipLibrary::Libcrypto && !r.encrypt) continue;
    if (LoadZipLibrary(library)) continue;
    const bool read = (r.function == ZIP_DELETE || !r.replaceArchive) && access(r.zipFile.c_str(), F_OK) == 0;
    return ZipLibraryMissingCode(library, read ? ZK_CANNOT_OPEN : ZK_CANNOT_CREATE);
  }
  // An add whose writer died with its keeper is undone before anything is read.
  RollBackAbandonedZipAppend(r.zipFile);
  ArchiveWriteLock lock;
  const auto acquire = [&r, &lock] {
    return lock.Acquire(r.zipFile, [&r] {
      return r.minorStatus == nullptr || r.minorStatus(kArchiveLockWaitingText, 0, r.userData) == 0;
    });
  };
  if (const int rc = acquire(); rc != ZK_OK) return rc;
  // Left while another writer held the lock: undone now, and the lock taken
  // again for the archive as it is now.
  if (RollBackAbandonedZipAppend(r.zipFile, true))
    if (const int rc = acquire(); rc != ZK_OK) return rc;
  ZipWriteTarget target(r.zipFile, r.function == ZIP_ADD ? r.volumeSize : 0,
                        r.function != ZIP_DELETE && r.replaceArchive);
  if (!target.exists() && r.function != ZIP_ADD && r.function != ZIP_UPDATE) return ZK_FILE_NOT_FOUND;
  if (target.exists() && !r.replaceArchive)
    if (const int refused = RefuseReadOnlyLayout(r.zipFile); refused != ZK_OK) return refused;

  target.GuardWith(&lock);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = target.CreateSource(&error);
  zip_t* za = source != nullptr ? zip_open_from_source(source, ZIP_CREATE, &error) : nullptr;
  // A value of exactly 0xFFFFFFFF with no ZIP64 field: libzip looked for one.
  if (za == nullptr && source != nullptr && zip_error_code_zip(&error) == ZIP_ER_NOENT &&
      target.ShowMarkersAsZip64()) {
    zip_source_free(source);
    zip_error_fini(&error);
    zip_error_init(&error);
    source = target.CreateSource(&error);
    za = source != nullptr ? zip_open_from_source(source, ZIP_CREATE, &error) : nullptr;
  }
  if (za == nullptr) {
    if (source != nullptr) zip_source_free(source);
    const int rc = ZipKitCodeOfLibzipError(zip_error_code_zip(&error), zip_error_code_system(&error));
    TellArchiveFailure(r, rc, zip_error_code_system(&error));
    zip_error_fini(&error);
    return rc;
  }
  zip_error_fini(&error);

  RunState run;
  run.request = &r;
  // Every old entry is copied into the new archive, unless new ones are appended.
  uint64_t oldSize = 0;
  if (struct stat old; !r.replaceArchive && stat(r.zipFile.c_str(), &old) == 0)
    oldSize = static_cast<uint64_t>(old.st_size);
  run.writeTotal = oldSize;
  // Adding to one archive: new names are appended in place.
  std::unique_ptr<ZipAppend> append;
  if (r.function != ZIP_DELETE && target.exists() && !r.replaceArchive && r.volumeSize == 0)
    append = std::make_unique<ZipAppend>(r.zipFile, &lock);
  // Alive until libzip has written; the pool's workers stop before the rest goes.
  std::vector<FileToAdd> files;
  std::vector<std::unique_ptr<InputFile>> inputs;
  std::vector<std::unique_ptr<PackedInput>> pending;
  PackReport report{&run, {}, {}};
  ZipPackPool packer(FolderOf(r.zipFile), ZipWorkerCount(r.workers));
  target.WhenWritten([&packer] { packer.Release(); });
  target.KeepGoingWhile([&run] {
    run.ReportOverall();
    return !run.stopped;
  });
  zip_register_progress_callback_with_state(za, 0.001, &OnProgress, nullptr, &run);
  zip_register_cancel_callback_with_state(za, &OnCancel, nullptr, &run);

  int rc = ZK_OK;
  if (r.function == ZIP_DELETE) {
    rc = DeleteEntries(za, r);
  } else if (!r.items.empty()) {
    rc = AddFiles(za, r, run, packer, inputs, pending, files, report, append.get());
  }
  if (append != nullptr && append->entries() != nullptr) {
    // The old archive is read no more: only the new entries are written.
    zip_discard(za);
    za = append->entries();
    append->target().WhenWritten([&packer] { packer.Release(); });
    zip_register_progress_callback_with_state(za, 0.001, &OnProgress, nullptr, &run);
    zip_register_cancel_callback_with_state(za, &OnCancel, nullptr, &run);
    run.writeTotal -= oldSize;
  }
  const bool appending = append != nullptr && append->entries() != nullptr;
  if (rc == ZK_OK && r.addComment && !appending &&
      zip_set_archive_comment(za, r.comment.empty() ? nullptr : r.comment.data(),
                              static_cast<zip_uint16_t>(std::min<size_t>(r.comment.size(), 0xFFFF))) != 0)
    rc = CodeOf(za);
  if (rc != ZK_OK) {
    TellArchiveFailure(r, rc, 0);
    zip_discard(za);
    return rc;
  }
  if (zip_close(za) != 0) {
    rc = run.stopped                  ? ZK_APP_CANCELLED
         : run.packRc != ZK_OK        ? run.packRc
         : target.changedUnderneath() ? ZK_ARCHIVE_CHANGED
                                      : CodeOf(za);
    TellArchiveFailure(r, rc, run.packRc != ZK_OK ? 0 : SystemErrorOf(za));
    zip_discard(za);
    return rc;
  }
  if (appending) {
    rc = append->Splice(r.addComment ? &r.comment : nullptr, [&run] {
      run.ReportOverall();
      return !run.stopped;
    });
    if (rc != ZK_OK) {
      TellArchiveFailure(r, rc, 0);
      return rc;
    }
  }
  run.Major(100);
  // Stored as read, each named now that its entry is in the archive.
  for (const std::string& named : run.changed)
    if (r.itemFailed != nullptr) r.itemFailed(named.c_str(), ZK_FILE_CHANGED, r.userData);
  // Written with the rest; the item left out or changed still makes the run a failure.
  if (run.skippedRc != ZK_OK) return run.skippedRc;
  if (run.leftOutRc != ZK_OK) return run.leftOutRc;
  return run.changed.empty() ? ZK_OK : ZK_FILE_CHANGED;
}

}  // namespace
