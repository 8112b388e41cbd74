// Records that carry archive contents between the explorer, the zip adapter and
// the engine library. Both sides are built by one toolchain, so plain C++ types
// cross the boundary; texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum ArchiveTypeCode : int {
  ARCHIVE_NONE = 0,
  ARCHIVE_ZIP = 0x1000,
  ARCHIVE_ARJ = 0x1001,
  ARCHIVE_JAR = 0x1002,
  ARCHIVE_LHA = 0x1003,
  ARCHIVE_LZH = 0x1004,
  ARCHIVE_TAR = 0x1005,
  ARCHIVE_TGZ = 0x1006,
  ARCHIVE_TAZ = 0x1007,
  ARCHIVE_GZ = 0x1008,
  ARCHIVE_Z = 0x1009,
  ARCHIVE_ARC = 0x1010,
  ARCHIVE_CAB = 0x1011,
  ARCHIVE_RAR = 0x1012,
  ARCHIVE_CHM = 0x1013,
};

struct ArchiveTypeRow {
  int code;
  const char* extension;    // lower case, with its dot
  const char* mimeType;
  const char* shortName;
  const char* description;
};

// The kinds known by extension, in table order (CHM is the engine's alone).
const std::vector<ArchiveTypeRow>& ArchiveTypeTable();
const ArchiveTypeRow* FindArchiveTypeByCode(int code);
const ArchiveTypeRow* FindArchiveTypeByExtension(std::string_view extensionWithDot);
const ArchiveTypeRow* FindArchiveTypeByFilterIndex(int oneBasedIndex);
bool IsSupportedArchiveExtension(std::string_view path);
bool IsZipAdapterType(int code);  // ZIP and JAR go to the zip adapter
extern const char* const kArchiveFilterText;

struct ArchiveItem {
  std::string name;        // path inside the archive as stored
  std::string crc;         // "0x%08X"
  std::string method;
  std::string ratio;       // "%d.%d%%"
  std::string attributes;
  std::string date;
  std::string encryption;  // empty when the lister has none
  uint8_t strippedFlag = 0;
  uint8_t isFolder = 0;
  int32_t reserved = 0;
  uint64_t originalSize = 0;
  uint64_t packedSize = 0;
  int32_t index = 0;
  // The "<..UP>" row of a folder view; known by this flag, never by its name.
  bool isUpItem = false;
};

// Takes listed entries one at a time, so a caller that keeps them its own way
// never holds the whole listing twice.
using ArchiveItemSink = std::function<void(ArchiveItem&& item)>;

struct ArchiveTotals {
  int32_t type = 0;
  std::string path;
  std::string comment;
  int32_t madeByVersion = 0;
  int32_t reserved = 0;
  int32_t neededVersion = 0;  // tenths: 20 means 2.0
  int64_t files = 0;
  int64_t folders = 0;
  int64_t originalTotal = 0;
  int64_t packedTotal = 0;
  int64_t encrypted = 0;
};

// Copies what a back end reports (versions, counts, totals); the caller's type,
// path, comment and reserved field are its own.
void CopyArchiveCounts(const ArchiveTotals& from, ArchiveTotals* to);

// A folder is given as its path followed by a backslash and "*.*".
struct ArchiveSelectionItem {
  std::string path;
  uint8_t reserved1 = 0;
  int32_t reserved2 = 0;
};
