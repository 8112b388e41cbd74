// A ZIP writer's last look before it reports success: the suite's own reader
// reads the directory just written back from the disk, and it must agree with
// what the writer meant it to hold, entry by entry; each entry's local header
// must stand where its record says. A writer that finds a disagreement fails
// and puts the archive back as it was, rather than leave an archive other
// readers take differently from what it reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipEntryPlace {
  std::string name;  // as stored
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  uint64_t offset = 0;  // of its local header
  bool operator==(const ZipEntryPlace&) const = default;
};

// Every entry of the one-file archive at `path`, in directory order, as the
// suite's reader reads it. Kit codes.
int ReadZipEntryPlaces(const std::string& path, std::vector<ZipEntryPlace>* out);

// ZK_OK when the archive at `path` reads back (given `meant`) with exactly
// those entries in that order, and with each local header from `writtenFrom`
// on (the part just written) where its record says, under its name; else
// ZK_BAD_STRUCTURE, or the code that stopped the reading.
int CheckZipReadsBack(const std::string& path, const std::vector<ZipEntryPlace>* meant, uint64_t writtenFrom = 0);
