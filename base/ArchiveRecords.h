// Records that carry archive contents between the explorer, the zip adapter and
// the engine library. Both sides are built by one toolchain, so plain C++ types
// cross the boundary; texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveKinds.h"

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
