// The container side of ARJ: finds the main header (also behind a self-extracting
// program), walks the file headers and hands an entry's packed data to the
// decoder, checking its CRC. Reads a file or a block of memory; writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum ArjFlags : uint8_t {
  ARJ_FLAG_GARBLED = 0x01,
  ARJ_FLAG_VOLUME = 0x04,
  ARJ_FLAG_EXTFILE = 0x08,
  ARJ_FLAG_PATHSYM = 0x10,
  ARJ_FLAG_BACKUP = 0x20,
};

enum ArjFileType : uint8_t {
  ARJ_TYPE_BINARY = 0,
  ARJ_TYPE_TEXT = 1,
  ARJ_TYPE_COMMENT = 2,
  ARJ_TYPE_DIRECTORY = 3,
  ARJ_TYPE_VOLUME_LABEL = 4,
  ARJ_TYPE_CHAPTER_LABEL = 5,
};

constexpr uint8_t kArjHostMsDos = 0;
constexpr uint8_t kArjHostUnix = 2;
constexpr uint8_t kArjHostOs2 = 5;
constexpr uint8_t kArjHostNext = 8;
constexpr uint8_t kArjHostWin95 = 10;
constexpr uint8_t kArjHostWin32 = 11;

// One basic header, the main header or a file header.
struct ArjEntry {
  uint8_t archiverVersion = 0;
  uint8_t minVersion = 0;
  uint8_t hostOs = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  uint8_t fileType = 0;
  uint32_t timeStamp = 0;  // DOS date in the high word, DOS time in the low word
  uint32_t packedSize = 0;
  uint32_t originalSize = 0;
  uint32_t crc = 0;
  uint16_t namePosition = 0;  // where the file name starts after its folders
  uint16_t fileMode = 0;
  uint16_t hostData = 0;
  std::string name;     // UTF-8 with "/" separators
  std::string comment;  // UTF-8
  uint64_t dataOffset = 0;
};

// The header bytes as stored: names from DOS are CP437, others UTF-8 when valid.
std::string ArjTextToUtf8(std::string_view raw, uint8_t hostOs);

// Whether an entry's data can be unpacked: AR_OK, AR_SKIPPED_ENCRYPTED for a
// garbled entry, AR_UNEXPECTED_EOF for a part of a file split over volumes,
// AR_UNKNOWN_METHOD for a method, version or file type this reader does not know.
// Folders and labels, which carry no data, are AR_OK.
int CheckArjEntry(const ArjEntry& entry);
bool ArjEntryHasData(const ArjEntry& entry);

class ArjArchive {
 public:
  // How far into a file the main header is looked for.
  static constexpr uint64_t kSearchLimit = 25000;
  static constexpr size_t kMaxBasicHeader = 2600;

  ArjArchive() = default;
  ~ArjArchive();
  ArjArchive(const ArjArchive&) = delete;
  ArjArchive& operator=(const ArjArchive&) = delete;

  // Finds and reads the main header, then walks every file header.
  // AR_OK; AR_CANNOT_OPEN_ARCHIVE; AR_BAD_STRUCTURE when there is no main header.
  // A damaged header further on ends the walk: see walkResult().
  int Open(const std::string& path);
  int OpenMemory(std::span<const uint8_t> bytes);

  const ArjEntry& mainHeader() const { return main_; }
  const std::vector<ArjEntry>& entries() const { return entries_; }
  // AR_OK when the walk reached the end marker; AR_BAD_STRUCTURE for a header that
  // fails its checks, AR_UNEXPECTED_EOF for a cut-off archive.
  int walkResult() const { return walkResult_; }

  // Unpacks one entry, passing its bytes in order to `sink` (a non-zero sink result
  // stops with that result), and compares the CRC: AR_OK, AR_BAD_CRC for damaged
  // data, AR_UNEXPECTED_EOF, or CheckArjEntry's refusal.
  using Sink = std::function<int(std::span<const uint8_t>)>;
  int Unpack(const ArjEntry& entry, const Sink& sink) const;

 private:
  size_t ReadAt(uint64_t offset, void* buffer, size_t size) const;
  int FindMainHeader(uint64_t* offset) const;
  int ReadHeader(uint64_t offset, ArjEntry* entry, uint64_t* next) const;
  int Walk();
  void DecodeNames();
  int CopyStored(const ArjEntry& entry, const Sink& sink, uint32_t* crc) const;
  int Decode(const ArjEntry& entry, const Sink& sink, uint32_t* crc) const;

  int fd_ = -1;
  std::span<const uint8_t> memory_;
  uint64_t size_ = 0;
  ArjEntry main_;
  std::vector<ArjEntry> entries_;
  int walkResult_ = 0;
};
