#include "LhaArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ChangeWhileRead.h"
#include "SizelessFile.h"
#include "Lh5Encoder.h"
#include "LhaCrc16.h"
#include "ResultCodes.h"
#include "UnLha32.h"
#include "WholeBytes.h"

namespace {

// Written, and Stop asked, a block at a time: a slow disk takes one in a tenth of a second.
constexpr size_t kFlushSize = 256 << 10;
constexpr uint8_t kOsUnix = 'U';
constexpr size_t kHeaderCrcOffset = 27;  // the common extended header comes first

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

struct ExtHeader {
  uint8_t type;
  std::vector<uint8_t> data;
};

// A level-2 header: 26 fixed bytes, then extended headers each ending in the
// size of the next one.
// Sizes of 4 GiB or more go into extended header 0x42 (64-bit compressed and
// original sizes); the 32-bit fields then keep the low halves.
constexpr uint64_t kWideSize = 0xFFFFFFFFull;

void Put64(std::vector<uint8_t>& out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

std::vector<uint8_t> BuildHeader(const char* method, uint64_t packed, uint64_t original,
                                 int64_t modified, uint16_t crc, const std::string& name,
                                 bool folder, uint32_t mode, bool wide = false,
                                 const std::string* linkTarget = nullptr) {
  std::string path = name;
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string folderPart;
  std::string leaf = path;
  if (folder) {
    folderPart = path;
    leaf.clear();
  } else if (const size_t slash = path.rfind('/'); slash != std::string::npos) {
    folderPart = path.substr(0, slash);
    leaf = path.substr(slash + 1);
  }

  if (linkTarget != nullptr) leaf += "|" + *linkTarget;

  std::vector<ExtHeader> ext;
  ext.push_back({0x00, {0, 0}});  // CRC-16 of the whole header, filled in last
  if (!leaf.empty()) ext.push_back({0x01, std::vector<uint8_t>(leaf.begin(), leaf.end())});
  if (!folderPart.empty()) {
    std::vector<uint8_t> dir;
    for (const char c : folderPart) dir.push_back(c == '/' ? 0xFF : static_cast<uint8_t>(c));
    dir.push_back(0xFF);
    ext.push_back({0x02, std::move(dir)});
  }
  if (wide || packed >= kWideSize || original >= kWideSize) {
    std::vector<uint8_t> sizes;
    Put64(sizes, packed);
    Put64(sizes, original);
    ext.push_back({0x42, std::move(sizes)});
  }
  if (mode != 0) {
    std::vector<uint8_t> perm;
    const uint32_t type = linkTarget != nullptr ? 0120000u : folder ? 0040000u : 0100000u;
    Put16(perm, type | (mode & 07777));
    ext.push_back({0x50, std::move(perm)});
  }

  std::vector<uint8_t> h;
  Put16(h, 0);  // total size, set below
  h.insert(h.end(), method, method + 5);
  Put32(h, static_cast<uint32_t>(packed));
  Put32(h, static_cast<uint32_t>(original));
  Put32(h, static_cast<uint32_t>(modified < 0 ? 0 : modified));
  h.push_back(0x20);
  h.push_back(2);
  Put16(h, crc);
  h.push_back(kOsUnix);
  Put16(h, ext.empty() ? 0 : static_cast<uint32_t>(ext[0].data.size() + 3));
  for (size_t i = 0; i < ext.size(); ++i) {
    h.push_back(ext[i].type);
    h.insert(h.end(), ext[i].data.begin(), ext[i].data.end());
    Put16(h, i + 1 < ext.size() ? static_cast<uint32_t>(ext[i + 1].data.size() + 3) : 0);
  }
  // A size whose low byte is 0 would read as the end marker.
  if ((h.size() & 0xFF) == 0) h.push_back(0);
  h[0] = static_cast<uint8_t>(h.size());
  h[1] = static_cast<uint8_t>(h.size() >> 8);
  const uint16_t headerCrc = LhaCrc16Update(0, h.data(), h.size());
  h[kHeaderCrcOffset] = static_cast<uint8_t>(headerCrc);
  h[kHeaderCrcOffset + 1] = static_cast<uint8_t>(headerCrc >> 8);
  return h;
}

int ErrnoResult() { return UNLHA_ERROR_SYSTEM | WriteFailureCode(errno); }

}  // namespace

std::vector<uint8_t> LhaArchiveWriter::BuildMember(const std::string& name,
                                                   std::span<const uint8_t> data, int64_t modified,
                                                   uint32_t mode, bool store) {
  const uint16_t crc = LhaCrc16Update(0, data.data(), data.size());
  std::vector<uint8_t> packed;
  const bool compressed =
      !store && data.size() > 1 && Lh5Encoder::Encode(data, packed, data.size() - 1);
  const std::span<const uint8_t> body = compressed ? std::span<const uint8_t>(packed) : data;
  std::vector<uint8_t> member =
      BuildHeader(compressed ? "-lh5-" : "-lh0-", body.size(), data.size(), modified, crc, name, false, mode);
  member.insert(member.end(), body.begin(), body.end());
  return member;
}

namespace {

constexpr size_t kReadSize = 1 << 20;

// Reads the source from its start in pieces, up to `size` bytes or its end if
// it shrank, until `piece` returns false. The bytes read; -1 on a read error.
template <typename Piece>
int64_t ReadSource(int fd, uint64_t size, Piece&& piece) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return -1;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(size, kReadSize)));
  uint64_t done = 0;
  while (done < size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - done));
    const ssize_t n = whole_bytes::ReadOnce(fd, chunk.data(), want);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
    if (!piece(chunk.data(), static_cast<size_t>(n))) break;
  }
  return static_cast<int64_t>(done);
}

struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// The member is written in one pass with a placeholder header that is filled in
// afterwards; data that lh5 does not shrink is read a second time and stored.
// A file that shrinks is stored as far as it goes, one that grows at the size
// it had when opened.
int LhaArchiveWriter::AddFile(const std::string& name, const std::string& sourcePath, bool store,
                              std::string* changed) {
  const int file = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  // Gone since it was found is a missing file; any other refusal is the system's own.
  if (file < 0) return errno == ENOENT ? UNLHA_ERROR_SOURCE : UNLHA_ERROR_SYSTEM | ReadFailureCode(errno);
  const FileCloser closer{file};
  struct stat st {};
  if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return UNLHA_ERROR_SOURCE;
  // One that lists as 0 bytes and holds data (a /proc file) is stored as read.
  int fd = file;
  uint64_t spooled = 0;
  const int copy = st.st_size == 0 ? SpoolSizelessFile(file, folder_, &spooled) : -1;
  const FileCloser copyCloser{copy};
  if (copy >= 0) {
    fd = copy;
    st.st_size = static_cast<off_t>(spooled);
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const int64_t modified = st.st_mtim.tv_sec;
  const uint32_t mode = st.st_mode & 07777;
  // The header keeps its length when its sizes are filled in.
  const bool wide = size >= kWideSize;

  if (const int rc = Flush(); rc != UNLHA_OK) return rc;
  const off_t headerAt = ::lseek(fd_, 0, SEEK_CUR);
  if (headerAt < 0) return UNLHA_ERROR_WRITE;
  std::vector<uint8_t> header = BuildHeader("-lh0-", 0, 0, modified, 0, name, false, mode, wide);
  if (const int rc = Write(header.data(), header.size()); rc != UNLHA_OK) return rc;
  const uint64_t dataAt = static_cast<uint64_t>(headerAt) + header.size();

  uint16_t crc = 0;
  uint64_t packed = 0;
  uint64_t length = size;  // the bytes stored
  int rc = UNLHA_OK;
  bool compressed = !store && size > 1;
  if (compressed) {
    std::vector<uint8_t> out;
    Lh5Encoder encoder(out);
    // False once writing failed or the data stopped shrinking.
    auto drain = [&] {
      packed += out.size();
      rc = Write(out.data(), out.size());
      out.clear();
      return rc == UNLHA_OK && packed < size;
    };
    bool packsSmaller = true;
    const int64_t got = ReadSource(fd, size, [&](const uint8_t* data, size_t n) {
      crc = LhaCrc16Update(crc, data, n);
      encoder.Feed({data, n});
      return packsSmaller = drain();
    });
    if (got < 0) return UNLHA_ERROR_SOURCE;
    length = static_cast<uint64_t>(got);
    if (packsSmaller) {
      encoder.Finish();
      drain();
    }
    if (rc != UNLHA_OK) return rc;
    compressed = packsSmaller && packed < length;
  }
  if (!compressed) {
    // Back to the start of the member's data, whatever the first pass wrote.
    if ((rc = Flush()) != UNLHA_OK) return rc;
    if (::ftruncate(fd_, static_cast<off_t>(dataAt)) != 0 ||
        ::lseek(fd_, static_cast<off_t>(dataAt), SEEK_SET) < 0)
      return ErrnoResult();
    crc = 0;
    const int64_t got = ReadSource(fd, size, [&](const uint8_t* data, size_t n) {
      crc = LhaCrc16Update(crc, data, n);
      rc = Write(data, n);
      return rc == UNLHA_OK;
    });
    if (rc != UNLHA_OK) return rc;
    if (got < 0) return UNLHA_ERROR_SOURCE;
    length = packed = static_cast<uint64_t>(got);
  }
  if ((rc = Flush()) != UNLHA_OK) return rc;
  if (changed != nullptr) *changed = ChangeWhileRead(file, st, length);
  header = BuildHeader(compressed ? "-lh5-" : "-lh0-", packed, length, modified, crc, name, false,
                       mode, wide);
  if (::pwrite(fd_, header.data(), header.size(), headerAt) != static_cast<ssize_t>(header.size()))
    return ErrnoResult();
  return UNLHA_OK;
}

int LhaArchiveWriter::AddFolder(const std::string& name, int64_t modified, uint32_t mode) {
  const std::vector<uint8_t> header = BuildHeader("-lhd-", 0, 0, modified, 0, name, true, mode);
  return Write(header.data(), header.size());
}

int LhaArchiveWriter::AddSymlink(const std::string& name, const std::string& target, int64_t modified) {
  const std::vector<uint8_t> header =
      BuildHeader("-lhd-", 0, 0, modified, 0, name, false, 0777, false, &target);
  return Write(header.data(), header.size());
}

int LhaArchiveWriter::CopyRaw(const LhaSource& source, uint64_t offset, uint64_t size) {
  std::vector<uint8_t> chunk(std::min<uint64_t>(size, kFlushSize));
  while (size > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, chunk.size()));
    if (source.ReadAt(offset, chunk.data(), want) != static_cast<int64_t>(want))
      return UNLHA_ERROR_OPEN;
    if (const int rc = Write(chunk.data(), want); rc != UNLHA_OK) return rc;
    offset += want;
    size -= want;
  }
  return UNLHA_OK;
}

int LhaArchiveWriter::Finish() {
  const uint8_t end = 0;
  if (const int rc = Write(&end, 1); rc != UNLHA_OK) return rc;
  return Flush();
}

int LhaArchiveWriter::Write(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return buffer_.size() >= kFlushSize ? Flush() : UNLHA_OK;
}

int LhaArchiveWriter::Flush() {
  if (!whole_bytes::Write(fd_, buffer_.data(), buffer_.size())) return ErrnoResult();
  written_ += buffer_.size();
  buffer_.clear();
  if (keepGoing_ && !keepGoing_(written_)) return UNLHA_ERROR_STOPPED;
  return UNLHA_OK;
}
