#include "ZipCentralDirectory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "DosTime.h"
#include "EntryDateText.h"
#include "LittleEndian.h"
#include "TextCodec.h"
#include "ZipEntryNames.h"
#include "ZipRecordLayouts.h"
#include "ZipVolumeSet.h"

namespace {

// Large buffers written front to back take their pages in one call rather than
// a fault each, which costs far more on a virtual machine.
void PrefaultForWriting(void* data, size_t size) {
  constexpr size_t kWorthIt = 256 * 1024;
  if (size < kWorthIt) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
  // An older kernel refuses the advice: the pages then come one fault at a time.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

struct EndRecord {
  uint64_t position = 0;  // joined offset of the end record
  uint64_t directoryEnd = 0;  // where the directory ends: the ZIP64 end record, else the end record
  uint32_t disk = 0;
  uint32_t directoryDisk = 0;
  uint64_t entries = 0;
  uint64_t directorySize = 0;
  uint64_t directoryOffset = 0;  // on its disk
  std::string comment;
};

int FindEnd(const ZipVolumeSet& volumes, EndRecord* end) {
  const uint64_t size = volumes.size();
  if (size < kZipEndSize) return ZK_BAD_STRUCTURE;
  const size_t tail = static_cast<size_t>(std::min<uint64_t>(size, kZipEndSize + 0xFFFF));
  std::vector<uint8_t> buf(tail);
  if (!volumes.ReadAt(size - tail, buf.data(), tail)) return ZipVolumeSet::ReadFailureCode();
  ZipEndValues values;
  size_t commentLength = 0;
  for (size_t pos = tail - kZipEndSize + 1; pos-- > 0;) {
    const uint8_t* p = buf.data() + pos;
    if (!ReadZipEndRecord(p, &values, &commentLength)) continue;
    if (pos + kZipEndSize + commentLength > tail) continue;  // a stray signature in data
    end->position = size - tail + pos;
    end->disk = values.disk;
    end->directoryDisk = values.directoryDisk;
    end->entries = values.entries;
    end->directorySize = values.directorySize;
    end->directoryOffset = values.directoryOffset;
    end->comment.assign(reinterpret_cast<const char*>(p + kZipEndSize), commentLength);
    return ZK_OK;
  }
  return ZK_BAD_STRUCTURE;
}

// The ZIP64 end record, found through its locator just before the end record.
// When the locator's offset leads nowhere (an archive moved behind other data)
// the record is looked for right before the locator. A locator that leads to no
// record is taken for bytes of a name unless the end record needs ZIP64 values;
// without a locator the end record's own values are used.
int ReadEnd64(const ZipVolumeSet& volumes, EndRecord* end, bool needed) {
  end->directoryEnd = end->position;
  if (end->position < kZip64LocatorSize) return ZK_OK;
  const uint64_t locatorAt = end->position - kZip64LocatorSize;
  uint8_t loc[kZip64LocatorSize];
  uint32_t disk = 0;
  uint64_t offset = 0;
  if (!volumes.ReadAt(locatorAt, loc, sizeof loc) || !ReadZip64Locator(loc, &disk, &offset)) return ZK_OK;
  uint8_t rec[kZip64EndSize];
  ZipEndValues wide;
  uint64_t recordAt = 0;
  if (volumes.ReadOnDisk(disk, offset, rec, sizeof rec) && ReadZip64EndRecord(rec, &wide)) {
    recordAt = volumes.DiskStart(disk) + offset;
  } else if (locatorAt >= kZip64EndSize && volumes.ReadAt(locatorAt - kZip64EndSize, rec, sizeof rec) &&
             ReadZip64EndRecord(rec, &wide)) {
    recordAt = locatorAt - kZip64EndSize;
  } else {
    return needed ? ZK_BAD_STRUCTURE : ZK_OK;
  }
  // The end record keeps a value of its own only where it fits; one that
  // differs from the ZIP64 record's means one of them is damaged.
  const auto agrees = [](uint64_t small, uint64_t saturated, uint64_t wide) {
    return small == saturated || small == wide;
  };
  if (!agrees(end->disk, kZipMarker16, wide.disk) || !agrees(end->directoryDisk, kZipMarker16, wide.directoryDisk) ||
      !agrees(end->entries, kZipMarker16, wide.entries) ||
      !agrees(end->directorySize, kZipMarker32, wide.directorySize) ||
      !agrees(end->directoryOffset, kZipMarker32, wide.directoryOffset))
    return ZK_BAD_STRUCTURE;
  end->directoryEnd = recordAt;
  end->disk = wide.disk;
  end->directoryDisk = wide.directoryDisk;
  end->entries = wide.entries;
  end->directorySize = wide.directorySize;
  end->directoryOffset = wide.directoryOffset;
  return ZK_OK;
}

bool NeedsZip64(const EndRecord& end) {
  return end.disk == kZipMarker16 || end.directoryDisk == kZipMarker16 || end.entries == kZipMarker16 ||
         end.directorySize == kZipMarker32 || end.directoryOffset == kZipMarker32;
}

bool HasSignature(const ZipVolumeSet& volumes, uint64_t at, uint32_t signature) {
  uint8_t buf[4];
  return volumes.ReadAt(at, buf, sizeof buf) && GetLe32(buf) == signature;
}

// The modification times an entry's extra fields hold; the most exact wins.
struct ZipTimes {
  bool hasUnix = false;
  uint32_t unixSeconds = 0;
  bool hasNtfs = false;
  uint64_t ntfs = 0;

  void ApplyTo(ZipEntryInfo* info) const {
    if (hasNtfs) {
      constexpr int64_t kTicksTo1970 = 116444736000000000;
      const int64_t ticks = static_cast<int64_t>(ntfs) - kTicksTo1970;  // wraps only past year 30828
      int64_t seconds = ticks / 10000000, rest = ticks % 10000000;
      if (rest < 0) seconds -= 1, rest += 10000000;
      info->modifiedTime = seconds;
      info->modifiedNanoseconds = static_cast<uint32_t>(rest * 100);
      info->hasModifiedTime = true;
    } else if (hasUnix) {
      info->modifiedTime = unixSeconds;
      info->modifiedNanoseconds = 0;
      info->hasModifiedTime = true;
    }
  }
};

// Which values stood at their marker with no ZIP64 field at all: Info-ZIP's zip
// writes a value of exactly 0xFFFFFFFF so, and unzip, 7-Zip and Python read it
// as that value.
struct LiteralMarkers {
  bool unpacked = false;
  bool packed = false;
};

// False when a value stands at its marker and the record's ZIP64 field lacks
// it: the real value is nowhere, so the record is damaged.
bool ReadExtraFields(const uint8_t* extra, size_t length, ZipCentralEntry* entry,
                     std::string_view rawName, std::string* unicodeName, LiteralMarkers* literal) {
  ZipEntryInfo& info = entry->info;
  bool sawZip64 = false;
  bool unpackedMarked = info.unpackedSize == kZipMarker32;
  bool packedMarked = info.packedSize == kZipMarker32;
  bool offsetMarked = entry->localOffset == kZipMarker32;
  bool diskMarked = entry->diskStart == kZipMarker16;
  ZipTimes times;
  ForEachZipExtraField(extra, length, [&](uint16_t id, const uint8_t* p, size_t size) {
    const uint8_t* stop = p + size;
    switch (id) {
      case kZip64ExtraId: {  // each field's values still missing, in the format's order
        sawZip64 = true;
        ZipWideValues wide{info.unpackedSize, info.packedSize, entry->localOffset, entry->diskStart};
        const Zip64Held found =
            ReadZip64Values(p, size, {unpackedMarked, packedMarked, offsetMarked, diskMarked}, &wide);
        info.unpackedSize = wide.unpackedSize;
        info.packedSize = wide.packedSize;
        entry->localOffset = wide.localOffset;
        entry->diskStart = wide.diskStart;
        unpackedMarked = unpackedMarked && !found.unpackedSize;
        packedMarked = packedMarked && !found.packedSize;
        offsetMarked = offsetMarked && !found.localOffset;
        diskMarked = diskMarked && !found.diskStart;
        break;
      }
      case 0x9901:  // WinZip AES
        if (size >= 7) {
          entry->aesVendorVersion = static_cast<uint8_t>(GetLe16(p));
          info.encryptionStrength = p[4];
          info.encryptionAlgorithm = entry->aesVendorVersion == 2 ? ZEN_WINZIP_AES2 : ZEN_WINZIP_AES1;
          info.method = GetLe16(p + 5);
        }
        break;
      case 0x0017:  // strong encryption header
        if (size >= 8) {
          switch (GetLe16(p + 2)) {
            case 0x6601: info.encryptionAlgorithm = ZEN_DES; break;
            case 0x6603: info.encryptionAlgorithm = ZEN_3DES168; break;
            case 0x6609: info.encryptionAlgorithm = ZEN_3DES112; break;
            case 0x660E: info.encryptionAlgorithm = ZEN_AES, info.encryptionStrength = 1; break;
            case 0x660F: info.encryptionAlgorithm = ZEN_AES, info.encryptionStrength = 2; break;
            case 0x6610: info.encryptionAlgorithm = ZEN_AES, info.encryptionStrength = 3; break;
            case 0x6702: info.encryptionAlgorithm = ZEN_RC2; break;
            case 0x6801: info.encryptionAlgorithm = ZEN_RC4; break;
            default: info.encryptionAlgorithm = ZEN_UNKNOWN; break;
          }
        }
        break;
      case 0x7075:  // Info-ZIP Unicode path, valid while the stored name is unchanged
        if (unicodeName != nullptr && size >= 5 && p[0] == 1) {
          const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(rawName.data()),
                                  static_cast<uInt>(rawName.size()));
          if (crc == GetLe32(p + 1)) unicodeName->assign(reinterpret_cast<const char*>(p + 5), size - 5);
        }
        break;
      case 0x5455:  // extended timestamp: the central copy holds the modification time
        // Unsigned, as its writers mean it: a 2040 time is not one from 1903.
        if (size >= 5 && (p[0] & 1)) times.unixSeconds = GetLe32(p + 1), times.hasUnix = true;
        break;
      case 0x000A:  // NTFS times: 100 ns steps since 1601, tagged attributes after 4 reserved bytes
        for (const uint8_t* q = p + 4; stop - q >= 4;) {
          const uint16_t tag = GetLe16(q), tagSize = GetLe16(q + 2);
          if (tagSize > stop - q - 4) break;
          if (tag == 1 && tagSize >= 8) times.ntfs = GetLe64(q + 4), times.hasNtfs = true;
          q += 4 + tagSize;
        }
        break;
      default:
        break;
    }
  });
  times.ApplyTo(&info);
  if (!sawZip64) {
    literal->unpacked = unpackedMarked;
    literal->packed = packedMarked;
    return true;
  }
  return !unpackedMarked && !packedMarked && !offsetMarked && !diskMarked;
}

// Whether sizes taken at their marker's value can be the entry's own: stored
// data is as long as the file (with a traditional encryption header before it),
// Deflate shrinks no more than 1032 to 1, and the data lies before the directory.
bool LiteralSizesPossible(const ZipCentralEntry& entry, const LiteralMarkers& literal,
                          uint64_t directoryStart, bool oneVolume) {
  const ZipEntryInfo& info = entry.info;
  if (literal.unpacked) {
    const bool traditional = (info.generalFlags & 1) != 0 && entry.storedMethod != 99;
    const uint64_t header = traditional ? 12 : 0;
    if (entry.storedMethod == 0 && !(info.generalFlags & 1) && info.packedSize != info.unpackedSize)
      return false;
    if (entry.storedMethod == 0 && traditional && info.packedSize != info.unpackedSize + header)
      return false;
    if (entry.storedMethod == 8 && info.packedSize * 1032 + 1032 < info.unpackedSize) return false;
  }
  if (literal.packed && oneVolume && entry.joinedOffset + 30 + info.packedSize > directoryStart)
    return false;
  return true;
}

uint32_t AttributesOf(const ZipEntryInfo& info, bool nameIsFolder) {
  uint32_t bits = info.externalAttributes & 0x3F;
  if (info.hasUnixMode) {
    const uint32_t type = info.unixMode & 0170000;
    if (type == 0040000) bits |= ZEA_FOLDER;
    if (type == 0120000) bits |= ZEA_LINK;
    if ((info.unixMode & 0222) == 0 && type != 0120000) bits |= ZEA_READONLY;
  }
  if (nameIsFolder) bits |= ZEA_FOLDER;
  if (info.generalFlags & 1) bits |= ZEA_ENCRYPTED;
  return bits;
}

// Where the directory lies: every entry's data must start before it, on a disk of the set.
struct Placement {
  const ZipVolumeSet& volumes;
  uint64_t start = 0;  // joined offset of the directory
  uint64_t shift = 0;  // data before the archive's own start
};

// Reads and checks the record at `pos`; its name and texts only with `withTexts`,
// so a check of every record costs no allocation.
int ParseRecord(const uint8_t* data, size_t size, size_t pos, ZipNameDecoder decoder,
                LegacyNameDecoder* names, const Placement& placement, bool withTexts, bool withDate, ZipCentralEntry* out) {
  ZipCentralFixed fixed;
  if (pos > size || size - pos < kZipCentralSize || !ReadZipCentralFixed(data + pos, &fixed))
    return ZK_BAD_STRUCTURE;
  const uint8_t* p = data + pos;
  const size_t nameLength = fixed.nameLength;
  const size_t extraLength = fixed.extraLength;
  const size_t recordSize = fixed.Size();
  if (size - pos < recordSize) return ZK_BAD_STRUCTURE;

  // Every field is set below or reset here: an entry is reused record after record.
  ZipCentralEntry& entry = *out;
  ZipEntryInfo& info = entry.info;
  entry.aesVendorVersion = 0;
  info.encryptionStrength = 0;
  info.encryptionAlgorithm = 0;
  info.hasUnixMode = false;
  info.unixMode = 0;
  info.modifiedTime = 0;
  info.modifiedNanoseconds = 0;
  info.hasModifiedTime = false;
  info.attributes = 0;
  info.versionMadeBy = static_cast<uint8_t>(fixed.versionMadeBy);
  info.hostSystem = static_cast<uint8_t>(fixed.versionMadeBy >> 8);
  info.versionNeeded = static_cast<uint8_t>(fixed.versionNeeded);
  info.generalFlags = fixed.flags;
  entry.storedMethod = fixed.method;
  info.method = entry.storedMethod;
  info.dosTime = fixed.dosTime;
  info.dosDate = fixed.dosDate;
  info.crc = fixed.crc;
  info.packedSize = fixed.packedSize;
  info.unpackedSize = fixed.unpackedSize;
  entry.diskStart = fixed.diskStart;
  info.internalAttributes = fixed.internalAttributes;
  info.externalAttributes = fixed.externalAttributes;
  entry.localOffset = fixed.localOffset;
  entry.recordOffset = pos;
  entry.recordSize = recordSize;
  const std::string_view rawName(reinterpret_cast<const char*>(p + kZipCentralSize), nameLength);
  std::string unicodeName;
  LiteralMarkers literal;
  if (!ReadExtraFields(p + kZipCentralSize + nameLength, extraLength, &entry, rawName,
                       withTexts ? &unicodeName : nullptr, &literal))
    return ZK_BAD_STRUCTURE;
  if (entry.diskStart >= placement.volumes.diskCount()) return ZK_BAD_STRUCTURE;
  entry.joinedOffset =
      placement.volumes.DiskStart(entry.diskStart) + entry.localOffset + placement.shift;
  if (entry.joinedOffset >= placement.start) return ZK_BAD_STRUCTURE;
  if (!LiteralSizesPossible(entry, literal, placement.start, placement.volumes.diskCount() == 1))
    return ZK_BAD_STRUCTURE;
  if (!withTexts) return ZK_OK;

  const bool utf8 = (info.generalFlags & 0x0800) != 0;
  const bool unixHost = info.hostSystem == 3 || info.hostSystem == 19;
  const ZipNameEncoding encoding = utf8 ? ZipNameEncoding::Utf8
                                   : unixHost ? ZipNameEncoding::Native : ZipNameEncoding::Oem;
  if (!unicodeName.empty() && !utf8 && IsValidUtf8(unicodeName))
    info.name = std::move(unicodeName);
  else
    info.name = decoder != nullptr ? decoder(rawName, encoding, names) : std::string(rawName);
  // "\" separates folders only where the host's file system cannot hold it in
  // a name; from a Unix host it is part of the name.
  if (ZipHostUsesBackslash(info.hostSystem)) std::replace(info.name.begin(), info.name.end(), '\\', '/');
  // Unix hosts (3) and the macOS host (19) keep the mode in the high half.
  if ((info.hostSystem == 3 || info.hostSystem == 19 || (info.externalAttributes & 0x8000)) &&
      (info.externalAttributes >> 16) != 0) {
    info.hasUnixMode = true;
    info.unixMode = info.externalAttributes >> 16;
  }
  if (info.generalFlags & 1) {
    if (entry.storedMethod != 99 && (info.generalFlags & 0x40) == 0 &&
        info.encryptionAlgorithm == 0)
      info.encryptionAlgorithm = ZEN_TRADITIONAL;
  } else {
    info.encryptionAlgorithm = 0;
    info.encryptionStrength = 0;
  }
  const bool nameIsFolder = !info.name.empty() && (info.name.back() == '/' || info.name.back() == '\\');
  info.attributes = AttributesOf(info, nameIsFolder);
  if (withDate)
    info.dateText = info.hasModifiedTime ? EntryDateTextFromTime(info.modifiedTime)
                                         : EntryDateTextFromDos(info.dosDate, info.dosTime);
  else
    info.dateText.clear();
  return ZK_OK;
}

}  // namespace


ZipRecordTexts RecordTextsOf(const ZipDirectory& directory, const ZipCentralEntry& entry) {
  const uint8_t* p = directory.raw.data() + entry.recordOffset;
  ZipCentralFixed fixed;
  ReadZipCentralFixed(p, &fixed);  // checked when the directory was read
  const size_t nameLength = fixed.nameLength;
  const size_t extraLength = fixed.extraLength;
  const std::string_view texts(reinterpret_cast<const char*>(p + kZipCentralSize),
                               entry.recordSize - kZipCentralSize);
  return {texts.substr(0, nameLength), texts.substr(nameLength, extraLength),
          texts.substr(nameLength + extraLength)};
}

int64_t DosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime) {
  const int month = (dosDate >> 5) & 0x0F;
  if (month < 1 || month > 12 || (dosDate & 0x1F) == 0) return 0;
  const int64_t value = DosStampToUnixTime(dosDate, dosTime);
  return value == -1 ? 0 : value;
}

ZipRecordReader::ZipRecordReader(const ZipVolumeSet& volumes, const ZipDirectory& directory)
    : volumes_(volumes),
      start_(directory.directoryOffset),
      size_(directory.directorySize),
      shift_(directory.shift),
      count_(directory.count),
      names_(directory.names.get()) {
  if (directory.raw.size() == size_) {
    // The records are in memory already: the whole directory is the window.
    data_ = directory.raw.data();
    filled_ = directory.raw.size();
  } else {
    window_.reset(new uint8_t[kWindow]);
    data_ = window_.get();
  }
}

ZipRecordReader::~ZipRecordReader() = default;

// Makes `needed` bytes (or the rest of the directory) lie in the window from pos_.
bool ZipRecordReader::Fill(size_t needed) {
  if (filled_ - pos_ >= needed || windowAt_ + filled_ == size_) return true;
  std::memmove(window_.get(), window_.get() + pos_, filled_ - pos_);
  windowAt_ += pos_;
  filled_ -= pos_;
  pos_ = 0;
  const size_t more =
      static_cast<size_t>(std::min<uint64_t>(kWindow - filled_, size_ - windowAt_ - filled_));
  if (!volumes_.ReadAt(start_ + windowAt_ + filled_, window_.get() + filled_, more)) return false;
  filled_ += more;
  return true;
}

int ZipRecordReader::Next(ZipNameDecoder decoder, bool withTexts, ZipCentralEntry* entry,
                          bool withDate) {
  if (read_ >= count_) return ZK_NOTHING_TO_DO;
  if (!Fill(kZipCentralSize)) return ZipVolumeSet::ReadFailureCode();
  if (filled_ - pos_ >= kZipCentralSize) {
    const uint8_t* p = data_ + pos_;
    if (!Fill(ZipCentralRecordSize(p)))
      return ZipVolumeSet::ReadFailureCode();
  }
  int rc = ParseRecord(data_, filled_, pos_, decoder, names_, Placement{volumes_, start_, shift_},
                       withTexts, withDate, entry);
  if (rc != ZK_OK) return rc;
  entry->recordOffset = static_cast<size_t>(windowAt_ + pos_);
  pos_ += entry->recordSize;
  // A shift guessed from a damaged record would send every entry astray.
  if (read_ == 0 && shift_ != 0 && !HasSignature(volumes_, entry->joinedOffset, kZipLocalSignature))
    return ZK_BAD_STRUCTURE;
  if (++read_ == count_) {
    // More records than the count says means a damaged count; only a digital
    // signature record may follow the last entry.
    if (!Fill(6)) return ZipVolumeSet::ReadFailureCode();
    constexpr uint32_t kSignatureRecord = 0x05054b50;
    const uint64_t left = size_ - windowAt_ - pos_;
    if (left != 0 && (left < 6 || GetLe32(data_ + pos_) != kSignatureRecord ||
                      GetLe16(data_ + pos_ + 4) != left - 6))
      return ZK_BAD_STRUCTURE;
  }
  return ZK_OK;
}

int ZipRecordReader::LearnName(LegacyNameDecoder* names) {
  if (read_ >= count_) return ZK_NOTHING_TO_DO;
  if (!Fill(kZipCentralSize)) return ZipVolumeSet::ReadFailureCode();
  if (filled_ - pos_ < kZipCentralSize) return ZK_BAD_STRUCTURE;
  ZipCentralFixed fixed;
  if (!ReadZipCentralFixed(data_ + pos_, &fixed)) return ZK_BAD_STRUCTURE;
  const size_t nameLength = fixed.nameLength, extraLength = fixed.extraLength;
  const size_t recordSize = fixed.Size();
  if (!Fill(recordSize)) return ZipVolumeSet::ReadFailureCode();
  if (filled_ - pos_ < recordSize) return ZK_BAD_STRUCTURE;
  const uint8_t* p = data_ + pos_;
  const std::string_view rawName(reinterpret_cast<const char*>(p + kZipCentralSize), nameLength);
  const unsigned hostSystem = fixed.versionMadeBy >> 8;
  if ((fixed.flags & 0x0800) == 0) {
    ZipCentralEntry scratch;
    std::string unicodeName;
    LiteralMarkers literal;
    ReadExtraFields(p + kZipCentralSize + nameLength, extraLength, &scratch, rawName, &unicodeName, &literal);
    if (unicodeName.empty() || !IsValidUtf8(unicodeName))
      names->Add(rawName, hostSystem == 3 || hostSystem == 19 ? NameHost::Unix : NameHost::Dos);
  }
  pos_ += recordSize;
  ++read_;
  return ZK_OK;
}

void LearnZipNames(const ZipVolumeSet& volumes, ZipDirectory* out) {
  out->names = std::make_shared<LegacyNameDecoder>();
  // A damaged record ends the learning; the reading that follows reports it
  // where it lies.
  ZipRecordReader reader(volumes, *out);
  for (uint64_t i = 0; i < out->count; ++i)
    if (reader.LearnName(out->names.get()) != ZK_OK) break;
}

namespace {

// Reads every record, summing their unpacked sizes; with `entries` each entry
// is kept with its texts.
int ReadRecords(const ZipVolumeSet& volumes, ZipDirectory& directory, ZipNameDecoder decoder,
                std::vector<ZipCentralEntry>* entries, bool withDates) {
  ZipRecordReader reader(volumes, directory);
  if (entries != nullptr) {
    entries->reserve(static_cast<size_t>(directory.count));
    PrefaultForWriting(entries->data(), entries->capacity() * sizeof(ZipCentralEntry));
  }
  ZipCentralEntry entry;
  uint64_t total = 0;
  bool needsLibcrypto = false;
  for (uint64_t i = 0; i < directory.count; ++i) {
    const int rc = reader.Next(decoder, entries != nullptr, &entry, withDates);
    if (rc != ZK_OK) return rc;
    total += entry.info.unpackedSize;
    needsLibcrypto = needsLibcrypto || ZipEntryNeedsLibcrypto(entry);
    if (entries != nullptr) entries->push_back(std::move(entry));
  }
  directory.unpackedTotal = total;
  directory.needsLibcrypto = needsLibcrypto;
  return ZK_OK;
}

// What a reading keeps: where the records lie (checked or not yet), or every
// entry with the records' bytes.
enum class Depth { Located, Records, Entries };

int ReadDirectory(ZipVolumeSet& volumes, ZipNameDecoder decoder, Depth depth, ZipDirectory* out,
                  bool withDates = true) {
  EndRecord end;
  int rc = FindEnd(volumes, &end);
  if (rc != ZK_OK) return rc;
  rc = ReadEnd64(volumes, &end, NeedsZip64(end));
  if (rc != ZK_OK) return rc;
  if (end.disk != 0) {
    rc = volumes.AttachDisks(end.disk);
    if (rc != ZK_OK) return rc;
    // The end record's position moved: earlier volumes now precede it.
    end.position += volumes.LastDiskStart();
    end.directoryEnd += volumes.LastDiskStart();
  }
  if (end.directoryDisk > end.disk) return ZK_BAD_STRUCTURE;
  out->lastDisk = end.disk;
  out->comment = std::move(end.comment);

  // An empty archive is the end records alone, perhaps behind other data whose
  // length its directory offset then counts: any other offset (bytes before it
  // that nothing accounts for), a size, or a local entry at the file's start
  // means something that is no empty archive: damage.
  const uint64_t declared = volumes.DiskStart(end.directoryDisk) + end.directoryOffset;
  if (end.entries == 0 || end.directorySize == 0) {
    if (end.entries != 0 || end.directorySize != 0 || declared != end.directoryEnd ||
        HasSignature(volumes, 0, kZipLocalSignature))
      return ZK_BAD_STRUCTURE;
    out->directoryOffset = end.directoryEnd;
    return ZK_OK;
  }
  if (end.directorySize > end.directoryEnd) return ZK_BAD_STRUCTURE;
  // Data before the archive (a self-extractor stub, or an archive appended to
  // another file) moves everything when the offsets count from the archive's own
  // start: the directory lies right before the end records, and the distance to
  // where the end record says it is applies to every offset.
  const uint64_t expected = end.directoryEnd - end.directorySize;
  // A directory that does not end where the end records begin is damaged.
  uint64_t shift = 0;
  if (declared != expected) {
    if (declared > expected || HasSignature(volumes, declared, kZipCentralSignature) ||
        !HasSignature(volumes, expected, kZipCentralSignature))
      return ZK_BAD_STRUCTURE;
    shift = expected - declared;
  }
  const uint64_t start = declared + shift;
  out->directoryOffset = start;
  out->directorySize = end.directorySize;
  out->shift = shift;
  out->count = end.entries;
  // Each record takes at least 46 bytes: a count the directory cannot hold is a lie.
  if (end.entries > end.directorySize / kZipCentralSize) {
    out->count = 0;
    return ZK_BAD_STRUCTURE;
  }
  if (depth == Depth::Located) return ZK_OK;
  if (depth == Depth::Entries) {
    // Every entry is wanted: the records are read whole, and kept.
    if (end.directorySize > (uint64_t{1} << 32)) return ZK_OUT_OF_MEMORY;
    out->raw.reserve(static_cast<size_t>(end.directorySize));
    PrefaultForWriting(out->raw.data(), out->raw.capacity());
    out->raw.resize(static_cast<size_t>(end.directorySize));
    if (!volumes.ReadAt(start, out->raw.data(), out->raw.size())) return ZipVolumeSet::ReadFailureCode();
  }
  if (depth == Depth::Entries && decoder != nullptr) LearnZipNames(volumes, out);
  rc = ReadRecords(volumes, *out, decoder, depth == Depth::Entries ? &out->entries : nullptr,
                   withDates);
  if (rc != ZK_OK) out->count = 0;
  return rc;
}

}  // namespace

int ReadZipDirectory(ZipVolumeSet& volumes, ZipNameDecoder decoder, ZipDirectory* out,
                     bool withDates) {
  return ReadDirectory(volumes, decoder, Depth::Entries, out, withDates);
}

int ReadZipRecords(ZipVolumeSet& volumes, ZipDirectory* out) {
  return ReadDirectory(volumes, nullptr, Depth::Records, out);
}

int LocateZipRecords(ZipVolumeSet& volumes, ZipDirectory* out) {
  return ReadDirectory(volumes, nullptr, Depth::Located, out);
}
