#include "TarRewriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRONTAL_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(BRONTAL_LEAK_CHECKED)
#define BRONTAL_LEAK_CHECKED 1
#endif
#ifdef BRONTAL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include "ArchiveBehindLinks.h"
#include "CopyPace.h"
#include "ChangeWhileRead.h"
#include "DiscardedFile.h"
#include "StoppableSync.h"
#include "KitRun.h"
#include "LibarchiveCalls.h"
#include "ProcessUmask.h"
#include "ResultCodes.h"
#include "SizelessFile.h"
#include "WholeBytes.h"

namespace gtkit {
namespace {

// Names read in a locale that cannot show them exist only in UTF-8 inside the
// entry; the writer takes the locale's form, so the UTF-8 bytes stand in for it.
void KeepNamesWritable(archive_entry* entry) {
  if (archive_entry_pathname(entry) == nullptr)
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
      archive_entry_copy_pathname(entry, utf8);
  if (archive_entry_hardlink_utf8(entry) != nullptr && archive_entry_hardlink(entry) == nullptr)
    archive_entry_copy_hardlink(entry, archive_entry_hardlink_utf8(entry));
  if (archive_entry_symlink_utf8(entry) != nullptr && archive_entry_symlink(entry) == nullptr)
    archive_entry_copy_symlink(entry, archive_entry_symlink_utf8(entry));
}

mode_t DefaultFileMode() { return 0666 & ~ProcessUmask(); }

// Whether the archive's first header is GNU tar's own ("ustar  " magic).
bool IsGnuFormat(int fd) {
  char block[512];
  off_t at = 0;
  // Past zero blocks a damaged start may have.
  for (int i = 0; i < 16 && pread(fd, block, sizeof block, at) == static_cast<ssize_t>(sizeof block); ++i) {
    if (std::any_of(block, block + sizeof block, [](char c) { return c != 0; }))
      return std::memcmp(block + 257, "ustar  \0", 8) == 0;
    at += 512;
  }
  return false;
}

// A stored name as a hard link names it ("./a" and "a" are one).
std::string LinkKey(std::string_view name) {
  while (name.size() >= 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
  return std::string(name);
}

}  // namespace

TarRewriter::TarRewriter(KitRun& run) : run_(run) {}

TarRewriter::~TarRewriter() { Abort(); }

int TarRewriter::Begin(const std::string& archivePath, bool mustExist) {
  // A link to the archive stays a link: the archive it names is the one replaced.
  archivePath_ = ArchiveBehindLinks(archivePath);
  int stop = AR_OK;
  if (const int rc = lock_.Acquire(archivePath_, [&] {
        stop = run_.Item(kArchiveLockWaitingText, 0);
        return stop == AR_OK;
      });
      rc != AR_OK)
    return rc == AR_APP_CANCELLED ? stop : rc;
  struct stat st;
  if (stat(archivePath_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return AR_CANNOT_OPEN_ARCHIVE;
    mode_ = st.st_mode & 07777;
    archiveDev_ = st.st_dev;
    archiveIno_ = st.st_ino;
    hasOld_ = st.st_size > 0;
  } else if (mustExist || errno != ENOENT) {
    return ReadFailureCode(errno);
  } else {
    mode_ = DefaultFileMode();
  }
  if (hasOld_) {
    const int rc = reader_.Open(archivePath_);
    if (rc != AR_OK) return rc;
  } else if (mustExist) {
    return AR_CANNOT_OPEN_ARCHIVE;
  }

  if (const int error = copy_.Open(archivePath_); error != 0) return WriteFailureCode(error);
  fd_ = copy_.fd();
  if (fstat(fd_, &st) == 0) {
    tempDev_ = st.st_dev;
    tempIno_ = st.st_ino;
  }

  if (!LoadLibarchive()) return LibarchiveMissingCode(AR_CANNOT_CREATE_OUTPUT);
  writer_ = archive_write_new();
  disk_ = archive_read_disk_new();
  links_ = archive_entry_linkresolver_new();
  if (writer_ == nullptr || disk_ == nullptr || links_ == nullptr) return AR_OUT_OF_MEMORY;
  // A GNU archive stays GNU (long names in its own records, names as the bytes
  // they are); any other is written as pax, ustar wherever a member fits.
  if (hasOld_ && IsGnuFormat(reader_.fd()))
    archive_write_set_format_gnutar(writer_);
  else
    archive_write_set_format_pax_restricted(writer_);
  int opened;
  {
#ifdef BRONTAL_LEAK_CHECKED
    // libarchive frees its output block only when the writer is closed; a
    // rewrite let go with archive_write_fail (see Abort) keeps those 10 KB.
    // Known and bounded, so the leak check is told not to count them.
    __lsan::ScopedDisabler knownLibraryLeak;
#endif
    opened = archive_write_open_fd(writer_, fd_);
  }
  if (opened != ARCHIVE_OK) return WriteError();
  archive_read_disk_set_standard_lookup(disk_);
  archive_read_disk_set_behavior(
      disk_, ARCHIVE_READDISK_NO_XATTR | ARCHIVE_READDISK_NO_ACL | ARCHIVE_READDISK_NO_FFLAGS);
  archive_entry_linkresolver_set_strategy(links_, archive_format(writer_));
  return AR_OK;
}

int TarRewriter::WriteError() {
  return WriteFailureCode(archive_errno(writer_));
}

int TarRewriter::CopyEntries(const Decision& decide, int64_t* dropped) {
  if (!hasOld_) return AR_OK;
  std::vector<char> buffer(256 * 1024);
  archive_entry* entry = nullptr;
  int rc;
  // Dropped files a later hard link may name, by stored name: their entry's
  // place in the archive, or (once a link took their data) that link's name.
  std::unordered_map<std::string, DroppedFile> droppedFiles;
  uint64_t ordinal = 0;
  for (; (rc = reader_.Next(&entry)) == AR_OK; ++ordinal) {
    bool keep = true;
    if ((rc = decide(reader_.EntryName(entry), TarReader::IsFolder(entry), &keep)) != AR_OK)
      return rc;
    const char* linkTarget = archive_entry_hardlink(entry);
    if (!keep) {
      if (dropped != nullptr) ++*dropped;
      if (archive_entry_filetype(entry) == AE_IFREG && linkTarget == nullptr)
        if (const char* name = archive_entry_pathname(entry))
          droppedFiles[LinkKey(name)] = {ordinal, {}};
      continue;
    }
    KeepNamesWritable(entry);
    // The user removed one name of a file, not its data: the first link left
    // that names it takes the data, and the links after it name that one.
    if (linkTarget != nullptr && !droppedFiles.empty()) {
      if (const auto found = droppedFiles.find(LinkKey(linkTarget)); found != droppedFiles.end()) {
        DroppedFile& data = found->second;
        if (!data.heldBy.empty()) {
          archive_entry_copy_hardlink(entry, data.heldBy.c_str());
        } else {
          if ((rc = WriteWithDataOf(data.ordinal, entry)) != AR_OK) return rc;
          data.heldBy = archive_entry_pathname(entry);
          continue;
        }
      }
    }
    if (archive_write_header(writer_, entry) < ARCHIVE_WARN) return WriteError();
    // A big entry is copied a while: the host hears from the copy every few
    // megabytes or a tenth of a second on a slow disk (never within a smaller
    // one), so its window stays live and its Stop acts at once.
    constexpr uint64_t kReportStep = 8u << 20;
    CopyPace pace(kReportStep);
    uint64_t sinceReport = 0, copied = 0;
    const auto size = static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
    while (true) {
      const la_ssize_t n = archive_read_data(reader_.handle(), buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) return reader_.ErrorCode();
      if (archive_write_data(writer_, buffer.data(), static_cast<size_t>(n)) < 0)
        return WriteError();
      copied += static_cast<uint64_t>(n);
      if ((sinceReport += static_cast<uint64_t>(n)) >= kReportStep || (copied < size && pace.Due())) {
        pace.Done(static_cast<size_t>(sinceReport));
        sinceReport = 0;
        if ((rc = run_.Item(reader_.EntryName(entry), Percent(copied, size))) != AR_OK) return rc;
        // The total follows the bytes read, not only the entries finished.
        if ((rc = run_.Overall(archivePath_, Percent(reader_.position(), reader_.fileSize()))) != AR_OK)
          return rc;
      }
    }
    if ((rc = run_.Overall(archivePath_, Percent(reader_.position(), reader_.fileSize()))) != AR_OK)
      return rc;
  }
  return rc == TarReader::kEnd ? AR_OK : rc;
}

int TarRewriter::WriteWithDataOf(uint64_t ordinal, archive_entry* link) {
  // A reader of its own finds the dropped entry's data again (sparse or not).
  TarReader source;
  if (const int rc = source.Open(archivePath_); rc != AR_OK) return rc;
  archive_entry* holder = nullptr;
  for (uint64_t at = 0; at <= ordinal; ++at)
    if (source.Next(&holder) != AR_OK) return AR_BAD_STRUCTURE;
  // The link's own header (name, owner, bits, time) with the file's size.
  archive_entry_copy_hardlink(link, nullptr);
  archive_entry_set_filetype(link, AE_IFREG);
  const la_int64_t size = archive_entry_size(holder);
  archive_entry_set_size(link, size);
  if (archive_write_header(writer_, link) < ARCHIVE_WARN) return WriteError();
  std::vector<char> buffer(256 * 1024);
  la_int64_t copied = 0;
  while (true) {
    const la_ssize_t n = archive_read_data(source.handle(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) return AR_BAD_STRUCTURE;
    if (archive_write_data(writer_, buffer.data(), static_cast<size_t>(n)) < 0) return WriteError();
    copied += n;
    if (const int rc = run_.Item(reader_.EntryName(link), Percent(static_cast<uint64_t>(copied),
                                                                  static_cast<uint64_t>(std::max<la_int64_t>(size, 1))));
        rc != AR_OK)
      return rc;
  }
  return copied == size ? AR_OK : AR_BAD_STRUCTURE;
}

int TarRewriter::AddItem(const DiskItem& item, std::string* changed, bool* leftOut) {
  *leftOut = false;
  // Too few file handles or too little memory is no fault of the file: the
  // change fails with it rather than leave out every file after.
  const auto leaveOut = [leftOut](int code) {
    *leftOut = code != AR_NO_RESOURCES && code != AR_OUT_OF_MEMORY;
    return code;
  };
  // The archive never takes itself in.
  if ((item.st.st_dev == archiveDev_ && item.st.st_ino == archiveIno_) ||
      (item.st.st_dev == tempDev_ && item.st.st_ino == tempIno_))
    return AR_OK;
  // The tar formats hold no socket (GNU tar leaves one out too).
  if (S_ISSOCK(item.st.st_mode)) return leaveOut(AR_NOT_STORABLE);
  archive_entry* entry = archive_entry_new();
  if (entry == nullptr) return AR_OUT_OF_MEMORY;
  archive_entry_copy_sourcepath(entry, item.path.c_str());
  archive_entry_copy_pathname(entry, item.path.c_str());
  int rc = AR_OK;
  if (archive_read_disk_entry_from_file(disk_, entry, -1, &item.st) < ARCHIVE_WARN) {
    archive_entry_free(entry);
    return leaveOut(ReadFailureCode(archive_errno(disk_)));
  }
  // Stored names are UTF-8; they go in as the bytes they are.
  archive_entry_copy_pathname(entry, item.name.c_str());
  archive_entry* sparse = nullptr;
  archive_entry_linkify(links_, &entry, &sparse);
  if (entry == nullptr) return AR_OK;

  // An empty file is opened too: one that grew, or a kernel file whose size
  // is always 0, is told by the data it has.
  int fd = -1;
  const bool linked = archive_entry_hardlink(entry) != nullptr && archive_entry_size(entry) == 0;
  if (S_ISREG(item.st.st_mode) && !linked) {
    fd = open(item.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      archive_entry_free(entry);
      // A link put where the listed file was: that file is not there.
      return leaveOut(error == ELOOP ? AR_FILE_NOT_FOUND : ReadFailureCode(error));
    }
  }
  // One that lists as 0 bytes and holds data (a /proc file) is stored as read.
  struct stat listed = item.st;
  int source = fd;
  if (fd >= 0 && item.st.st_size == 0) {
    uint64_t size = 0;
    const size_t slash = archivePath_.rfind('/');
    const int copy =
        SpoolSizelessFile(fd, slash == std::string::npos ? "." : archivePath_.substr(0, std::max<size_t>(slash, 1)), &size);
    if (copy >= 0) {
      source = copy;
      listed.st_size = static_cast<off_t>(size);
      archive_entry_set_size(entry, static_cast<la_int64_t>(size));
    }
  }
  if (archive_write_header(writer_, entry) < ARCHIVE_WARN) rc = WriteError();
  if (rc == AR_OK && fd >= 0) {
    std::vector<char> buffer(256 * 1024);
    const auto size = static_cast<uint64_t>(archive_entry_size(entry));
    uint64_t left = size;
    // As a kept entry's copy: the host hears from a big file's every few
    // megabytes or tenth of a second, and its Stop acts at once.
    CopyPace pace(8u << 20);
    uint64_t sinceReport = 0;
    while (rc == AR_OK && left > 0) {
      const ssize_t n = whole_bytes::ReadOnce(source, buffer.data(), std::min<uint64_t>(buffer.size(), left));
      if (n < 0) {
        // Its entry is begun and nothing true can fill the rest of it.
        rc = ReadFailureCode(errno);
        ReportItemFailed(KitRun::FailureReporter(), item.path, rc);
        break;
      }
      if (n == 0) break;  // a file that shrank is padded by the writer
      if (archive_write_data(writer_, buffer.data(), static_cast<size_t>(n)) < 0) rc = WriteError();
      left -= static_cast<uint64_t>(n);
      if (rc == AR_OK && ((sinceReport += static_cast<uint64_t>(n)) >= pace.step() || (left > 0 && pace.Due()))) {
        pace.Done(static_cast<size_t>(sinceReport));
        sinceReport = 0;
        rc = run_.Item(item.path, Percent(size - left, size));
      }
    }
    const uint64_t taken = static_cast<uint64_t>(archive_entry_size(entry)) - left;
    if (std::string why; rc == AR_OK && !(why = ChangeWhileRead(fd, listed, taken)).empty()) {
      // As GNU tar does, a shrunk file's entry keeps its listed size.
      if (taken < static_cast<uint64_t>(listed.st_size)) why += "; the rest of its entry is zero bytes";
      if (changed != nullptr) *changed = item.path + ": " + why;
      rc = AR_FILE_CHANGED;
    }
  }
  if (source != fd) close(source);
  if (fd >= 0) close(fd);
  archive_entry_free(entry);
  return rc;
}

int TarRewriter::Finish() {
  int rc = AR_OK;
  if (archive_write_close(writer_) != ARCHIVE_OK) rc = WriteError();
  if (rc == AR_OK && fchmod(fd_, mode_) != 0) rc = AR_CANNOT_CREATE_OUTPUT;
  if (rc == AR_OK) {
    const int synced = SyncUnlessStopped(fd_, [this] { return run_.Item(archivePath_, 100) == AR_OK; });
    if (synced != 0) rc = synced == ECANCELED ? AR_CANCELLED : WriteFailureCode(synced);
  }
  if (rc == AR_OK && !lock_.ArchiveUnchanged()) rc = AR_ARCHIVE_CHANGED;
  if (rc == AR_OK) {
    if (const int error = copy_.Publish(archivePath_); error != 0) rc = WriteFailureCode(error);
  }
  fd_ = -1;
  published_ = rc == AR_OK;
  Abort();
  return rc;
}

void TarRewriter::Abort() {
  // A rewrite thrown away mid-entry (a stop, a failure) is let go at once:
  // freed as it is, libarchive would first pad that entry to its announced
  // size, gigabytes of zeros for a big one, into a file about to go.
  if (writer_ != nullptr && !published_) archive_write_fail(writer_);
  if (writer_ != nullptr) archive_write_free(writer_);
  writer_ = nullptr;
  if (disk_ != nullptr) archive_read_free(disk_);
  disk_ = nullptr;
  if (links_ != nullptr) archive_entry_linkresolver_free(links_);
  links_ = nullptr;
  fd_ = -1;
  copy_.Discard();
  lock_.Release();
}

}  // namespace gtkit
