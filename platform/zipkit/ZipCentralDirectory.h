// Our own reader of an archive's end records and central directory. It gives
// what libzip keeps to itself: versions, raw DOS time, external attributes, AES
// strength and vendor version, flags, and the disk layout of split sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LegacyNameDecoder.h"
#include "ZipKit.h"
#include "ZipRecordLayouts.h"

class ZipVolumeSet;

struct ZipCentralEntry {
  ZipEntryInfo info;
  uint16_t storedMethod = 0;     // as stored: 99 for an AES entry
  uint8_t aesVendorVersion = 0;  // 1 AE-1, 2 AE-2
  uint32_t diskStart = 0;
  uint64_t localOffset = 0;      // on its disk
  uint64_t joinedOffset = 0;     // in the joined stream
  size_t recordOffset = 0;       // of its record in the directory (ZipDirectory::raw when kept)
  size_t recordSize = 0;
};

// A WinZip AES entry, which only libcrypto decrypts; told by its record alone,
// without its name. Strong encryption is refused before any decryption.
inline bool ZipEntryNeedsLibcrypto(const ZipCentralEntry& entry) {
  const uint16_t flags = entry.info.generalFlags;
  return (flags & 1) != 0 && (flags & 0x40) == 0 && entry.storedMethod == 99;
}

struct ZipDirectory {
  std::vector<ZipCentralEntry> entries;  // empty when only the records were read
  uint64_t count = 0;            // of entries, as checked
  std::string comment;           // raw bytes
  uint32_t lastDisk = 0;
  uint64_t directoryOffset = 0;  // joined offset of the first record
  uint64_t directorySize = 0;
  uint64_t shift = 0;            // bytes before the archive's own start (a stub)
  uint64_t unpackedTotal = 0;    // of every entry, once every record was read
  bool needsLibcrypto = false;   // some entry does, once every record was read
  std::vector<uint8_t> raw;      // the central directory as stored (full reading only)
  // The encoding of the names stored without the UTF-8 flag, decided from all
  // of them (LearnZipNames); shared by every reader of these records.
  std::shared_ptr<LegacyNameDecoder> names;
};

// Takes every record's unflagged name into `out->names`, which decides their
// encoding; the records must be located.
void LearnZipNames(const ZipVolumeSet& volumes, ZipDirectory* out);

// Reads the end records and the directory; with a decoder, names in the
// encoding LearnZipNames decides. Kit codes: ZK_BAD_STRUCTURE for a file
// that is no archive or whose directory is damaged.
// Without `withDates` the entries' date texts stay empty: an extraction shows none.
int ReadZipDirectory(ZipVolumeSet& volumes, ZipNameDecoder decoder, ZipDirectory* out,
                     bool withDates = true);
// The same checks, keeping only where the records lie (`count`, `directoryOffset`,
// `directorySize`, `shift`), for a ZipRecordReader to read them again one at a time.
int ReadZipRecords(ZipVolumeSet& volumes, ZipDirectory* out);
// Where the records lie, from the end records alone: the records themselves are
// left to a ZipRecordReader, which checks each as it reads it.
int LocateZipRecords(ZipVolumeSet& volumes, ZipDirectory* out);

// The records of a directory, in order, each checked; after the last one the
// rest of the directory is checked too. Records not in memory are read through
// a window of fixed size, so a long listing needs no more memory than that.
class ZipRecordReader {
 public:
  ZipRecordReader(const ZipVolumeSet& volumes, const ZipDirectory& directory);
  ~ZipRecordReader();
  ZipRecordReader(const ZipRecordReader&) = delete;
  ZipRecordReader& operator=(const ZipRecordReader&) = delete;

  // The next record; its name and texts only `withTexts`, its date text then
  // only `withDate`. ZK_NOTHING_TO_DO after the last.
  int Next(ZipNameDecoder decoder, bool withTexts, ZipCentralEntry* entry, bool withDate = true);
  // The next record's stored name, when it is not flagged UTF-8 nor given by a
  // valid Unicode path field, into `names`; the record is not checked further.
  int LearnName(LegacyNameDecoder* names);

 private:
  // Holds the largest possible record; small enough to stay in the core's cache.
  static constexpr size_t kWindow = 256 * 1024;
  static_assert(kWindow >= kZipCentralSize + 3 * 0xFFFF);
  bool Fill(size_t needed);

  const ZipVolumeSet& volumes_;
  uint64_t start_;
  uint64_t size_;
  uint64_t shift_;
  uint64_t count_;
  LegacyNameDecoder* names_;  // the directory's, for the names of Next
  uint64_t read_ = 0;
  std::unique_ptr<uint8_t[]> window_;  // unless the directory's records are in memory
  const uint8_t* data_ = nullptr;       // the window, or the records in memory
  uint64_t windowAt_ = 0;               // directory offset of data_[0]
  size_t filled_ = 0;
  size_t pos_ = 0;
};

// The stored name, extra field and comment of an entry's record; the record must
// be in `directory.raw` (a full reading).
struct ZipRecordTexts {
  std::string_view name;
  std::string_view extra;
  std::string_view comment;
};
ZipRecordTexts RecordTextsOf(const ZipDirectory& directory, const ZipCentralEntry& entry);

// Local DOS date and time to seconds since 1970; 0 when invalid.
int64_t DosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime);
