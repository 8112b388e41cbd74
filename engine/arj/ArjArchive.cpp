#include "ArjArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ArjDecoder.h"
#include "LegacyNameDecoder.h"
#include "LittleEndian.h"
#include "ResultCodes.h"
#include "TextCodec.h"
#include "WholeBytes.h"

namespace {

constexpr uint8_t kIdLow = 0x60;
constexpr uint8_t kIdHigh = 0xEA;
constexpr size_t kFixedFields = 30;  // the basic header up to the name
constexpr size_t kReadChunk = 256 * 1024;

// Why this thread's last ReadAt came short: an errno, or 0 when the file ended.
thread_local int t_readError = 0;

// The code of a read that came short: the disk's failure where there was one.
int ShortReadCode() { return t_readError != 0 ? ReadFailureCode(t_readError) : AR_UNEXPECTED_EOF; }

// libdeflate's CRC uses the processor's carry-less multiply where it has one.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  return libdeflate_crc32(crc, data, size);
}

// The zero-terminated text at `from`, ending at `end` when the terminator is missing.
std::string_view TextAt(const uint8_t* header, size_t from, size_t end) {
  if (from >= end) return {};
  const auto* begin = reinterpret_cast<const char*>(header + from);
  const size_t length = strnlen(begin, end - from);
  return {begin, length};
}

}  // namespace

std::string ArjTextToUtf8(std::string_view raw, uint8_t hostOs) {
  return hostOs == kArjHostMsDos ? Cp437ToUtf8(raw) : NameToUtf8(raw);
}

bool ArjEntryHasData(const ArjEntry& entry) {
  return entry.fileType == ARJ_TYPE_BINARY || entry.fileType == ARJ_TYPE_TEXT;
}

int CheckArjEntry(const ArjEntry& entry) {
  switch (entry.fileType) {
    case ARJ_TYPE_DIRECTORY:
    case ARJ_TYPE_VOLUME_LABEL:
    case ARJ_TYPE_CHAPTER_LABEL:
      return AR_OK;
    case ARJ_TYPE_BINARY:
    case ARJ_TYPE_TEXT:
      break;
    default:
      return AR_UNKNOWN_METHOD;  // e.g. Unix special files
  }
  if (entry.flags & ARJ_FLAG_GARBLED) return AR_SKIPPED_ENCRYPTED;
  // A file split over volumes: this archive holds only a part, which alone would
  // pass as a whole (shorter) file.
  if (entry.flags & (ARJ_FLAG_VOLUME | ARJ_FLAG_EXTFILE)) return AR_UNEXPECTED_EOF;
  if (entry.minVersion > 3 || entry.method > 4) return AR_UNKNOWN_METHOD;
  if (entry.method == 4 && entry.archiverVersion == 1) return AR_UNKNOWN_METHOD;
  return AR_OK;
}

ArjArchive::~ArjArchive() {
  if (fd_ >= 0) close(fd_);
}

int ArjArchive::Open(const std::string& path) {
  // Non-blocking, so a named pipe given as the archive cannot stall the open.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return ReadFailureCode(errno);
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return AR_CANNOT_OPEN_ARCHIVE;
  size_ = static_cast<uint64_t>(st.st_size);
  return Walk();
}

int ArjArchive::OpenMemory(std::span<const uint8_t> bytes) {
  memory_ = bytes;
  size_ = bytes.size();
  return Walk();
}

size_t ArjArchive::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  t_readError = 0;
  if (offset >= size_) return 0;
  size = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
  if (fd_ < 0) {
    std::memcpy(buffer, memory_.data() + offset, size);
    return size;
  }
  const ssize_t done = whole_bytes::ReadAt(fd_, buffer, size, offset);
  if (done < 0) {
    t_readError = errno;
    return 0;
  }
  return static_cast<size_t>(done);
}

// The first place in the search range that holds a header id, a plausible size
// and a basic header whose CRC matches.
int ArjArchive::FindMainHeader(uint64_t* offset) const {
  if (size_ < 2) return AR_BAD_STRUCTURE;
  const uint64_t end = std::min<uint64_t>(size_ - 2, kSearchLimit);
  std::vector<uint8_t> bytes(static_cast<size_t>(end) + 4 + kMaxBasicHeader + 4);
  bytes.resize(ReadAt(0, bytes.data(), bytes.size()));
  if (t_readError != 0) return ShortReadCode();
  for (size_t i = 0; i < end; ++i) {
    if (bytes[i] != kIdLow || bytes[i + 1] != kIdHigh) continue;
    if (i + 4 > bytes.size()) break;
    const size_t n = GetLe16(&bytes[i + 2]);
    if (n < kFixedFields || n > kMaxBasicHeader || i + 4 + n + 4 > bytes.size()) continue;
    if (Crc32(&bytes[i + 4], n) == GetLe32(&bytes[i + 4 + n])) {
      *offset = i;
      return AR_OK;
    }
  }
  return AR_BAD_STRUCTURE;
}

int ArjArchive::ReadHeader(uint64_t offset, ArjEntry* entry, uint64_t* next) const {
  uint8_t header[4 + kMaxBasicHeader + 4];
  if (ReadAt(offset, header, 4) != 4) return ShortReadCode();
  if (header[0] != kIdLow || header[1] != kIdHigh) return AR_BAD_STRUCTURE;
  const size_t n = GetLe16(header + 2);
  if (n == 0) {
    *next = 0;  // the end marker
    return AR_OK;
  }
  if (n < kFixedFields || n > kMaxBasicHeader) return AR_BAD_STRUCTURE;
  if (ReadAt(offset + 4, header + 4, n + 4) != n + 4) return ShortReadCode();
  const uint8_t* h = header + 4;
  if (Crc32(h, n) != GetLe32(h + n)) return AR_BAD_STRUCTURE;

  const size_t nameStart = h[0];
  if (nameStart < kFixedFields || nameStart > n) return AR_BAD_STRUCTURE;
  entry->archiverVersion = h[1];
  entry->minVersion = h[2];
  entry->hostOs = h[3];
  entry->flags = h[4];
  entry->method = h[5];
  entry->fileType = h[6];
  entry->timeStamp = GetLe32(h + 8);
  entry->packedSize = GetLe32(h + 12);
  entry->originalSize = GetLe32(h + 16);
  entry->crc = GetLe32(h + 20);
  entry->namePosition = GetLe16(h + 24);
  entry->fileMode = GetLe16(h + 26);
  entry->hostData = GetLe16(h + 28);

  const std::string_view rawName = TextAt(h, nameStart, n);
  const std::string_view rawComment = TextAt(h, nameStart + rawName.size() + 1, n);
  // The name is decoded once every name of the archive is known (Walk).
  entry->name.assign(rawName);
  entry->comment = ArjTextToUtf8(rawComment, entry->hostOs);

  // Extended headers: a size, the data and a CRC each, until a size of 0.
  uint64_t position = offset + 4 + n + 4;
  for (;;) {
    uint8_t sizeBytes[2];
    if (ReadAt(position, sizeBytes, 2) != 2) return ShortReadCode();
    position += 2;
    const uint16_t extended = GetLe16(sizeBytes);
    if (extended == 0) break;
    position += extended + 4u;
    if (position > size_) return AR_UNEXPECTED_EOF;
  }
  entry->dataOffset = position;
  *next = position;
  return AR_OK;
}

int ArjArchive::Walk() {
  uint64_t offset = 0;
  int rc = FindMainHeader(&offset);
  if (rc != AR_OK) return rc;
  uint64_t next = 0;
  rc = ReadHeader(offset, &main_, &next);
  if (t_readError != 0) return ShortReadCode();
  if (rc != AR_OK || next == 0) return AR_BAD_STRUCTURE;

  walkResult_ = AR_OK;
  for (;;) {
    ArjEntry entry;
    walkResult_ = ReadHeader(next, &entry, &next);
    if (walkResult_ != AR_OK || next == 0) break;
    next += entry.packedSize;
    entries_.push_back(std::move(entry));
  }
  DecodeNames();
  return AR_OK;
}

namespace {

NameHost HostOf(uint8_t hostOs) {
  switch (hostOs) {
    case kArjHostUnix: case kArjHostNext: return NameHost::Unix;
    case kArjHostMsDos: case kArjHostOs2: case kArjHostWin95: case kArjHostWin32: return NameHost::Dos;
    default: return NameHost::Unknown;
  }
}

}  // namespace

// One encoding for all the names, decided from all of them; "\\" separates
// folders in the decoded text, where a double-byte character's second byte is
// part of its character.
void ArjArchive::DecodeNames() {
  LegacyNameDecoder names;
  names.Add(main_.name, HostOf(main_.hostOs));
  for (const ArjEntry& e : entries_) names.Add(e.name, HostOf(e.hostOs));
  const auto decode = [&names](ArjEntry& e) {
    e.name = names.Decode(e.name, HostOf(e.hostOs));
    std::replace(e.name.begin(), e.name.end(), '\\', '/');
  };
  decode(main_);
  for (ArjEntry& e : entries_) decode(e);
}

int ArjArchive::Unpack(const ArjEntry& entry, const Sink& sink) const {
  int rc = CheckArjEntry(entry);
  if (rc != AR_OK || !ArjEntryHasData(entry)) return rc;
  uint32_t crc = 0;
  rc = entry.method == 0 ? CopyStored(entry, sink, &crc) : Decode(entry, sink, &crc);
  if (rc != AR_OK) return rc;
  return crc == entry.crc ? AR_OK : AR_BAD_CRC;
}

int ArjArchive::CopyStored(const ArjEntry& entry, const Sink& sink, uint32_t* crc) const {
  if (entry.packedSize != entry.originalSize) return AR_BAD_CRC;
  std::vector<uint8_t> buffer(std::min<size_t>(kReadChunk, entry.packedSize));
  uint64_t offset = entry.dataOffset;
  uint64_t left = entry.packedSize;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
    if (ReadAt(offset, buffer.data(), want) != want) return ShortReadCode();
    *crc = Crc32(buffer.data(), want, *crc);
    if (const int rc = sink({buffer.data(), want}); rc != 0) return rc;
    offset += want;
    left -= want;
  }
  return AR_OK;
}

int ArjArchive::Decode(const ArjEntry& entry, const Sink& sink, uint32_t* crc) const {
  ArjDecoder decoder(entry.method, entry.originalSize);
  std::vector<uint8_t> buffer(std::min<size_t>(kReadChunk, entry.packedSize) +
                              ArjDecoder::kInputMargin);
  size_t begin = 0;
  size_t end = 0;
  uint64_t offset = entry.dataOffset;
  uint64_t left = entry.packedSize;
  for (;;) {
    if (end - begin < ArjDecoder::kInputMargin && left > 0) {
      std::memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      begin = 0;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size() - end));
      if (ReadAt(offset, buffer.data() + end, want) != want) return ShortReadCode();
      offset += want;
      left -= want;
      end += want;
    }
    size_t consumed = 0;
    const auto status = decoder.Run({buffer.data() + begin, end - begin}, left == 0, &consumed);
    begin += consumed;
    if (status == ArjDecoder::Status::BadData) return AR_BAD_CRC;
    const auto out = decoder.output();
    if (!out.empty()) {
      *crc = Crc32(out.data(), out.size(), *crc);
      if (const int rc = sink(out); rc != 0) return rc;
    }
    if (status == ArjDecoder::Status::Done) return AR_OK;
  }
}
