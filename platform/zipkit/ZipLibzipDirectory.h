// libzip 1.7 reads a size or offset of exactly 0xFFFFFFFF as the marker that
// sends it to a ZIP64 field, and refuses an archive that keeps such a value in
// its own field with no ZIP64 field (Info-ZIP's layout, and ours, at that
// size). To libzip alone the directory of such an archive is shown with those
// values in ZIP64 fields: libzip takes sizes and offsets from the directory
// only, so the bytes before it stay the file's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipDirectoryForLibzip {
  uint64_t at = 0;             // where the directory starts, in the file and as shown
  std::vector<uint8_t> bytes;  // the records and end records shown from there on
};

// ZK_OK with `out` filled when the archive at `path` (one file, nothing before
// its entries) holds such a value; ZK_NOTHING_TO_DO when libzip reads it as it
// is; other kit codes when the directory cannot be read.
int DirectoryForLibzip(const std::string& path, ZipDirectoryForLibzip* out);
