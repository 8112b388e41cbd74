#include "ZipZip64Completion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "LittleEndian.h"
#include "NewArchiveCopy.h"
#include "WholeBytes.h"
#include "ZipEndRecords.h"
#include "ZipKit.h"

namespace {

constexpr uint64_t kMarker32 = 0xFFFFFFFF;
constexpr uint64_t kMarker16 = 0xFFFF;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kEndSize = 22;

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

bool ReadAt(int fd, uint64_t at, void* data, size_t size) { return whole_bytes::ReadExactlyAt(fd, data, size, at) == 0; }

int WriteCode() { return ZipKitCodeOfWriteError(errno); }

int WriteAll(int fd, const void* data, size_t size) { return whole_bytes::Write(fd, data, size) ? ZK_OK : WriteCode(); }

// Bytes copied between looks at `keepGoing`: a stop acts within a fraction of a second.
constexpr uint64_t kCopyStep = 8u << 20;

int CopyRange(int from, uint64_t at, uint64_t size, int to, const std::function<bool()>& keepGoing) {
  while (size > 0) {
    if (keepGoing && !keepGoing()) return ZK_APP_CANCELLED;
    loff_t in = static_cast<loff_t>(at);
    const ssize_t n = copy_file_range(from, &in, to, nullptr, std::min<uint64_t>(size, kCopyStep), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
    if (n < 0) return WriteCode();
    if (n == 0) return ZK_UNEXPECTED_EOF;
    at += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  std::vector<uint8_t> buffer(size > 0 ? 1 << 20 : 0);
  return whole_bytes::CopyRange(
      at, size, buffer,
      [from](uint64_t offset, uint8_t* data, size_t n) { return ReadAt(from, offset, data, n) ? ZK_OK : ZK_UNEXPECTED_EOF; },
      [to](const uint8_t* data, size_t n) { return WriteAll(to, data, n); },
      whole_bytes::CopyWatch{.keepGoing = &keepGoing, .stopCode = ZK_APP_CANCELLED});
}

// An extra block without its ZIP64 field; the field's data goes to `zip64`.
std::string WithoutZip64(std::string_view extra, std::string_view* zip64) {
  std::string rest;
  while (extra.size() >= 4) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    const size_t size = std::min<size_t>(GetLe16(p + 2), extra.size() - 4);
    if (GetLe16(p) == 0x0001) {
      if (zip64 != nullptr) *zip64 = extra.substr(4, size);
    } else {
      rest.append(extra.substr(0, 4 + size));
    }
    extra.remove_prefix(4 + size);
  }
  return rest;
}

void AppendLe(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// A central record with its values as they really are.
struct Record {
  uint8_t fixed[kCentralSize];
  std::string name;
  std::string extra;  // without the ZIP64 field
  std::string comment;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  uint64_t offset = 0;
  uint32_t disk = 0;
  bool hadZip64 = false;    // the record held a ZIP64 field
  bool incomplete = false;  // a marked value had no ZIP64 value behind it
  uint64_t newOffset = 0;
};

// Whether a record needs a ZIP64 field: a value larger than its own field holds.
// A value of exactly the marker stands in its field alone, as Info-ZIP's zip
// writes it: unzip 6.0 misreads the entry after one whose ZIP64 field holds it.
bool NeedsZip64(const Record& r, uint64_t offset) {
  return r.unpacked > kMarker32 || r.packed > kMarker32 || offset > kMarker32 || r.disk > kMarker16;
}

// Whether the sizes go in the ZIP64 fields, central and local: once the record
// has a ZIP64 field, every value at the marker must be in it.
bool SizesInZip64(const Record& r, uint64_t offset) {
  return NeedsZip64(r, offset) && std::max(r.unpacked, r.packed) >= kMarker32;
}

// Reads one record at `pos`; a marked value missing from the ZIP64 field is the
// marker's own value, which is how libzip came to leave it out.
bool ParseRecord(const std::vector<uint8_t>& dir, size_t* pos, Record* r) {
  if (dir.size() - *pos < kCentralSize) return false;
  const uint8_t* p = dir.data() + *pos;
  if (GetLe32(p) != 0x02014b50) return false;
  const size_t n = GetLe16(p + 28), e = GetLe16(p + 30), c = GetLe16(p + 32);
  if (dir.size() - *pos < kCentralSize + n + e + c) return false;
  std::memcpy(r->fixed, p, kCentralSize);
  const auto* text = reinterpret_cast<const char*>(p + kCentralSize);
  r->name.assign(text, n);
  std::string_view zip64;
  r->extra = WithoutZip64(std::string_view(text + n, e), &zip64);
  r->hadZip64 = zip64.data() != nullptr;
  r->comment.assign(text + n + e, c);
  r->packed = GetLe32(p + 20);
  r->unpacked = GetLe32(p + 24);
  r->disk = GetLe16(p + 34);
  r->offset = GetLe32(p + 42);
  const auto* z = reinterpret_cast<const uint8_t*>(zip64.data());
  size_t left = zip64.size();
  const auto take = [&](uint64_t* value, uint64_t marker, size_t width) {
    if (*value != marker) return;
    if (left < width) {
      r->incomplete = r->hadZip64;
      return;
    }
    *value = width == 8 ? GetLe64(z) : GetLe32(z);
    z += width;
    left -= width;
  };
  uint64_t disk = r->disk;
  take(&r->unpacked, kMarker32, 8);
  take(&r->packed, kMarker32, 8);
  take(&r->offset, kMarker32, 8);
  take(&disk, kMarker16, 4);
  r->disk = static_cast<uint32_t>(disk);
  *pos += kCentralSize + n + e + c;
  return true;
}

// The local header of `r` as it must be: both sizes in a ZIP64 field when they
// go in the central one, else each in its own field and no ZIP64 field.
bool LocalHeader(int fd, const Record& r, uint64_t end, bool sizesInZip64, std::string* header,
                 uint64_t* oldSize) {
  uint8_t fixed[kLocalSize];
  if (end < r.offset + kLocalSize || !ReadAt(fd, r.offset, fixed, sizeof fixed) ||
      GetLe32(fixed) != 0x04034b50)
    return false;
  const size_t n = GetLe16(fixed + 26), e = GetLe16(fixed + 28);
  *oldSize = kLocalSize + n + e;
  if (end < r.offset + *oldSize) return false;
  std::string texts(n + e, '\0');
  if (!ReadAt(fd, r.offset + kLocalSize, texts.data(), texts.size())) return false;
  if (!sizesInZip64) {
    if (GetLe32(fixed + 18) == kMarker32) PutLe(fixed + 18, r.packed, 4);
    if (GetLe32(fixed + 22) == kMarker32) PutLe(fixed + 22, r.unpacked, 4);
    const std::string extra = WithoutZip64(std::string_view(texts).substr(n), nullptr);
    PutLe(fixed + 28, extra.size(), 2);
    header->assign(reinterpret_cast<const char*>(fixed), sizeof fixed);
    header->append(texts, 0, n);
    header->append(extra);
    return true;
  }
  std::string extra;
  extra.append("\x01\x00\x10\x00", 4);
  AppendLe(&extra, r.unpacked, 8);
  AppendLe(&extra, r.packed, 8);
  extra += WithoutZip64(std::string_view(texts).substr(n), nullptr);
  if (extra.size() > 0xFFFF) return false;
  PutLe(fixed + 4, std::max<uint16_t>(GetLe16(fixed + 4), 45), 2);
  PutLe(fixed + 18, kMarker32, 4);
  PutLe(fixed + 22, kMarker32, 4);
  PutLe(fixed + 28, extra.size(), 2);
  header->assign(reinterpret_cast<const char*>(fixed), sizeof fixed);
  header->append(texts, 0, n);
  header->append(extra);
  return true;
}

// The length of a local header's ZIP64 field; -1 when it has none.
long LocalZip64Length(int fd, uint64_t offset) {
  uint8_t fixed[kLocalSize];
  if (!ReadAt(fd, offset, fixed, sizeof fixed)) return -1;
  std::string texts(size_t{GetLe16(fixed + 26)} + GetLe16(fixed + 28), '\0');
  if (!ReadAt(fd, offset + kLocalSize, texts.data(), texts.size())) return -1;
  std::string_view zip64;
  WithoutZip64(std::string_view(texts).substr(GetLe16(fixed + 26)), &zip64);
  return zip64.data() != nullptr ? static_cast<long>(zip64.size()) : -1;
}

// Whether the record and its local header are not in the form they must have.
bool NeedsRewrite(int fd, const Record& r) {
  if (r.incomplete) return true;
  const long local = LocalZip64Length(fd, r.offset);
  if (SizesInZip64(r, r.offset)) return local < 16;
  return !NeedsZip64(r, r.offset) && (r.hadZip64 || local >= 0);
}

bool CentralRecord(Record& r, std::string* out) {
  std::string zip64;
  const bool inZip64 = NeedsZip64(r, r.newOffset);
  const auto put = [&](uint8_t* field, uint64_t value, uint64_t marker, int width, int zipWidth) {
    if (inZip64 && value >= marker) {
      PutLe(field, marker, width);
      AppendLe(&zip64, value, zipWidth);
    } else {
      PutLe(field, value, width);
    }
  };
  put(r.fixed + 24, r.unpacked, kMarker32, 4, 8);
  put(r.fixed + 20, r.packed, kMarker32, 4, 8);
  put(r.fixed + 42, r.newOffset, kMarker32, 4, 8);
  put(r.fixed + 34, r.disk, kMarker16, 2, 4);
  std::string extra;
  if (!zip64.empty()) {
    AppendLe(&extra, 0x0001, 2);
    AppendLe(&extra, zip64.size(), 2);
    extra += zip64;
    PutLe(r.fixed + 6, std::max<uint16_t>(GetLe16(r.fixed + 6), 45), 2);
  }
  extra += r.extra;
  if (extra.size() > 0xFFFF) return false;
  PutLe(r.fixed + 30, extra.size(), 2);
  out->assign(reinterpret_cast<const char*>(r.fixed), kCentralSize);
  *out += r.name;
  *out += extra;
  *out += r.comment;
  return true;
}

}  // namespace

bool MoveZipCentralRecord(const uint8_t* record, size_t size, uint64_t by, std::string* out) {
  const std::vector<uint8_t> bytes(record, record + size);
  size_t pos = 0;
  Record r;
  if (!ParseRecord(bytes, &pos, &r) || r.incomplete || pos != size) return false;
  r.newOffset = r.offset + by;
  return CentralRecord(r, out);
}

int CompleteZip64Fields(const std::string& path, bool* replaced, const std::function<bool()>& keepGoing,
                        std::vector<ZipEntryPlace>* meant, int* completedFd) {
  *replaced = false;
  Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.get() < 0 || fstat(in.get(), &st) != 0) return ZK_CANNOT_OPEN;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  if (fileSize < kEndSize) return ZK_OK;

  // The end record, as libzip writes it: the last thing in the file.
  const size_t tail = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndSize + 0xFFFF));
  std::vector<uint8_t> buf(tail);
  if (!ReadAt(in.get(), fileSize - tail, buf.data(), tail)) return ZK_UNEXPECTED_EOF;
  size_t at = tail - kEndSize + 1;
  while (at-- > 0)
    if (GetLe32(buf.data() + at) == 0x06054b50 && at + kEndSize + GetLe16(buf.data() + at + 20) == tail) break;
  if (at == SIZE_MAX) return ZK_BAD_STRUCTURE;
  const uint8_t* end = buf.data() + at;
  const uint64_t endAt = fileSize - tail + at;
  uint64_t count = GetLe16(end + 10), dirSize = GetLe32(end + 12), dirOffset = GetLe32(end + 16);
  const std::string comment(reinterpret_cast<const char*>(end + kEndSize), GetLe16(end + 20));
  bool endIncomplete = true;
  uint8_t locator[20];
  uint8_t end64[56];
  if (endAt >= sizeof locator + sizeof end64 && ReadAt(in.get(), endAt - sizeof locator, locator, sizeof locator) &&
      GetLe32(locator) == 0x07064b50 && ReadAt(in.get(), GetLe64(locator + 8), end64, sizeof end64) &&
      GetLe32(end64) == 0x06064b50) {
    count = GetLe64(end64 + 32);
    dirSize = GetLe64(end64 + 40);
    dirOffset = GetLe64(end64 + 48);
    endIncomplete = false;
  } else {
    endIncomplete = count == kMarker16 || dirSize == kMarker32 || dirOffset == kMarker32;
  }
  if (dirOffset + dirSize > endAt || count > dirSize / kCentralSize) return ZK_BAD_STRUCTURE;

  std::vector<uint8_t> dir(static_cast<size_t>(dirSize));
  if (!ReadAt(in.get(), dirOffset, dir.data(), dir.size())) return ZK_UNEXPECTED_EOF;
  // Most archives have no value at a marker: one look at each record tells.
  bool marked = endIncomplete;
  for (size_t pos = 0; !marked && pos + kCentralSize <= dir.size();) {
    const uint8_t* p = dir.data() + pos;
    marked = GetLe32(p + 20) == kMarker32 || GetLe32(p + 24) == kMarker32 ||
             GetLe32(p + 42) == kMarker32 || GetLe16(p + 34) == kMarker16;
    pos += kCentralSize + GetLe16(p + 28) + GetLe16(p + 30) + GetLe16(p + 32);
  }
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
  if (out.get() < 0) return WriteCode();
  const auto fail = [&temp](int rc) {
    unlink(temp.c_str());
    return rc;
  };

  std::vector<Record*> order;
  for (Record& r : records) order.push_back(&r);
  std::sort(order.begin(), order.end(), [](const Record* a, const Record* b) { return a->offset < b->offset; });
  uint64_t written = 0;
  if (!order.empty() && order.front()->offset > 0) {
    if (const int rc = CopyRange(in.get(), 0, order.front()->offset, out.get(), keepGoing); rc != ZK_OK) return fail(rc);
    written = order.front()->offset;
  }
  for (size_t k = 0; k < order.size(); ++k) {
    Record& r = *order[k];
    const uint64_t stop = k + 1 < order.size() ? order[k + 1]->offset : dirOffset;
    std::string header;
    uint64_t oldSize = 0;
    r.newOffset = written;
    if (!LocalHeader(in.get(), r, stop, SizesInZip64(r, r.newOffset), &header, &oldSize))
      return fail(ZK_BAD_STRUCTURE);
    if (const int rc = WriteAll(out.get(), header.data(), header.size()); rc != ZK_OK) return fail(rc);
    // The data and any data descriptor after it go over unchanged.
    if (const int rc = CopyRange(in.get(), r.offset + oldSize, stop - r.offset - oldSize, out.get(), keepGoing); rc != ZK_OK)
      return fail(rc);
    written += header.size() + (stop - r.offset - oldSize);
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
    for (const Record& r : records) meant->push_back({r.name, r.unpacked, r.packed, r.newOffset});
  }
  if (rename(temp.c_str(), path.c_str()) != 0) return fail(ZK_CANNOT_CREATE);
  *replaced = true;
  // Still a copy for a caller that goes on with it, else the file itself.
  if (completedFd != nullptr) *completedFd = out.Release();
  else UnmarkCopy(out.get());
  return ZK_OK;
}
