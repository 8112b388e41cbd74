/*
 * Wraps a libarchive reader that reads only the tar format from a file descriptor this class owns.
 * Open must succeed before Next, which moves to each header in turn. ReadData then returns that
 * entry's data in blocks, and HeaderChecksum reads the header's checksum field straight from the
 * file. Libarchive results are turned into the program's result codes, and the destructor frees
 * the reader and closes the descriptor.
 */
#include "TarReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "DiskWalk.h"
#include "ResultCodes.h"
#include "TextCodec.h"

namespace gtkit {

TarReader::~TarReader() {
  if (archive_ != nullptr) archive_read_free(archive_);
  if (fd_ >= 0) close(fd_);
}

int TarReader::Open(const std::string& path) {
  const int rc = OpenArchiveFile(path, &fd_, &fileSize_);
  if (rc != AR_OK) return rc;
  archive_ = archive_read_new();
  if (archive_ == nullptr) return AR_OUT_OF_MEMORY;
  // Plain tar only: a compressed tar is a gzip file with one member.
  archive_read_support_format_tar(archive_);
  // libarchive reads the descriptor in 64 KiB blocks and does not close it; the destructor does.
  if (archive_read_open_fd(archive_, fd_, 64 * 1024) != ARCHIVE_OK) return AR_CANNOT_OPEN_ARCHIVE;
  return AR_OK;
}

int TarReader::ErrorCode() {
  const char* text = archive_error_string(archive_);
  // The substring matches both "Truncated" and "truncated" in libarchive's message; failing that,
  // the errno decides, and anything else counts as a bad structure.
  if (text != nullptr && std::strstr(text, "runcated") != nullptr) return AR_UNEXPECTED_EOF;
  if (archive_errno(archive_) == ENOMEM) return AR_OUT_OF_MEMORY;
  return AR_BAD_STRUCTURE;
}

int TarReader::Next(archive_entry** entry) {
  while (true) {
    const int r = archive_read_next_header(archive_, entry);
    if (r == ARCHIVE_EOF) return kEnd;
    // A warning still gives a usable header, and ARCHIVE_RETRY loops on to try the next header.
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return AR_OK;
    if (r != ARCHIVE_RETRY) return ErrorCode();
  }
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

uint64_t TarReader::position() {
  // Filter index -1 is the raw file side, so this counts bytes read from the file, not decoded
  // data.
  const la_int64_t n = archive_filter_bytes(archive_, -1);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

uint32_t TarReader::HeaderChecksum() {
  const la_int64_t at = archive_read_header_position(archive_);
  char field[8];
  // The checksum field starts 148 bytes into the header block; a failed or short read gives 0.
  if (at < 0 || pread(fd_, field, sizeof field, static_cast<off_t>(at) + 148) != 8) return 0;
  uint32_t value = 0;
  // Leading spaces or NULs are skipped, and the first non-digit after a nonzero digit ends the
  // number: "0012345" followed by a NUL gives octal 12345, which is 5349.
  for (const char c : field) {
    if (c >= '0' && c <= '7')
      value = value * 8 + static_cast<uint32_t>(c - '0');
    else if (value != 0)
      break;
  }
  return value;
}

std::string TarReader::EntryName(archive_entry* entry) {
  std::string name;
  if (const char* utf8 = archive_entry_pathname_utf8(entry))
    name = utf8;
  else if (const char* raw = archive_entry_pathname(entry))
    name = NameToUtf8(raw);
  // A folder's name always ends in '/', unless the name is empty.
  if (IsFolder(entry) && !name.empty() && name.back() != '/') name += '/';
  return name;
}

std::string TarReader::HardlinkTarget(archive_entry* entry) {
  if (const char* utf8 = archive_entry_hardlink_utf8(entry)) return utf8;
  if (const char* raw = archive_entry_hardlink(entry)) return NameToUtf8(raw);
  return {};
}

bool TarReader::IsFolder(archive_entry* entry) { return archive_entry_filetype(entry) == AE_IFDIR; }

}  // namespace gtkit
