// Our own reader of an archive's end records and central directory. It gives
// what libzip keeps to itself: versions, raw DOS time, external attributes, AES
// strength and vendor version, flags, and the disk layout of split sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZipKit.h"

class ZipVolumeSet;

struct ZipCentralEntry {
  ZipEntryInfo info;
  uint16_t storedMethod = 0;     // as stored: 99 for an AES entry
  uint8_t aesVendorVersion = 0;  // 1 AE-1, 2 AE-2
  uint32_t diskStart = 0;
  uint64_t localOffset = 0;      // on its disk
  uint64_t joinedOffset = 0;     // in the joined stream
  size_t recordOffset = 0;       // of the raw record in ZipDirectory::raw
  size_t recordSize = 0;
};

struct ZipDirectory {
  std::vector<ZipCentralEntry> entries;  // empty when only the records were read
  uint64_t count = 0;            // of entries, as checked
  std::string comment;           // raw bytes
  uint32_t lastDisk = 0;
  uint64_t directoryOffset = 0;  // joined offset of the first record
  uint64_t shift = 0;            // bytes before the archive's own start (a stub)
  std::vector<uint8_t> raw;      // the central directory as stored
};

// Reads the end records and the directory. Kit codes: ZK_BAD_STRUCTURE for a file
// that is no archive or whose directory is damaged.
int ReadZipDirectory(ZipVolumeSet& volumes, ZipNameDecoder decoder, ZipDirectory* out);
// The same checks, keeping only the records (`raw`, `count`): entries are then
// read one at a time by NextZipEntry, which a long listing needs no more than.
int ReadZipRecords(ZipVolumeSet& volumes, ZipDirectory* out);
// The entry whose record starts at *position (0 for the first) of a directory
// read by ReadZipRecords; moves *position to the next record.
int NextZipEntry(const ZipVolumeSet& volumes, const ZipDirectory& directory,
                 ZipNameDecoder decoder, size_t* position, ZipCentralEntry* entry);
// The number of entries, with the same checks as ReadZipDirectory but nothing kept.
int CountZipDirectory(ZipVolumeSet& volumes, uint64_t* count);

// "%02u/%02u/%04u  %02u:%02u:%02u" of a DOS date and time, month first.
std::string FormatDosDateTime(uint16_t dosDate, uint16_t dosTime);
// Local DOS date and time to seconds since 1970; 0 when invalid.
int64_t DosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime);
