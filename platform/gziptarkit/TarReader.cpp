#include "TarReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DiskWalk.h"
#include "EntryResults.h"
#include "LibarchiveCalls.h"
#include "ResultCodes.h"
#include "TextCodec.h"
#include "WholeBytes.h"

namespace gtkit {

namespace {
bool ReaderChecksumMatches(const unsigned char* block);
}  // namespace

TarReader::~TarReader() {
  if (archive_ != nullptr) archive_read_free(archive_);
  if (fd_ >= 0) close(fd_);
}

int TarReader::Open(const std::string& path, Reading reading) {
  path_ = path;
  headersOnly_ = reading != Reading::Data;
  const int rc = OpenArchiveFile(path, &fd_, &fileSize_);
  if (rc != AR_OK) return rc;
  firstHeader_ = FirstHeaderOffset();
  damaged_ = firstHeader_ != 0;
  if (reading == Reading::Listing) {
    walker_ = std::make_unique<TarHeaderWalker>(fd_, fileSize_, firstHeader_);
    return AR_OK;
  }
  return StartAt(firstHeader_);
}

int TarReader::NextListed(TarListedEntry* listed) {
  if (walker_ != nullptr) {
    while (true) {
      const TarHeaderWalker::Step step = walker_->Next(listed);
      if (step == TarHeaderWalker::Step::Entry) {
        ++walked_;
        anyEntry_ = true;
        return AR_OK;
      }
      if (step == TarHeaderWalker::Step::End) return EndOfArchive();
      if (step == TarHeaderWalker::Step::Unsure) break;
      damaged_ = true;  // libarchive passes over a bad block the same way
    }
    const int rc = TakeOverFromWalker();
    if (rc != AR_OK) return rc;
  }
  archive_entry* entry = nullptr;
  const int rc = Next(&entry);
  if (rc != AR_OK) return rc;
  listed->name = ShownEntryName(WholeName(entry));
  listed->time = archive_entry_mtime(entry);
  // A hard link has no type of its own here: it is the file (or folder) it names.
  const mode_t type = archive_entry_filetype(entry) != 0 ? archive_entry_filetype(entry)
                      : IsFolder(entry)                  ? AE_IFDIR
                                                         : AE_IFREG;
  listed->mode = archive_entry_perm(entry) | type;
  const la_int64_t size = archive_entry_size(entry);
  listed->size = size > 0 ? static_cast<uint64_t>(size) : 0;
  listed->checksum = HeaderChecksum();
  listed->isFolder = IsFolder(entry);
  return AR_OK;
}

int TarReader::TakeOverFromWalker() {
  walker_.reset();
  damaged_ = firstHeader_ != 0;
  anyEntry_ = false;
  atEnd_ = false;
  entryEnd_ = 0;
  int rc = StartAt(firstHeader_);
  archive_entry* entry = nullptr;
  for (uint64_t i = 0; i < walked_ && rc == AR_OK; ++i) rc = Next(&entry);
  // The walker only gives entries libarchive reads alike.
  return rc == kEnd ? AR_BAD_STRUCTURE : rc;
}

int TarReader::StartAt(uint64_t offset) {
  if (!LoadLibarchive()) return LibarchiveMissingCode(AR_CANNOT_OPEN_ARCHIVE);
  if (archive_ != nullptr) archive_read_free(archive_);
  archive_ = archive_read_new();
  if (archive_ == nullptr) return AR_OUT_OF_MEMORY;
  // Plain tar only: a compressed tar is a gzip file with one member.
  archive_read_support_format_tar(archive_);
  // A block whose checksum holds is a header to GNU tar whatever its other fields
  // hold; libarchive's own test would refuse, say, text in a file's device numbers.
  unsigned char block[512];
  if (ReadBlock(offset, block) && ReaderChecksumMatches(block))
    archive_read_set_format(archive_, ARCHIVE_FORMAT_TAR);
  base_ = offset;
  readAt_ = offset;
  filled_ = 0;
  entryOpen_ = false;
  archive_read_set_read_callback(archive_, &TarReader::ReadCallback);
  archive_read_set_skip_callback(archive_, &TarReader::SkipCallback);
  archive_read_set_callback_data(archive_, this);
  if (archive_read_open1(archive_) != ARCHIVE_OK) {
    const int error = archive_errno(archive_);
    return error > 0 ? ReadFailureCode(error) : AR_CANNOT_OPEN_ARCHIVE;
  }
  return AR_OK;
}

la_ssize_t TarReader::ReadCallback(struct archive* archive, void* self, const void** buffer) {
  auto* reader = static_cast<TarReader*>(self);
  // A read straight on from the last takes a whole block; for headers, the first
  // read after passing over entry data mostly needs the next header chain only.
  const bool onward = reader->readAt_ == reader->bufferAt_ + reader->filled_;
  const size_t want = onward || !reader->headersOnly_ ? kBlockSize : kAheadAfterJump;
  if (reader->buffer_.size() < kBlockSize) reader->buffer_.resize(kBlockSize);
  const ssize_t n = whole_bytes::ReadOnceAt(reader->fd_, reader->buffer_.data(), want, reader->readAt_);
  if (n < 0) {
    reader->readError_ = errno;
    archive_set_error(archive, errno, "Read error");
    return -1;
  }
  reader->bufferAt_ = reader->readAt_;
  reader->filled_ = static_cast<size_t>(n);
  reader->readAt_ += static_cast<uint64_t>(n);
  *buffer = reader->buffer_.data();
  return n;
}

la_int64_t TarReader::SkipCallback(struct archive*, void* self, la_int64_t request) {
  // Reading is by offset: passing over data costs no system call. Never past the
  // end: data cut short is then read for and found missing, wherever the cut falls.
  auto* reader = static_cast<TarReader*>(self);
  if (request <= 0 || reader->readAt_ >= reader->fileSize_) return 0;
  const uint64_t skipped =
      std::min(static_cast<uint64_t>(request), reader->fileSize_ - reader->readAt_);
  reader->readAt_ += skipped;
  return static_cast<la_int64_t>(skipped);
}

namespace {

bool ReaderChecksumMatches(const unsigned char* block) {
  uint32_t stored = 0;
  int digits = 0;
  for (int i = 148; i < 156; ++i) {
    if (block[i] >= '0' && block[i] <= '7') {
      stored = stored * 8 + static_cast<uint32_t>(block[i] - '0');
      ++digits;
    } else if (digits != 0) {
      break;
    }
  }
  if (digits == 0) return false;
  uint32_t sum = 0;
  int32_t signedSum = 0;
  for (int i = 0; i < 512; ++i) {
    const unsigned char c = i >= 148 && i < 156 ? ' ' : block[i];
    sum += c;
    signedSum += static_cast<signed char>(c);
  }
  return stored == sum || static_cast<int32_t>(stored) == signedSum;
}

bool ReaderIsZeroBlock(const unsigned char* block) {
  for (int i = 0; i < 512; ++i)
    if (block[i] != 0) return false;
  return true;
}

// A number as GNU tar reads one: after one NUL some tars leave when the field
// before overflowed, and leading blanks, octal digits ending in a blank, a NUL or
// the field's end (what follows is not read), or a positive base-256 number. A
// field that starts at its end mark reads as 0.
bool SoundNumberField(const unsigned char* field, size_t size) {
  if (field[0] & 0x80) return field[0] == 0x80;
  size_t i = field[0] == '\0' ? 1 : 0;
  while (i < size && std::isspace(field[i])) ++i;
  if (i == size) return false;
  while (i < size && field[i] >= '0' && field[i] <= '7') ++i;
  return i == size || field[i] == '\0' || std::isspace(field[i]);
}

// The value of a field SoundNumberField accepts.
uint64_t OctalField(const unsigned char* field, size_t size) {
  uint64_t value = 0;
  if (field[0] & 0x80) {
    for (size_t i = 1; i < size; ++i) value = value << 8 | field[i];
    return value;
  }
  size_t i = field[0] == '\0' ? 1 : 0;
  while (i < size && std::isspace(field[i])) ++i;
  for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i)
    value = value * 8 + static_cast<uint64_t>(field[i] - '0');
  return value;
}

}  // namespace

uint64_t TarReader::FirstHeaderOffset() {
  // GNU tar skips what is no header at the start; libarchive would refuse the file.
  // Junk is looked through for a while only: a file that is no tar costs little.
  constexpr uint64_t kMaxJunk = 1 << 20;
  std::vector<unsigned char> chunk(64 * 1024);
  for (uint64_t at = 0; at < fileSize_ && at < kMaxJunk; at += chunk.size()) {
    const ssize_t n = pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (n < 512) return 0;
    for (size_t i = 0; i + 512 <= static_cast<size_t>(n); i += 512) {
      const unsigned char* block = chunk.data() + i;
      if (ReaderChecksumMatches(block) || (at + i == 0 && ReaderIsZeroBlock(block))) return at + i;
    }
  }
  return 0;
}

bool TarReader::ZerosFrom(uint64_t offset) {
  std::vector<unsigned char> chunk(64 * 1024);
  for (uint64_t at = offset; at < fileSize_;) {
    const ssize_t n = pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (n <= 0) return true;
    for (ssize_t i = 0; i < n; ++i)
      if (chunk[static_cast<size_t>(i)] != 0) return false;
    at += static_cast<uint64_t>(n);
  }
  return true;
}

bool TarReader::OnlyLabelsFrom(uint64_t offset) {
  unsigned char block[512];
  for (uint64_t at = offset; at < fileSize_;) {
    if (!ReadBlock(at, block)) return ZerosFrom(at);
    if (ReaderIsZeroBlock(block)) return ZerosFrom(at);
    // A pax global header or a GNU volume label describes the archive, not an entry.
    const char type = static_cast<char>(block[156]);
    if (!ReaderChecksumMatches(block) || (type != 'g' && type != 'V') ||
        !SoundNumberField(block + 124, 12))
      return false;
    const uint64_t size = OctalField(block + 124, 12);
    if (size > fileSize_) return false;
    at += 512 + ((size + 511) & ~uint64_t{511});
  }
  return true;
}

int TarReader::ErrorCode() {
  // The disk failed a read of the archive: no damage of its own.
  if (readError_ != 0) return ReadFailureCode(readError_);
  const char* text = archive_error_string(archive_);
  if (text != nullptr && std::strstr(text, "runcated") != nullptr) return AR_UNEXPECTED_EOF;
  if (archive_errno(archive_) == ENOMEM) return AR_OUT_OF_MEMORY;
  return AR_BAD_STRUCTURE;
}

int TarReader::Next(archive_entry** entry) {
  while (true) {
    int rc = FinishEntry();
    if (rc != AR_OK) return rc;
    if (atEnd_) return EndOfArchive();
    // Where the next header chain starts, should libarchive refuse it.
    if (entryOpen_ && archive_read_data_skip(archive_) != ARCHIVE_OK) return ErrorCode();
    entryOpen_ = false;
    const uint64_t chainAt = position();
    if (!RoomForChainAt(chainAt)) return AR_OUT_OF_MEMORY;
    const int r = archive_read_next_header(archive_, entry);
    if (r == ARCHIVE_EOF) return EndOfArchive();
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
      anyEntry_ = true;
      entryOpen_ = true;
      if (ReadHeaderChain(*entry)) return NamesConverted(*entry) ? AR_OK : AR_OUT_OF_MEMORY;
      // Its data cannot be found; libarchive goes on from the block after the header.
      damaged_ = true;
      continue;
    }
    if (r == ARCHIVE_RETRY) {
      damaged_ = true;  // a bad checksum: libarchive looks for the next header
      continue;
    }
    // libarchive refuses an extended header over its limit for names; one that
    // holds nothing that places or names the entry is passed over, as GNU tar
    // passes over records it does not know.
    uint64_t next = 0;
    if (!OversizedHeaderSkippable(chainAt, &next)) {
      // A name too long for libarchive is that entry's damage; GNU tar reads on.
      if (!OversizedChainEnd(chainAt, &next)) return ErrorCode();
      damaged_ = true;
    }
    if ((rc = StartAt(next)) != AR_OK) return rc;
  }
}

int TarReader::EndOfArchive() {
  // A lone zero block first would make an empty archive of entries behind it.
  if (!anyEntry_ && !damaged_ && !OnlyLabelsFrom(firstHeader_)) damaged_ = true;
  return kEnd;
}

int TarReader::FinishEntry() {
  const uint64_t end = entryEnd_;
  entryEnd_ = 0;
  if (end == 0) return AR_OK;
  entryOpen_ = false;
  if (archive_read_data_skip(archive_) == ARCHIVE_OK && position() == end) return AR_OK;
  // libarchive lost count of a sparse member's data: the next header is where the
  // member's own size says.
  if (end >= fileSize_) {
    atEnd_ = true;
    return AR_OK;
  }
  return StartAt(end);
}

namespace {

// The head of the pax record at the start of `text` ("LENGTH key=value\n"): the
// whole record's length and where its key begins. False when it is no record.
bool PaxRecordHead(std::string_view text, uint64_t* length, size_t* keyAt) {
  size_t digits = 0;
  uint64_t value = 0;
  while (digits < text.size() && digits < 19 && text[digits] >= '0' && text[digits] <= '9')
    value = value * 10 + static_cast<uint64_t>(text[digits++] - '0');
  if (digits == 0 || digits == text.size() || text[digits] != ' ' || value <= digits + 1)
    return false;
  *length = value;
  *keyAt = digits + 1;
  return true;
}

// The decimal value of the pax record `key` in the records `data`; -1 without one.
int64_t PaxNumber(std::string_view data, std::string_view key) {
  uint64_t length = 0;
  size_t keyAt = 0;
  for (size_t at = 0; at < data.size(); at += length) {
    if (!PaxRecordHead(data.substr(at), &length, &keyAt) || length > data.size() - at) return -1;
    const std::string_view record = data.substr(at + keyAt, length - keyAt);
    if (record.size() > key.size() && record.substr(0, key.size()) == key &&
        record[key.size()] == '=') {
      // Eighteen digits hold any size a file can have.
      const size_t first = key.size() + 1;
      int64_t value = 0;
      const size_t last = std::min(record.size(), first + 18);
      for (size_t i = first; i < last && record[i] >= '0' && record[i] <= '9'; ++i)
        value = value * 10 + (record[i] - '0');
      return value;
    }
  }
  return -1;
}

// The value of the pax record `key` in `data` when it holds a NUL.
std::optional<std::string> PaxTextWithNul(std::string_view data, std::string_view key) {
  uint64_t length = 0;
  size_t keyAt = 0;
  std::optional<std::string> found;
  for (size_t at = 0; at < data.size(); at += length) {
    if (!PaxRecordHead(data.substr(at), &length, &keyAt) || length > data.size() - at) break;
    std::string_view record = data.substr(at + keyAt, length - keyAt);
    if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
    if (record.size() > key.size() && record.substr(0, key.size()) == key &&
        record[key.size()] == '=') {
      const std::string_view value = record.substr(key.size() + 1);
      // The last record of a key counts, as in every reader.
      found.reset();
      if (value.find('\0') != std::string_view::npos) found = std::string(value);
    }
  }
  return found;
}

bool IsExtension(char type) { return type == 'x' || type == 'g' || type == 'L' || type == 'K'; }

}  // namespace

bool TarReader::ReadHeaderChain(archive_entry* entry) {
  const la_int64_t position = archive_read_header_position(archive_);
  la_int64_t at = position;
  if (at >= 0) at += static_cast<la_int64_t>(base_);
  checksumAt_ = -1;
  const bool sparse = archive_entry_sparse_count(entry) > 0;
  int64_t paxSize = -1;
  extensionBytes_ = 0;
  paxPathWithNul_.reset();
  paxLinkWithNul_.reset();
  // Long-name and pax blocks come before the entry's own header; each has a size.
  for (int block = 0; block < 8 && at >= 0; ++block) {
    unsigned char header[512];
    if (!ReadBlock(static_cast<uint64_t>(at), header)) return true;
    if (block == 0) {
      std::memcpy(checksumField_, header + 148, sizeof checksumField_);
      checksumAt_ = position;
    }
    if (!SoundNumberField(header + 124, 12)) return false;
    const char type = static_cast<char>(header[156]);
    const uint64_t size = OctalField(header + 124, 12);
    if (!IsExtension(type)) {
      // A sparse pax member ends where its size says; libarchive may lose count.
      if (sparse && paxSize >= 0 && static_cast<uint64_t>(paxSize) <= fileSize_)
        entryEnd_ = static_cast<uint64_t>(at) + 512 +
                    ((static_cast<uint64_t>(paxSize) + 511) & ~uint64_t{511});
      return true;
    }
    extensionBytes_ += size;
    if (type == 'x' && size <= kAhead) {
      std::string records(size, '\0');
      const ssize_t n = pread(fd_, records.data(), size, static_cast<off_t>(at) + 512);
      if (n == static_cast<ssize_t>(size)) {
        if (sparse) paxSize = PaxNumber(records, "size");
        paxPathWithNul_ = PaxTextWithNul(records, "path");
        paxLinkWithNul_ = PaxTextWithNul(records, "linkpath");
      }
    }
    at += static_cast<la_int64_t>(512 + ((size + 511) & ~uint64_t{511}));
  }
  return true;
}

namespace {

// Whether memory for the names of a header chain with `extensionBytes` of long
// names and pax records is free now. Each name is held as bytes, UTF-8 and wide
// characters, several copies on the way: sixteen times covers them.
bool RoomForNames(uint64_t extensionBytes) {
  const uint64_t room = 16 * (extensionBytes + 1024);
  // Volatile: a compiler may otherwise drop an allocation nobody uses.
  void* volatile probe = room < (uint64_t{1} << 40) ? std::malloc(static_cast<size_t>(room)) : nullptr;
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

}  // namespace

bool TarReader::RoomForChainAt(uint64_t at) {
  uint64_t bytes = 0;
  unsigned char header[512];
  for (int block = 0; block < 8 && ReadBlock(at, header); ++block) {
    if (!IsExtension(static_cast<char>(header[156])) || !SoundNumberField(header + 124, 12)) break;
    const uint64_t size = OctalField(header + 124, 12);
    // libarchive takes no extension over 1 MiB, nor one past the file's end.
    if (size > (uint64_t{1} << 20) || size > fileSize_) break;
    bytes += size;
    at += 512 + ((size + 511) & ~uint64_t{511});
  }
  return bytes == 0 || RoomForNames(bytes);
}

bool TarReader::NamesConverted(archive_entry* entry) const {
  if (extensionBytes_ > 0 && !RoomForNames(extensionBytes_)) return false;
  archive_entry_pathname(entry);
  archive_entry_pathname_utf8(entry);
  archive_entry_hardlink(entry);
  archive_entry_hardlink_utf8(entry);
  archive_entry_symlink(entry);
  archive_entry_symlink_utf8(entry);
  return true;
}

bool TarReader::OversizedHeaderSkippable(uint64_t at, uint64_t* next) {
  unsigned char header[512];
  if (!ReadBlock(at, header) || !ReaderChecksumMatches(header) ||
      (header[156] != 'x' && header[156] != 'g') || !SoundNumberField(header + 124, 12))
    return false;
  constexpr uint64_t kLibarchiveLimit = 1 << 20;
  const uint64_t size = OctalField(header + 124, 12);
  if (size <= kLibarchiveLimit || size > fileSize_ - at - 512) return false;
  // Records are read through a window; only their lengths and keys are looked at.
  constexpr size_t kWindow = 64 * 1024;
  constexpr size_t kKeyPart = 64;
  std::vector<char> window(kWindow);
  uint64_t windowAt = 0;
  size_t filled = 0;
  for (uint64_t recordAt = 0; recordAt < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kKeyPart, size - recordAt));
    if (recordAt < windowAt || recordAt + want > windowAt + filled) {
      windowAt = recordAt;
      filled = static_cast<size_t>(std::min<uint64_t>(kWindow, size - recordAt));
      if (pread(fd_, window.data(), filled, static_cast<off_t>(at + 512 + recordAt)) !=
          static_cast<ssize_t>(filled))
        return false;
    }
    const std::string_view part(window.data() + (recordAt - windowAt), want);
    uint64_t length = 0;
    size_t keyAt = 0;
    if (!PaxRecordHead(part, &length, &keyAt) || length > size - recordAt) return false;
    const std::string_view key = part.substr(keyAt);
    for (const std::string_view placing : {"path=", "linkpath=", "size=", "GNU.sparse."})
      if (key.substr(0, placing.size()) == placing) return false;
    recordAt += length;
  }
  *next = at + 512 + ((size + 511) & ~uint64_t{511});
  return *next <= fileSize_;
}

bool TarReader::OversizedChainEnd(uint64_t at, uint64_t* next) {
  constexpr uint64_t kLibarchiveLimit = 1 << 20;
  bool oversized = false;
  for (int block = 0; block < 8 && at < fileSize_; ++block) {
    unsigned char header[512];
    if (!ReadBlock(at, header) || !ReaderChecksumMatches(header) || !SoundNumberField(header + 124, 12))
      return false;
    const uint64_t size = OctalField(header + 124, 12);
    if (size > fileSize_ - at) return false;
    const uint64_t end = at + 512 + ((size + 511) & ~uint64_t{511});
    if (!IsExtension(static_cast<char>(header[156]))) {
      *next = end;
      return oversized && end <= fileSize_;
    }
    oversized = oversized || size > kLibarchiveLimit;
    at = end;
  }
  return false;
}

int TarReader::ReadData(const void** data, size_t* size, int64_t* offset) {
  la_int64_t off = 0;
  const int r = archive_read_data_block(archive_, data, size, &off);
  *offset = off;
  if (r == ARCHIVE_EOF) {
    *size = 0;
    return AR_OK;
  }
  if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return AR_OK;
  return ErrorCode();
}

bool TarReader::DataRun(archive_entry* entry, uint64_t* offset, uint64_t* size) {
  const la_int64_t stored = archive_entry_size(entry);
  if (!entryOpen_ || stored < 0 || archive_entry_sparse_count(entry) > 0) return false;
  // Nothing of the data is taken yet: it starts where reading stands.
  *offset = position();
  *size = static_cast<uint64_t>(stored);
  return *offset % 512 == 0 && *offset <= fileSize_ && *size <= fileSize_ - *offset;
}

uint64_t TarReader::position() {
  if (walker_ != nullptr) return walker_->position();
  const la_int64_t n = archive_filter_bytes(archive_, -1);
  return base_ + (n > 0 ? static_cast<uint64_t>(n) : 0);
}

bool TarReader::ReadBlock(uint64_t offset, unsigned char* block) {
  // Mostly the header was just read into libarchive's view of the file: no read at all.
  if (offset >= bufferAt_ && offset + 512 <= bufferAt_ + filled_) {
    std::memcpy(block, buffer_.data() + (offset - bufferAt_), 512);
    return true;
  }
  if (offset < aheadAt_ || offset + 512 > aheadAt_ + ahead_.size()) {
    // Headers close together (small entries) are read many at a time; after a
    // big entry's data only the next header chain is.
    const bool near = offset >= aheadAt_ && offset < aheadAt_ + 2 * kAhead;
    const size_t want = near ? kAhead : kAheadAfterJump;
    ahead_.resize(want);
    const ssize_t n = pread(fd_, ahead_.data(), want, static_cast<off_t>(offset));
    ahead_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    aheadAt_ = offset;
    if (ahead_.size() < 512) return false;
  }
  std::memcpy(block, ahead_.data() + (offset - aheadAt_), 512);
  return true;
}

uint32_t TarReader::HeaderChecksum() {
  const la_int64_t at = archive_read_header_position(archive_);
  char field[8];
  if (at >= 0 && at == checksumAt_)
    std::memcpy(field, checksumField_, sizeof field);
  else if (at < 0 || pread(fd_, field, sizeof field, static_cast<off_t>(base_ + at) + 148) != 8)
    return 0;
  uint32_t value = 0;
  for (const char c : field) {
    if (c >= '0' && c <= '7')
      value = value * 8 + static_cast<uint32_t>(c - '0');
    else if (value != 0)
      break;
  }
  return value;
}

namespace {

// A name as a key that every spelling of one path shares ("./a/", "a").
uint64_t NameKey(std::string_view name) {
  while (name.size() >= 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return std::hash<std::string_view>{}(name);
}

// `text` with each backslash doubled, as GNU tar lists one.
std::string QuotedBackslashes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (const char c : text) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

// The bytes of `raw` that are no UTF-8 as GNU tar lists them ("\351"), and
// its backslashes doubled, so no other name can be shown so.
std::string Escaped(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    const auto lead = static_cast<unsigned char>(raw[i]);
    if (lead == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0x80 || (i + length <= raw.size() && IsValidUtf8(raw.substr(i, length)))) {
      out.append(raw.substr(i, length));
      i += length;
    } else {
      const char octal[] = {'\\', static_cast<char>('0' + (lead >> 6)), static_cast<char>('0' + ((lead >> 3) & 7)),
                            static_cast<char>('0' + (lead & 7))};
      out.append(octal, sizeof octal);
      ++i;
    }
  }
  return out;
}

// `target` of a link in the folder of `linkName`, as one path ("a/../b" is "b").
std::string Resolved(std::string_view linkName, std::string_view target) {
  std::vector<std::string_view> parts;
  const auto add = [&parts](std::string_view path) {
    for (size_t at = 0; at <= path.size();) {
      const size_t slash = std::min(path.find('/', at), path.size());
      const std::string_view part = path.substr(at, slash - at);
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      at = slash + 1;
    }
    return true;
  };
  while (!linkName.empty() && linkName.back() == '/') linkName.remove_suffix(1);
  const size_t slash = linkName.rfind('/');
  if (slash != std::string_view::npos && !add(linkName.substr(0, slash))) return {};
  if (!add(target)) return {};
  std::string path;
  for (const std::string_view part : parts) path.append(path.empty() ? "" : "/").append(part);
  return path;
}

}  // namespace

bool TarReader::ReadsAsLegacy(std::string_view raw, std::string* text) {
  const bool utf8 = IsValidUtf8(raw);
  if (utf8 && !LegacyNameDecoder::Utf8ReadingIsUnlikely(raw)) return false;
  LearnNames();
  *text = utf8 ? names_->DecodeUtf8Name(raw, NameHost::Unix) : names_->Decode(raw, NameHost::Unix);
  return *text != raw;
}

void TarReader::LearnNames() {
  if (names_ != nullptr) return;
  names_ = std::make_unique<LegacyNameDecoder>();
  GatherLegacyNames();
  quotesNames_ = AnyNameEscaped();
}

bool TarReader::AnyNameEscaped() {
  TarReader scan;
  if (scan.Open(path_, Reading::HeadersOnly) != AR_OK) return false;
  archive_entry* entry = nullptr;
  while (scan.Next(&entry) == AR_OK) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) continue;
    const std::string_view raw(name);
    const bool utf8 = IsValidUtf8(raw);
    if (utf8 && !LegacyNameDecoder::Utf8ReadingIsUnlikely(raw)) continue;
    const std::string text = utf8 ? names_->DecodeUtf8Name(raw, NameHost::Unix) : names_->Decode(raw, NameHost::Unix);
    if (text != raw && TakenByUtf8Name(text)) return true;
  }
  return false;
}

bool TarReader::TakenByUtf8Name(std::string_view text) const {
  return !text.empty() && utf8Names_.count(NameKey(text)) != 0;
}

std::string TarReader::NameText(std::string_view raw) {
  std::string text;
  if (!ReadsAsLegacy(raw, &text)) {
    // A backslash is doubled once any name is shown with escapes.
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
    LearnNames();
    return quotesNames_ ? QuotedBackslashes(raw) : std::string(raw);
  }
  if (TakenByUtf8Name(text)) return Escaped(raw);
  return quotesNames_ ? QuotedBackslashes(text) : text;
}

std::string TarReader::ShownAs(std::string_view stored) {
  if (stored.find('\\') == std::string_view::npos) return std::string(stored);
  LearnNames();
  return quotesNames_ ? QuotedBackslashes(stored) : std::string(stored);
}

void TarReader::GatherLegacyNames() {
  TarReader scan;
  if (scan.Open(path_, Reading::HeadersOnly) != AR_OK) return;
  // The decoder needs a sample, not every name of a big archive; the UTF-8
  // names are all noted, as any may be the reading of another.
  constexpr size_t kSample = 64 * 1024;
  size_t taken = 0;
  archive_entry* entry = nullptr;
  while (scan.Next(&entry) == AR_OK) {
    const char* name = archive_entry_pathname(entry);
    for (const char* raw : {name, archive_entry_hardlink(entry), archive_entry_symlink(entry)}) {
      if (raw == nullptr) continue;
      const std::string_view view(raw);
      if (IsValidUtf8(view)) {
        if (raw == name && std::any_of(view.begin(), view.end(), [](char c) { return c & 0x80; }))
          utf8Names_.insert(NameKey(view));
      } else if (taken < kSample) {
        names_->Add(view, NameHost::Unix);
        taken += view.size();
      }
    }
  }
}

std::string TarReader::EntryName(archive_entry* entry) {
  std::string name;
  // A name that is UTF-8 (a plain ASCII one among them) is taken as it is: it
  // costs no character-set lookup per entry.
  if (const char* raw = archive_entry_pathname(entry))
    name = NameText(raw);
  else if (const char* utf8 = archive_entry_pathname_utf8(entry))
    name = utf8;
  if (IsFolder(entry) && !name.empty() && name.back() != '/') name += '/';
  return name;
}

std::string TarReader::HardlinkTarget(archive_entry* entry) {
  if (const char* raw = archive_entry_hardlink(entry)) return NameText(raw);
  if (const char* utf8 = archive_entry_hardlink_utf8(entry)) return utf8;
  return {};
}

std::string TarReader::WholeName(archive_entry* entry) {
  if (!paxPathWithNul_) return EntryName(entry);
  std::string name = NameText(*paxPathWithNul_);
  if (IsFolder(entry) && !name.empty() && name.back() != '/') name += '/';
  return name;
}

std::string TarReader::WholeSymlinkTarget(archive_entry* entry) {
  const char* stored = archive_entry_symlink(entry);
  const std::string raw = paxLinkWithNul_ ? *paxLinkWithNul_ : stored != nullptr ? stored : "";
  std::string text;
  if (!ReadsAsLegacy(raw, &text)) return raw;
  // The target names an entry by its path from the link's folder.
  return TakenByUtf8Name(text) || TakenByUtf8Name(Resolved(WholeName(entry), text)) ? Escaped(raw) : text;
}

std::string TarReader::WholeHardlinkTarget(archive_entry* entry) {
  return paxLinkWithNul_ ? NameText(*paxLinkWithNul_) : HardlinkTarget(entry);
}

bool TarReader::IsFolder(archive_entry* entry) { return archive_entry_filetype(entry) == AE_IFDIR; }

}  // namespace gtkit
