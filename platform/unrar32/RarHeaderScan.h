// A walk over RAR 4 and RAR 5 block headers for what the data reader does not
// report: packed sizes, CRCs, methods, versions, DOS attributes, per-file
// encryption and a stored archive comment. Data is never decoded here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScannedRarEntry {
  std::string name;         // "/" as separator
  bool nameComparable = false;  // plain ASCII as stored, so it can be matched
  uint64_t packedSize = 0;  // over every volume the file spans
  uint32_t crc = 0;
  unsigned unpackVersion = 0;
  unsigned method = 0;      // 0 stored ... 5 best
  uint32_t attributes = 0;
  bool windowsAttributes = false;  // attributes are DOS/Windows bits
  bool encrypted = false;
  uint64_t unpackedSize = 0;
  unsigned redirectType = 0;   // RAR 5: 1 unix symlink ... 4 hard link, 5 file copy
  std::string redirectTarget;
};

struct ScannedRarArchive {
  std::vector<ScannedRarEntry> entries;
  std::string comment;
  bool headersEncrypted = false;
  bool solid = false;
  bool volume = false;
};

// Volumes in order; a damaged header ends the walk with what was found.
void ScanRarHeaders(const std::vector<std::string>& volumes, ScannedRarArchive* out);
