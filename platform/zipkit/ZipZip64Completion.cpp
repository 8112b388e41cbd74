#include "ZipZip64Completion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "NewArchiveCopy.h"
#include "WholeBytes.h"
#include "ZipKit.h"
#include "ZipRecordLayouts.h"

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool CompletionReadAt(int fd, uint64_t at, void* data, size_t size) { return whole_bytes::ReadExactlyAt(fd, data, size, at) == 0; }

int CompletionWriteCode() { return ZipKitCodeOfWriteError(errno); }

int WriteAll(int fd, const void* data, size_t size) { return whole_bytes::Write(fd, data, size) ? ZK_OK : CompletionWriteCode(); }

// Bytes copied between looks at `keepGoing`: a stop acts within a fraction of a second.
constexpr uint64_t kCopyStep = 8u << 20;

int CopyRange(int from, uint64_t at, uint64_t size, int to, const std::function<bool()>& keepGoing) {
  while (size > 0) {
    if (keepGoing && !keepGoing()) return ZK_APP_CANCELLED;
    loff_t in = static_cast<loff_t>(at);
    const ssize_t n = copy_file_range(from, &in, to, nullptr, std::min<uint64_t>(size, kCopyStep), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
    if (n < 0) return CompletionWriteCode();
    if (n == 0) return ZK_UNEXPECTED_EOF;
    at += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  std::vector<uint8_t> buffer(size > 0 ? 1 << 20 : 0);
  return whole_bytes::CopyRange(
      at, size, buffer,
      [from](uint64_t offset, uint8_t* data, size_t n) { return CompletionReadAt(from, offset, data, n) ? ZK_OK : ZK_UNEXPECTED_EOF; },
      [to](const uint8_t* data, size_t n) { return WriteAll(to, data, n); },
      whole_bytes::CopyWatch{.keepGoing = &keepGoing, .stopCode = ZK_APP_CANCELLED});
}

// A central record with its values as they really are.
struct Record {
  ZipCentralParts parts;
  uint64_t newOffset = 0;
  uint64_t offset() const { return parts.values.localOffset; }
};

// The record's values with its local header at `offset`.
ZipWideValues ValuesAt(const Record& r, uint64_t offset) {
  ZipWideValues values = r.parts.values;
  values.localOffset = offset;
  return values;
}

// Whether a record needs a ZIP64 field: a value larger than its own field holds.
// A value of exactly the marker stands in its field alone, as Info-ZIP's zip
// writes it: unzip 6.0 misreads the entry after one whose ZIP64 field holds it.
bool NeedsZip64(const Record& r, uint64_t offset) { return ZipValuesNeedZip64(ValuesAt(r, offset)); }

// Whether the sizes go in the ZIP64 fields, central and local: once the record
// has a ZIP64 field, every value at the marker must be in it.
bool SizesInZip64(const Record& r, uint64_t offset) {
  return NeedsZip64(r, offset) && std::max(r.parts.values.unpackedSize, r.parts.values.packedSize) >= kZipMarker32;
}

// Reads one record at `pos`; a marked value missing from the ZIP64 field is the
// marker's own value, which is how libzip came to leave it out.
bool ParseRecord(const std::vector<uint8_t>& dir, size_t* pos, Record* r) {
  size_t used = 0;
  if (!ReadZipCentralParts(dir.data() + *pos, dir.size() - *pos, &r->parts, &used)) return false;
  *pos += used;
  return true;
}

// The local header of `r` as it must be: both sizes in a ZIP64 field when they
// go in the central one, else each in its own field and no ZIP64 field.
bool LocalHeader(int fd, const Record& r, uint64_t end, bool sizesInZip64, std::string* header,
                 uint64_t* oldSize) {
  const ZipWideValues& values = r.parts.values;
  uint8_t fixed[kZipLocalSize];
  ZipLocalHeader local;
  if (end < values.localOffset + kZipLocalSize || !CompletionReadAt(fd, values.localOffset, fixed, sizeof fixed) ||
      !ReadZipLocalHeader(fixed, &local))
    return false;
  *oldSize = local.Size();
  if (end < values.localOffset + *oldSize) return false;
  std::string texts(size_t{local.nameLength} + local.extraLength, '\0');
  if (!CompletionReadAt(fd, values.localOffset + kZipLocalSize, texts.data(), texts.size())) return false;
  const auto* oldExtra = reinterpret_cast<const uint8_t*>(texts.data()) + local.nameLength;
  std::string extra;
  if (sizesInZip64) {
    AppendZip64Field(values, {.unpackedSize = true, .packedSize = true}, &extra);
    local.versionNeeded = std::max(local.versionNeeded, kZip64Version);
    local.packedSize = local.unpackedSize = static_cast<uint32_t>(kZipMarker32);
  } else {
    if (local.packedSize == kZipMarker32) local.packedSize = static_cast<uint32_t>(values.packedSize);
    if (local.unpackedSize == kZipMarker32) local.unpackedSize = static_cast<uint32_t>(values.unpackedSize);
  }
  extra += ZipExtraWithoutZip64(oldExtra, local.extraLength);
  if (extra.size() > 0xFFFF) return false;
  local.extraLength = static_cast<uint16_t>(extra.size());
  header->resize(kZipLocalSize);
  PutZipLocalHeader(local, reinterpret_cast<uint8_t*>(header->data()));
  header->append(texts, 0, local.nameLength);
  header->append(extra);
  return true;
}

// The length of a local header's ZIP64 field; -1 when it has none.
long LocalZip64Length(int fd, uint64_t offset) {
  uint8_t fixed[kZipLocalSize];
  ZipLocalHeader local;
  if (!CompletionReadAt(fd, offset, fixed, sizeof fixed) || !ReadZipLocalHeader(fixed, &local)) return -1;
  std::string texts(size_t{local.nameLength} + local.extraLength, '\0');
  if (!CompletionReadAt(fd, offset + kZipLocalSize, texts.data(), texts.size())) return -1;
  long length = -1;
  ZipExtraWithoutZip64(reinterpret_cast<const uint8_t*>(texts.data()) + local.nameLength, local.extraLength, &length);
  return length;
}

// Whether the record and its local header are not in the form they must have.
bool NeedsRewrite(int fd, const Record& r) {
  if (r.parts.incomplete) return true;
  const uint64_t offset = r.parts.values.localOffset;
  const long local = LocalZip64Length(fd, offset);
  if (SizesInZip64(r, offset)) return local < 16;
  return !NeedsZip64(r, offset) && (r.parts.hadZip64 || local >= 0);
}

bool CentralRecord(const Record& r, std::string* out) {
  ZipCentralParts parts = r.parts;
  parts.values.localOffset = r.newOffset;
  return LayOutZipCentralRecord(parts, NeedsZip64(r, r.newOffset), out);
}

}  // namespace

bool MoveZipCentralRecord(const uint8_t* record, size_t size, uint64_t by, std::string* out) {
  Record r;
  size_t used = 0;
  if (!ReadZipCentralParts(record, size, &r.parts, &used) || r.parts.incomplete || used != size) return false;
  r.newOffset = r.offset() + by;
  return CentralRecord(r, out);
}

int CompleteZip64Fields(const std::string& path, bool* replaced, const std::function<bool()>& keepGoing,
                        std::vector<ZipEntryPlace>* meant, int* completedFd) {
  *replaced = false;
  Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.get() < 0 || fstat(in.get(), &st) != 0) return ZK_CANNOT_OPEN;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  if (fileSize < kZipEndSize) return ZK_OK;

  // The end record, as libzip writes it: the last thing in the file.
  const size_t tail = static_cast<size_t>(std::min<uint64_t>(fileSize, kZipEndSize + 0xFFFF));
  std::vector<uint8_t> buf(tail);
  if (!CompletionReadAt(in.get(), fileSize - tail, buf.data(), tail)) return ZK_UNEXPECTED_EOF;
  ZipEndValues end;
  size_t commentLength = 0;
  size_t at = tail - kZipEndSize + 1;
  while (at-- > 0)
    if (ReadZipEndRecord(buf.data() + at, &end, &commentLength) && at + kZipEndSize + commentLength == tail) break;
  if (at == SIZE_MAX) return ZK_BAD_STRUCTURE;
  const uint64_t endAt = fileSize - tail + at;
  const std::string comment(reinterpret_cast<const char*>(buf.data() + at + kZipEndSize), commentLength);
  bool endIncomplete = end.entries == kZipMarker16 || end.directorySize == kZipMarker32 ||
                       end.directoryOffset == kZipMarker32;
  uint8_t locator[kZip64LocatorSize];
  uint8_t end64[kZip64EndSize];
  uint32_t end64Disk = 0;
  uint64_t end64At = 0;
  if (endAt >= sizeof locator + sizeof end64 && CompletionReadAt(in.get(), endAt - sizeof locator, locator, sizeof locator) &&
      ReadZip64Locator(locator, &end64Disk, &end64At) && CompletionReadAt(in.get(), end64At, end64, sizeof end64) &&
      ReadZip64EndRecord(end64, &end))
    endIncomplete = false;
  const uint64_t count = end.entries, dirSize = end.directorySize, dirOffset = end.directoryOffset;
  if (dirOffset + dirSize > endAt || count > dirSize / kZipCentralSize) return ZK_BAD_STRUCTURE;

  std::vector<uint8_t> dir(static_cast<size_t>(dirSize));
  if (!CompletionReadAt(in.get(), dirOffset, dir.data(), dir.size())) return ZK_UNEXPECTED_EOF;
  // Most archives have no value at a marker: one look at each record tells.
  bool marked = endIncomplete;
  ZipCentralFixed fixed;
  for (size_t pos = 0; !marked && pos + kZipCentralSize <= dir.size() && ReadZipCentralFixed(dir.data() + pos, &fixed);
       pos += fixed.Size())
    marked = Zip64HeldBy(fixed).Any();
  if (!marked) return ZK_OK;

  std::vector<Record> records(static_cast<size_t>(count));
  bool incomplete = endIncomplete;
  size_t pos = 0;
  for (Record& r : records) {
    if (!ParseRecord(dir, &pos, &r)) return ZK_BAD_STRUCTURE;
    incomplete = incomplete || NeedsRewrite(in.get(), r);
  }
  if (!incomplete) return ZK_OK;
  dir = {};

  // A marked copy: a later change in the folder removes it if this process dies.
  std::string temp = NewCopyTemplate(path);
  Fd out(OpenMarkedCopy(&temp));
  if (out.get() < 0) return CompletionWriteCode();
  const auto fail = [&temp](int rc) {
    unlink(temp.c_str());
    return rc;
  };

  std::vector<Record*> order;
  for (Record& r : records) order.push_back(&r);
  std::sort(order.begin(), order.end(), [](const Record* a, const Record* b) { return a->offset() < b->offset(); });
  uint64_t written = 0;
  if (!order.empty() && order.front()->offset() > 0) {
    if (const int rc = CopyRange(in.get(), 0, order.front()->offset(), out.get(), keepGoing); rc != ZK_OK) return fail(rc);
    written = order.front()->offset();
  }
  for (size_t k = 0; k < order.size(); ++k) {
    Record& r = *order[k];
    const uint64_t stop = k + 1 < order.size() ? order[k + 1]->offset() : dirOffset;
    std::string header;
    uint64_t oldSize = 0;
    r.newOffset = written;
    if (!LocalHeader(in.get(), r, stop, SizesInZip64(r, r.newOffset), &header, &oldSize))
      return fail(ZK_BAD_STRUCTURE);
    if (const int rc = WriteAll(out.get(), header.data(), header.size()); rc != ZK_OK) return fail(rc);
    // The data and any data descriptor after it go over unchanged.
    if (const int rc = CopyRange(in.get(), r.offset() + oldSize, stop - r.offset() - oldSize, out.get(), keepGoing); rc != ZK_OK)
      return fail(rc);
    written += header.size() + (stop - r.offset() - oldSize);
  }

  ZipEndValues values;
  values.entries = values.entriesOnDisk = records.size();
  values.directoryOffset = written;
  values.comment = comment;
  std::string batch;
  for (Record& r : records) {
    std::string record;
    if (!CentralRecord(r, &record)) return fail(ZK_BAD_STRUCTURE);
    batch += record;
    values.directorySize += record.size();
    if (batch.size() >= (1u << 20)) {
      if (const int rc = WriteAll(out.get(), batch.data(), batch.size()); rc != ZK_OK) return fail(rc);
      batch.clear();
    }
  }
  values.position = values.directoryOffset + values.directorySize;
  std::vector<uint8_t> endRecords;
  AppendEndRecords(values, &endRecords);
  batch.append(reinterpret_cast<const char*>(endRecords.data()), endRecords.size());
  if (const int rc = WriteAll(out.get(), batch.data(), batch.size()); rc != ZK_OK) return fail(rc);
  if (meant != nullptr) {
    meant->clear();
    for (const Record& r : records) meant->push_back({r.parts.name, r.parts.values.unpackedSize, r.parts.values.packedSize, r.newOffset});
  }
  if (rename(temp.c_str(), path.c_str()) != 0) return fail(ZK_CANNOT_CREATE);
  *replaced = true;
  // Still a copy for a caller that goes on with it, else the file itself.
  if (completedFd != nullptr) *completedFd = out.Release();
  else UnmarkCopy(out.get());
  return ZK_OK;
}
