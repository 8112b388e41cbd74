// The last single-file archive whose records were all checked, remembered
// while its file is unchanged: the test or extraction of the whole archive
// that follows its identification (each made by a kit of its own) need not
// check and count every record again before it starts.
#pragma once

#include <cstdint>
#include <optional>

class ZipVolumeSet;
struct ZipDirectory;

struct ZipCheckedRecords {
  uint64_t count = 0;
  uint64_t unpackedTotal = 0;
  bool needsLibcrypto = false;  // some entry does
  // Where the records lay: a reading that finds them elsewhere takes nothing remembered.
  uint64_t directoryOffset = 0;
  uint64_t directorySize = 0;
};

// `directory`: every record read and checked.
void RememberCheckedRecords(const ZipVolumeSet& volumes, const ZipDirectory& directory);
// What was remembered of this very file, when it has not changed since.
std::optional<ZipCheckedRecords> CheckedRecordsOf(const ZipVolumeSet& volumes);
