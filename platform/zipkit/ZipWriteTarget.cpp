#include "ZipWriteTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "DiscardedFile.h"
#include "NewArchiveCopy.h"
#include "ProcessUmask.h"
#include "StoppableSync.h"
#include "WholeBytes.h"
#include "ZipKit.h"
#include "ZipReadBack.h"
#include "ZipSourceCommands.h"
#include "ZipZip64Completion.h"

namespace {

mode_t NewFileMode() { return 0666 & ~ProcessUmask(); }

}  // namespace

ZipWriteTarget::ZipWriteTarget(std::string path, uint64_t volumeSize, bool replace)
    : path_(std::move(path)), volumeSize_(volumeSize) {
  zip_error_init(&error_);
  struct stat st;
  if (stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    exists_ = !replace;
    size_ = static_cast<uint64_t>(st.st_size);
    mtime_ = st.st_mtime;
    mode_ = st.st_mode & 07777;
  } else {
    mode_ = NewFileMode();
  }
}

ZipWriteTarget::~ZipWriteTarget() {
  if (readFd_ >= 0) close(readFd_);
  RollbackWrite();
  zip_error_fini(&error_);
}

zip_source_t* ZipWriteTarget::CreateSource(zip_error_t* error) {
  return zip_source_function_create(&ZipWriteTarget::Callback, this, error);
}

zip_int64_t ZipWriteTarget::Callback(void* state, void* data, zip_uint64_t length,
                                     zip_source_cmd_t cmd) {
  return static_cast<ZipWriteTarget*>(state)->Handle(data, length, cmd);
}

bool ZipWriteTarget::ShowMarkersAsZip64() {
  shown_ = exists_ && DirectoryForLibzip(path_, &directory_) == ZK_OK;
  return shown_;
}

zip_int64_t ZipWriteTarget::Read(void* data, zip_uint64_t length) {
  if (shown_ && readPos_ >= directory_.at) {
    const uint64_t from = readPos_ - directory_.at;
    const uint64_t n = from < directory_.bytes.size() ? std::min<uint64_t>(length, directory_.bytes.size() - from) : 0;
    if (n > 0) std::memcpy(data, directory_.bytes.data() + from, static_cast<size_t>(n));
    readPos_ += n;
    return static_cast<zip_int64_t>(n);
  }
  if (shown_) length = std::min<uint64_t>(length, directory_.at - readPos_);
  const ssize_t n = pread(readFd_, data, length, static_cast<off_t>(readPos_));
  if (n < 0) return Fail(ZIP_ER_READ, errno);
  readPos_ += static_cast<uint64_t>(n);
  return n;
}

zip_int64_t ZipWriteTarget::Fail(int zipError, int systemError) {
  zip_error_set(&error_, zipError, systemError);
  return -1;
}

int ZipWriteTarget::BeginWrite() {
  // A marked copy: a later change in the folder removes it if this process dies.
  std::string temp = NewCopyTemplate(path_);
  writeFd_ = OpenMarkedCopy(&temp);
  if (writeFd_ < 0) return Fail(ZIP_ER_TMPOPEN, errno);
  tempPath_ = temp;
  pending_.clear();
  pendingAt_ = 0;
  writePos_ = 0;
  endPos_ = 0;
  writtenEnd_ = 0;
  writebackFrom_ = 0;
  return 0;
}

// libzip writes each header field and data chunk on its own, and seeks back
// to complete each entry's local header once its data is written: the writes
// are gathered at their places in the file, a header completed while still
// gathered included, which saves most system calls.
bool ZipWriteTarget::FlushWrites() {
  const bool written = whole_bytes::WriteAt(writeFd_, pending_.data(), pending_.size(), pendingAt_);
  if (written) writtenEnd_ = std::max<uint64_t>(writtenEnd_, pendingAt_ + pending_.size());
  pending_.clear();
  return written;
}

bool ZipWriteTarget::BufferWrite(const void* data, size_t size) {
  const bool gathered = writePos_ >= pendingAt_ && writePos_ <= pendingAt_ + pending_.size() &&
                        writePos_ + size <= pendingAt_ + kWriteBufferSize;
  if (!gathered) {
    if (!FlushWrites()) return false;
    StartWriteback();
    pendingAt_ = writePos_;
    if (size >= kWriteBufferSize) {
      if (!whole_bytes::WriteAt(writeFd_, data, size, writePos_)) return false;
      pendingAt_ = writePos_ + size;
      writtenEnd_ = std::max<uint64_t>(writtenEnd_, pendingAt_);
      return true;
    }
  }
  const size_t at = static_cast<size_t>(writePos_ - pendingAt_);
  if (at + size > pending_.size()) pending_.resize(at + size);
  std::memcpy(pending_.data() + at, data, size);
  return true;
}

// The disk takes what is written while the rest is still being made, so the
// final fsync finds little left to do.
void ZipWriteTarget::StartWriteback() {
  if (writtenEnd_ < writebackFrom_ + kWritebackStep) return;
  sync_file_range(writeFd_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(writtenEnd_ - writebackFrom_),
                  SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = writtenEnd_;
}

void ZipWriteTarget::RollbackWrite() {
  pending_.clear();
  // The name goes at once, the file when it is closed.
  if (!tempPath_.empty()) unlink(tempPath_.c_str());
  tempPath_.clear();
  CloseDiscardedFile(writeFd_);
  writeFd_ = -1;
}

int ZipWriteTarget::CommitWrite() {
  if (written_) written_();
  if (!FlushWrites()) {
    const int err = errno;
    RollbackWrite();
    return Fail(ZIP_ER_WRITE, err);
  }
  bool replaced = false;
  std::vector<ZipEntryPlace> meant;
  int completedFd = -1;
  int rc = CompleteZip64Fields(tempPath_, &replaced, keepGoing_, &meant, &completedFd);
  if (replaced) {
    // The completed copy, locked and marked, now stands at tempPath_.
    close(writeFd_);
    writeFd_ = completedFd;
  }
  // What libzip wrote, or the completion made of it, must read back as meant.
  if (rc == ZK_OK) rc = CheckZipReadsBack(tempPath_, replaced ? &meant : nullptr);
  if (rc != ZK_OK) {
    RollbackWrite();
    if (rc == ZK_APP_CANCELLED) return Fail(ZIP_ER_CANCELLED, 0);
    return Fail(rc == ZK_DISK_FULL ? ZIP_ER_WRITE : ZIP_ER_INTERNAL, rc == ZK_DISK_FULL ? ENOSPC : 0);
  }
  // The new archive reaches the disk before it replaces the old one.
  const int synced = writeFd_ < 0 ? EBADF : fchmod(writeFd_, mode_) != 0 ? errno : SyncUnlessStopped(writeFd_, keepGoing_);
  if (synced == ECANCELED) {
    RollbackWrite();
    return Fail(ZIP_ER_CANCELLED, 0);
  }
  if (synced != 0) {
    RollbackWrite();
    return Fail(ZIP_ER_WRITE, synced);
  }
  // The copy stays open, its lock held, until it has its final name.
  if (lock_ != nullptr && !lock_->ArchiveUnchanged()) {
    changedUnderneath_ = true;
    RollbackWrite();
    return Fail(ZIP_ER_CHANGED, 0);
  }
  if (volumeSize_ > 0) {
    const int rc = WriteSplitSet(tempPath_, path_, volumeSize_, mode_, keepGoing_);
    RollbackWrite();
    if (rc == ZK_APP_CANCELLED) return Fail(ZIP_ER_CANCELLED, 0);
    if (rc != ZK_OK) return Fail(ZIP_ER_WRITE, rc == ZK_DISK_FULL ? ENOSPC : EIO);
    return 0;
  }
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    RollbackWrite();
    return Fail(ZIP_ER_RENAME, err);
  }
  tempPath_.clear();
  // Synced already: closing it can report nothing lost. A file that is itself
  // a copy stays marked and held until the target goes.
  if (!keepAsCopy_) {
    UnmarkCopy(writeFd_);
    close(writeFd_);
    writeFd_ = -1;
  }
  return 0;
}

// libzip removes an archive whose last entry was deleted; we keep a valid empty one.
int ZipWriteTarget::WriteEmptyArchive() {
  if (BeginWrite() != 0) return -1;
  static const unsigned char kEmpty[22] = {'P', 'K', 5, 6};
  if (!whole_bytes::WriteAt(writeFd_, kEmpty, sizeof kEmpty, 0)) {
    const int err = errno;
    RollbackWrite();
    return Fail(ZIP_ER_WRITE, err);
  }
  const uint64_t saved = volumeSize_;
  volumeSize_ = 0;
  const int rc = CommitWrite();
  volumeSize_ = saved;
  return rc;
}

zip_int64_t ZipWriteTarget::Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return SourceCommands({ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                             ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                             ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                             ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                             ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE});
    case ZIP_SOURCE_STAT: {
      if (!exists_) return Fail(ZIP_ER_READ, ENOENT);
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = ShownSize();
      st->mtime = static_cast<time_t>(mtime_);
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      readFd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (readFd_ < 0) return Fail(ZIP_ER_OPEN, errno);
      readPos_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return Read(data, length);
    case ZIP_SOURCE_CLOSE:
      if (readFd_ >= 0) close(readFd_);
      readFd_ = -1;
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t pos =
          zip_source_seek_compute_offset(readPos_, ShownSize(), data, length, &error_);
      if (pos < 0) return -1;
      readPos_ = static_cast<uint64_t>(pos);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(readPos_);
    case ZIP_SOURCE_BEGIN_WRITE:
      return BeginWrite();
    case ZIP_SOURCE_WRITE:
      if (!BufferWrite(data, length)) return Fail(ZIP_ER_WRITE, errno);
      writePos_ += length;
      endPos_ = std::max(endPos_, writePos_);
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
      if (args == nullptr) return -1;
      const int64_t base = args->whence == SEEK_SET   ? 0
                           : args->whence == SEEK_CUR ? static_cast<int64_t>(writePos_)
                           : args->whence == SEEK_END ? static_cast<int64_t>(endPos_)
                                                      : -1;
      if (base < 0 || base + args->offset < 0) return Fail(ZIP_ER_SEEK, EINVAL);
      writePos_ = static_cast<uint64_t>(base + args->offset);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(writePos_);
    case ZIP_SOURCE_COMMIT_WRITE:
      return CommitWrite();
    case ZIP_SOURCE_ROLLBACK_WRITE:
      RollbackWrite();
      return 0;
    case ZIP_SOURCE_REMOVE:
      return WriteEmptyArchive();
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      return Fail(ZIP_ER_OPNOTSUPP, 0);
  }
}
