#include "ZipAppend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NewArchiveCopy.h"
#include "WholeBytes.h"
#include "ZipArchiveData.h"
#include "ZipCentralDirectory.h"
#include "ZipKit.h"
#include "ZipReadBack.h"
#include "ZipRecordLayouts.h"
#include "ZipTailGuard.h"
#include "ZipVolumeSet.h"
#include "ZipZip64Completion.h"

namespace {

constexpr size_t kCopyBlock = 1 << 20;
constexpr uint64_t kChunk = 256 * 1024;

int WriteCode(int error) { return ZipKitCodeOfWriteError(error); }

// Whether unzip 6.0 misreads the record after this one: it keeps a size of
// exactly 0xFFFFFFFF that it read from a ZIP64 field for the next record, and
// takes the next ZIP64 field to start with it. Such a record, where the
// format puts that size in a ZIP64 field (the record needs one), goes last.
bool UnzipMisreadsTheNext(const ZipEntryPlace& entry) {
  return (entry.unpacked == kZipMarker32 || entry.packed == kZipMarker32) &&
         (entry.offset > kZipMarker32 || entry.unpacked > kZipMarker32 || entry.packed > kZipMarker32);
}

// The new entries' records as they are to stand in the archive: each local
// header offset moved by `by`, every value laid out again as the ZIP64
// completion lays it out (a record that gets a ZIP64 field holds each value at
// its marker there, in the format's order). `places` (the records' entries,
// offsets moved) are put in the order the records take.
int MoveRecords(const std::vector<uint8_t>& records, std::vector<ZipEntryPlace>* places, uint64_t by,
                std::vector<uint8_t>* out) {
  out->reserve(records.size() + 64);
  std::vector<uint8_t> last;
  std::vector<ZipEntryPlace> lastPlaces, order;
  size_t pos = 0;
  std::string moved;
  for (ZipEntryPlace& place : *places) {
    ZipCentralFixed fixed;
    const uint8_t* p = records.data() + pos;
    if (records.size() - pos < kZipCentralSize || !ReadZipCentralFixed(p, &fixed)) return ZK_BAD_STRUCTURE;
    const size_t size = fixed.Size();
    if (records.size() - pos < size) return ZK_BAD_STRUCTURE;
    if (!MoveZipCentralRecord(p, size, by, &moved)) return ZK_BAD_STRUCTURE;
    place.offset += by;
    const bool goesLast = UnzipMisreadsTheNext(place);
    (goesLast ? last : *out).insert((goesLast ? last : *out).end(), moved.begin(), moved.end());
    (goesLast ? lastPlaces : order).push_back(std::move(place));
    pos += size;
  }
  out->insert(out->end(), last.begin(), last.end());
  order.insert(order.end(), lastPlaces.begin(), lastPlaces.end());
  *places = std::move(order);
  return pos == records.size() ? ZK_OK : ZK_BAD_STRUCTURE;
}

// The end records of a directory of `count` records, `size` bytes long, at
// `offset`: the ZIP64 ones too when a value reaches its field's marker.
std::vector<uint8_t> EndRecords(uint64_t count, uint64_t size, uint64_t offset, const std::string& comment) {
  ZipEndValues values;
  values.entries = values.entriesOnDisk = count;
  values.directorySize = size;
  values.directoryOffset = offset;
  values.position = offset + size;
  values.madeBy = 0x0300 | kZip64Version;  // made on Unix
  values.comment = comment;
  std::vector<uint8_t> out;
  AppendEndRecords(values, &out);
  return out;
}

// The writes into the archive, in order from where the old directory began,
// gathered so that each ends on a multiple of kChunk (the last aside): a kill
// or a power loss then leaves each of the journal's pieces old or new, never
// half of each. A test stops the process before write number
// BRONTAL_TEST_APPEND_STOP_AT, to kill it there.
class ArchiveWriter {
 public:
  ArchiveWriter(int fd, uint64_t at, const std::function<bool()>& keepGoing)
      : fd_(fd), at_(at), keepGoing_(keepGoing), crc_(static_cast<uint32_t>(crc32(0, nullptr, 0))) {
    if (const char* stop = getenv("BRONTAL_TEST_APPEND_STOP_AT")) stopAt_ = strtol(stop, nullptr, 10);
    chunk_.reserve(kChunk);
  }

  // Before each write; a code other than ZK_OK ends the splice.
  int Step() {
    if (++steps_ == stopAt_) raise(SIGSTOP);
    return keepGoing_() ? ZK_OK : ZK_APP_CANCELLED;
  }

  int Write(const uint8_t* data, size_t size) {
    crc_ = static_cast<uint32_t>(crc32(crc_, data, static_cast<uInt>(size)));
    while (size > 0) {
      const size_t room = static_cast<size_t>(kChunk - (at_ + chunk_.size()) % kChunk);
      const size_t take = std::min(room, size);
      chunk_.insert(chunk_.end(), data, data + take);
      data += take;
      size -= take;
      if (take == room)
        if (const int rc = Flush(); rc != ZK_OK) return rc;
    }
    return ZK_OK;
  }

  // Writes what is gathered.
  int Flush() {
    if (chunk_.empty()) return ZK_OK;
    if (const int rc = Step(); rc != ZK_OK) return rc;
    if (!whole_bytes::WriteAt(fd_, chunk_.data(), chunk_.size(), at_)) return WriteCode(errno);
    at_ += chunk_.size();
    chunk_.clear();
    return ZK_OK;
  }

  uint64_t at() const { return at_; }
  // The checksum of everything given to Write.
  uint32_t crc() const { return crc_; }

 private:
  int fd_;
  uint64_t at_;
  const std::function<bool()>& keepGoing_;
  uint32_t crc_;
  std::vector<uint8_t> chunk_;
  long stopAt_ = 0;
  long steps_ = 0;
};

// Hands `sink` `size` bytes of `fd` from `offset`: 0, EIO for a file cut
// short, or what `sink` returned.
int ReadInto(int fd, uint64_t offset, uint64_t size, const std::function<int(const uint8_t*, size_t)>& sink) {
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(size, kCopyBlock)));
  return whole_bytes::CopyRange(
      offset, size, block,
      [fd](uint64_t at, uint8_t* data, size_t n) { return whole_bytes::ReadExactlyAt(fd, data, n, at); }, sink);
}

}  // namespace

ZipAppend::ZipAppend(std::string archivePath, const ArchiveWriteLock* lock)
    : archivePath_(std::move(archivePath)), lock_(lock) {}

ZipAppend::~ZipAppend() {
  if (archiveFd_ >= 0) close(archiveFd_);
  if (!entriesPath_.empty()) unlink(entriesPath_.c_str());
}

zip_t* ZipAppend::OpenEntries(int* rc) {
  *rc = ZK_OK;
  // Written in place only where that changes nothing else: not through another
  // name of the same file (a backup's hard link would change with it), and only
  // an archive that starts at the file's start on one disk.
  // Something else at the journal's name (a user's file, a link, a pipe) is
  // left as it is, and the archive written anew instead.
  if (ZipAppendJournalNameTaken(archivePath_)) return nullptr;
  archiveFd_ = open(archivePath_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  struct stat st;
  if (archiveFd_ < 0 || fstat(archiveFd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return nullptr;
  ZipVolumeSet volumes;
  ZipDirectory old;
  if (volumes.Open(archivePath_) != ZK_OK || ReadZipRecords(volumes, &old) != ZK_OK || old.shift != 0 ||
      old.lastDisk != 0 || volumes.stamp().inode != static_cast<uint64_t>(st.st_ino) ||
      old.directoryOffset + old.directorySize > static_cast<uint64_t>(st.st_size))
    return nullptr;
  // The new entries go over the old directory: no old entry may lie there or past it.
  ZipRecordReader records(volumes, old);
  ZipCentralEntry entry;
  for (uint64_t i = 0; i < old.count; ++i)
    if (records.Next(nullptr, false, &entry, false) != ZK_OK || entry.joinedOffset >= old.directoryOffset)
      return nullptr;
  if (ReadZipEntryPlaces(archivePath_, &meant_) != ZK_OK || meant_.size() != old.count) return nullptr;
  directoryOffset_ = old.directoryOffset;
  directorySize_ = old.directorySize;
  count_ = old.count;
  comment_ = old.comment;
  oldEnd_ = static_cast<uint64_t>(st.st_size);

  // A marked copy, its name taken here; the target writes it anew and holds
  // it until it goes: a later change in the folder removes it if this process
  // dies before its keeper starts.
  std::string name = NewCopyTemplate(archivePath_);
  const int fd = OpenMarkedCopy(&name);
  if (fd < 0) {
    *rc = WriteCode(errno);
    return nullptr;
  }
  close(fd);
  entriesPath_ = name;
  target_ = std::make_unique<ZipWriteTarget>(entriesPath_, 0, true);
  target_->KeepAsCopy();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = target_->CreateSource(&error);
  entries_ = source != nullptr ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
  if (entries_ == nullptr) {
    if (source != nullptr) zip_source_free(source);
    *rc = ZipKitCodeOfLibzipError(zip_error_code_zip(&error), zip_error_code_system(&error));
  }
  zip_error_fini(&error);
  return entries_;
}

int ZipAppend::Splice(const std::string* comment, const std::function<bool()>& keepGoing) {
  // The new entries as libzip wrote them: their bytes, then their records.
  ZipVolumeSet fresh;
  ZipDirectory added;
  int rc = fresh.Open(entriesPath_);
  if (rc == ZK_OK) rc = LocateZipRecords(fresh, &added);
  if (rc != ZK_OK) return rc;
  if (added.shift != 0 || added.lastDisk != 0) return ZK_BAD_STRUCTURE;
  std::vector<uint8_t> records(static_cast<size_t>(added.directorySize));
  if (!fresh.ReadAt(added.directoryOffset, records.data(), records.size())) return ZK_UNEXPECTED_EOF;
  int entriesFd = -1;
  uint64_t entriesAt = 0;
  if (added.directoryOffset > 0 && !fresh.InOneFile(0, added.directoryOffset, &entriesFd, &entriesAt))
    return ZK_UNEXPECTED_EOF;

  // They go where the old directory began; the old records follow them.
  const uint64_t start = directoryOffset_;
  std::vector<ZipEntryPlace> addedPlaces;
  if ((rc = ReadZipEntryPlaces(entriesPath_, &addedPlaces)) != ZK_OK) return rc;
  if (addedPlaces.size() != added.count) return ZK_BAD_STRUCTURE;
  std::vector<uint8_t> moved;
  if ((rc = MoveRecords(records, &addedPlaces, start, &moved)) != ZK_OK) return rc;
  meant_.insert(meant_.end(), addedPlaces.begin(), addedPlaces.end());
  const uint64_t newDirectory = start + added.directoryOffset;
  const std::vector<uint8_t> end = EndRecords(count_ + added.count, directorySize_ + moved.size(), newDirectory,
                                              comment != nullptr ? *comment : comment_);

  // Only the archive this run's lock found is changed.
  struct stat st;
  const ArchiveIdentity now = ArchiveIdentity::Of(archivePath_);
  if ((lock_ != nullptr && !lock_->ArchiveUnchanged()) || fstat(archiveFd_, &st) != 0 ||
      now.inode != static_cast<uint64_t>(st.st_ino) || now.device != static_cast<uint64_t>(st.st_dev) ||
      static_cast<uint64_t>(st.st_size) != oldEnd_)
    return ZK_ARCHIVE_CHANGED;

  // Everything written from `start` on, the old records read from `recordsFd`.
  const auto written = [&](int recordsFd, uint64_t recordsAt) -> ZipAppendBytes {
    return [&, recordsFd, recordsAt](const std::function<int(const uint8_t*, size_t)>& sink) {
      int error = added.directoryOffset > 0 ? ReadInto(entriesFd, entriesAt, added.directoryOffset, sink) : 0;
      if (error == 0 && directorySize_ > 0) error = ReadInto(recordsFd, recordsAt, directorySize_, sink);
      if (error == 0) error = sink(moved.data(), moved.size());
      if (error == 0) error = sink(end.data(), end.size());
      return error;
    };
  };
  ZipTailGuard guard;
  if ((rc = guard.Begin(archiveFd_, start, oldEnd_, archivePath_, entriesPath_, written(archiveFd_, start))) != ZK_OK)
    return rc;
  ArchiveWriter writer(archiveFd_, start, keepGoing);
  const int readError = written(guard.savedFd(), 0)([&](const uint8_t* data, size_t size) {
    rc = writer.Write(data, size);
    return rc == ZK_OK ? 0 : -1;
  });
  if (rc == ZK_OK && readError != 0) rc = ZK_UNEXPECTED_EOF;
  if (rc == ZK_OK) rc = writer.Flush();
  // The journal vouches for these bytes only: anything else written is undone.
  if (rc == ZK_OK && writer.crc() != guard.writtenCrc()) rc = ZK_UNEXPECTED;
  // The old end lay further on only if the new records are shorter than the old
  // end records with their comment.
  if (rc == ZK_OK && writer.at() < oldEnd_ && ftruncate(archiveFd_, static_cast<off_t>(writer.at())) != 0)
    rc = WriteCode(errno);
  if (rc == ZK_OK && fsync(archiveFd_) != 0) rc = WriteCode(errno);
  if (rc == ZK_OK) rc = CheckZipReadsBack(archivePath_, &meant_, start);
  if (rc == ZK_OK) rc = writer.Step();
  if (rc != ZK_OK) {
    // The archive as it was counts more than this run's own failure.
    if (const int restored = guard.Restore(); restored != ZK_OK) return restored;
    return rc;
  }
  guard.Commit();
  return ZK_OK;
}
