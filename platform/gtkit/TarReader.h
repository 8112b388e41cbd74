// Reads a plain tar file (ustar, GNU, pax, v7) entry by entry through libarchive.
#pragma once

#include <cstdint>
#include <string>

struct archive;
struct archive_entry;

namespace gtkit {

class TarReader {
 public:
  TarReader() = default;
  ~TarReader();
  TarReader(const TarReader&) = delete;
  TarReader& operator=(const TarReader&) = delete;

  // AR_OK or AR_CANNOT_OPEN_ARCHIVE.
  int Open(const std::string& path);
  // AR_OK with `entry` set, kEnd after the last entry, or the error's code.
  static constexpr int kEnd = -2;
  int Next(archive_entry** entry);
  // Reads the current entry's data in blocks; AR_OK at its end.
  int ReadData(const void** data, size_t* size, int64_t* offset);

  struct archive* handle() {
    return archive_;
  }
  uint64_t fileSize() const { return fileSize_; }
  // Bytes of the file consumed so far.
  uint64_t position();
  // The checksum field of the current entry's header block.
  uint32_t HeaderChecksum();

  // The entry's name in UTF-8, as stored (a folder ends in "/").
  static std::string EntryName(archive_entry* entry);
  static bool IsFolder(archive_entry* entry);
  // The name a hard link entry points at, in UTF-8.
  static std::string HardlinkTarget(archive_entry* entry);

 private:
  int ErrorCode();

  struct archive* archive_ = nullptr;
  int fd_ = -1;
  uint64_t fileSize_ = 0;
};

}  // namespace gtkit
