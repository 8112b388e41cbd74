/*
 * Scans RAR archives in both header formats (1.5-4 and 5) across a sequence of volumes and fills a
 * RarArchive with entries, the archive comment and archive flags, without unpacking any data.
 * ScanRarArchive finds each volume's signature and then runs WalkRar4 or WalkRar5. These read one
 * header after another, through AES when the headers are encrypted, and turn file headers into
 * RarEntry values. EntryList joins the parts of a file that is split over volumes into one entry
 * with one segment per volume. One HeaderKeyCache is shared by all volumes, so the header key is
 * derived again only when the salt changes. The first result other than Ok from any volume ends
 * the scan.
 */
#include "RarArchive.h"

#include <zlib.h>

#include <cstring>
#include <ctime>

#include "RarCrypto.h"
#include "TextCodec.h"

namespace {

// The signature is looked for only in the first 4 MiB, so a self-extracting stub longer than that
// is reported as not RAR. Headers over 2 MiB are refused before any allocation, and the block and
// entry counts are capped so a crafted volume cannot loop or grow without end.
constexpr size_t kMaxSfxSearch = 4u << 20;
constexpr size_t kMaxHeader = 2u << 20;
constexpr unsigned kMaxBlocksPerVolume = 1u << 20;
constexpr size_t kMaxEntries = 1u << 20;

const uint8_t kRar4Signature[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
const uint8_t kRar5Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// Little-endian reads. Le32 casts the top byte to uint32_t so that shifting it by 24 cannot reach
// the sign bit of int.
uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Plain zlib CRC-32 seeded with 0. RAR 1.5-4 headers store only its low 16 bits, so callers mask
// with 0xFFFF.
uint32_t Crc32(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
}

// Turns backslash separators into '/', e.g. "dir\\a.txt" becomes "dir/a.txt".
std::string SlashName(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// Unpacks a DOS date and time: year since 1980 in bits 25-31, month in 21-24, day in 16-20, hour
// in 11-15, minute in 5-10 and two-second units in 0-4. mktime reads the fields as local time, and
// tm_isdst -1 lets the library decide daylight saving.
int64_t DosToUnix(uint32_t dos) {
  std::tm tm{};
  tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>((dos & 0x1F) * 2);
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

// The reverse of DosToUnix. A failing localtime_r, or a year outside 1980-2107 (the 7-bit year
// field), gives day 1 of month 1 in 1980 at 00:00. Seconds are halved, so an odd second rounds
// down.
uint32_t UnixToDos(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 207)
    return 1u << 21 | 1u << 16;
  return static_cast<uint32_t>((tm.tm_year - 80) << 25 | (tm.tm_mon + 1) << 21 | tm.tm_mday << 16 |
                               tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

// Encodes one code point as 1 to 4 UTF-8 bytes. Example: U+00E9 gives 0xC0|3 = 0xC3, then
// 0x80|0x29 = 0xA9.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | cp >> 6));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | cp >> 12));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | cp >> 18));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// RAR 1.5-4 Unicode names: the plain name, a zero, then UTF-16 packed against it.
std::string DecodeRar4UnicodeName(const std::string& field) {
  // With no zero byte there is no packed part, and the whole field is taken as the plain name.
  const size_t zero = field.find('\0');
  if (zero == std::string::npos) return NameToUtf8(field);
  const std::string plain = field.substr(0, zero);
  const auto* enc = reinterpret_cast<const uint8_t*>(field.data()) + zero + 1;
  const size_t encSize = field.size() - zero - 1;
  std::vector<uint16_t> wide;
  const size_t maxLength = 4096;
  if (encSize > 0) {
    size_t at = 0;
    // The packed part opens with one byte that serves as the high byte for ops 1 and 3. After it,
    // each flag byte gives four 2-bit ops, read from the top bits down.
    const unsigned highByte = enc[at++];
    unsigned flags = 0, flagBits = 0;
    while (at < encSize && wide.size() < maxLength) {
      if (flagBits == 0) {
        flags = enc[at++];
        flagBits = 8;
        // The flag byte just read was the last byte, so no op data follows it.
        if (at >= encSize) break;
      }
      switch (flags >> 6) {
        // Op 0 is one byte with a zero high byte. Op 1 is one byte under highByte. Op 2 is a full
        // little-endian UTF-16 unit. Op 3 copies bytes of the plain name at the same positions.
        case 0: wide.push_back(enc[at++]); break;
        case 1: wide.push_back(static_cast<uint16_t>(enc[at++] | highByte << 8)); break;
        case 2:
          // A truncated two-byte unit or correction byte drops the packed form and returns the
          // plain name.
          if (at + 1 >= encSize) return NameToUtf8(plain);
          wide.push_back(static_cast<uint16_t>(enc[at] | enc[at + 1] << 8));
          at += 2;
          break;
        case 3: {
          unsigned length = enc[at++];
          if (length & 0x80) {
            if (at >= encSize) return NameToUtf8(plain);
            const unsigned correction = enc[at++];
            // With bit 7 set, (length & 0x7F) + 2 units are made, each the plain byte at that
            // position plus the correction (mod 256) under highByte. Without it, length + 2 plain
            // bytes are copied as they are: a length byte of 3 copies 5. Past the plain name's
            // end, zero is used.
            for (length = (length & 0x7F) + 2; length > 0 && wide.size() < maxLength; --length) {
              const size_t i = wide.size();
              const unsigned base = i < plain.size() ? static_cast<uint8_t>(plain[i]) : 0;
              wide.push_back(static_cast<uint16_t>(((base + correction) & 0xFF) | highByte << 8));
            }
          } else {
            for (length += 2; length > 0 && wide.size() < maxLength; --length) {
              const size_t i = wide.size();
              wide.push_back(i < plain.size() ? static_cast<uint8_t>(plain[i]) : 0);
            }
          }
          break;
        }
      }
      // Drops the two bits just used. The mask keeps flags within one byte as the pairs shift up.
      flags = (flags << 2) & 0xFF;
      flagBits -= 2;
    }
  }
  std::string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t cp = wide[i];
    // The name ends at the first zero unit. A high surrogate followed by a low one becomes one
    // code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (cp == 0) break;
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(&out, cp);
  }
  return out;
}

// Reads a volume's bytes, through AES when its headers are encrypted.
class HeaderReader {
 public:
  HeaderReader(RarVolume& volume, uint64_t end) : volume_(volume), end_(end) {}
  // The bound is written as a subtraction so that offset + count cannot overflow. Reads that reach
  // past end_ fail without touching the volume.
  bool Read(uint64_t offset, void* out, size_t count) {
    return offset <= end_ && count <= end_ - offset && volume_.ReadAt(offset, out, count);
  }

 private:
  RarVolume& volume_;
  uint64_t end_;
};

// The sequence of files over volumes: a part that continues a file adds to it.
class EntryList {
 public:
  explicit EntryList(RarArchive* out) : out_(out) {}
  // A continuation joins the last entry only when that entry is marked split-after and has the
  // same name. The sizes add up, the segments append in volume order, and the split flag and
  // checksums come from the newest part.
  bool Add(RarEntry entry, bool continuesPrevious) {
    if (continuesPrevious) {
      if (!out_->entries.empty() && out_->entries.back().splitAfter &&
          out_->entries.back().name == entry.name) {
        RarEntry& whole = out_->entries.back();
        whole.packedSize += entry.packedSize;
        whole.segments.insert(whole.segments.end(), entry.segments.begin(), entry.segments.end());
        // The last part carries the whole file's checksums.
        whole.crc = entry.crc;
        whole.hasCrc = entry.hasCrc;
        whole.hasBlake = entry.hasBlake;
        std::memcpy(whole.blake, entry.blake, sizeof whole.blake);
        whole.splitAfter = entry.splitAfter;
        return true;
      }
      // A part without its start: in the first volume read, its volume is missing.
      if (volumeIndex_ == 0) out_->missingFirstVolume = true;
      // An unmatched continuation adds nothing but is not an error. Only in volume 0 does it show
      // that earlier volumes are absent.
      return true;
    }
    // Returning false makes the walkers report Damaged.
    if (out_->entries.size() >= kMaxEntries) return false;
    out_->entries.push_back(std::move(entry));
    return true;
  }
  // Must be set before each volume's walk so that missingFirstVolume refers to the right volume.
  // ScanRarArchive does this.
  void SetVolume(uint32_t v) { volumeIndex_ = v; }

 private:
  RarArchive* out_;
  uint32_t volumeIndex_ = 0;
};

// RAR 1.5-4 headers compare and store 8 salt bytes and use key/iv (AES-128 with a fixed IV). RAR 5
// compares 16 bytes and uses keys5. The field valid is false until the first derivation.
struct HeaderKeyCache {
  uint8_t salt[16] = {};
  bool valid = false;
  uint8_t key[32] = {};
  uint8_t iv[16] = {};
  Rar5Keys keys5{};
};

// ---------------------------------------------------------------- RAR 1.5-4

struct Rar4Walk {
  // State for walking one RAR 1.5-4 volume. encrypted turns on at the main header's
  // encrypted-headers flag and changes how every later header in the volume is read. ended records
  // that an end block was seen.
  RarVolume* volume;
  uint32_t volumeIndex;
  uint64_t end;
  const std::string* password;
  HeaderKeyCache* cache;
  RarArchive* out;
  EntryList* list;
  bool encrypted = false;
  bool ended = false;
};

// One block's header bytes, decrypted when the headers are encrypted; `next`
// is where the block's header ends in the volume.
RarScanResult ReadRar4Header(Rar4Walk& w, uint64_t pos, std::vector<uint8_t>* header,
                             uint64_t* headerEnd) {
  // Plain header: a 7-byte base whose size field at offset 5 counts the whole header, base
  // included, so a size below 7 is damage.
  if (!w.encrypted) {
    uint8_t base[7];
    if (!w.volume->ReadAt(pos, base, 7)) return RarScanResult::Damaged;
    const uint32_t size = Le16(base + 5);
    if (size < 7) return RarScanResult::Damaged;
    header->resize(size);
    if (!w.volume->ReadAt(pos, header->data(), size)) return RarScanResult::Damaged;
    *headerEnd = pos + size;
    return RarScanResult::Ok;
  }
  // An encrypted header is an 8-byte salt followed by AES-CBC blocks. The first block is decrypted
  // alone to learn the size.
  uint8_t salt[8];
  uint8_t first[16];
  if (!w.volume->ReadAt(pos, salt, 8) || !w.volume->ReadAt(pos + 8, first, 16))
    return RarScanResult::Damaged;
  if (!w.cache->valid || std::memcmp(w.cache->salt, salt, 8) != 0) {
    DeriveRar3Key(*w.password, salt, w.cache->key, w.cache->iv);
    std::memcpy(w.cache->salt, salt, 8);
    w.cache->valid = true;
  }
  RarAesCbc aes(w.cache->key, 16, w.cache->iv);
  uint8_t plain[16];
  std::memcpy(plain, first, 16);
  if (!aes.Decrypt(plain, 16)) return RarScanResult::Damaged;
  const uint32_t size = Le16(plain + 5);
  if (size < 7) return RarScanResult::BadPassword;
  // Rounds up to whole AES blocks, e.g. size 45 gives 48. The remaining 32 bytes are read from pos
  // + 24 and decrypted by the same aes object, which continues the CBC chain.
  const size_t padded = (size + 15) & ~size_t{15};
  header->resize(padded);
  std::memcpy(header->data(), plain, 16);
  // Without a check value, a wrong key and damage look alike: both are taken for a wrong password.
  if (padded > 16) {
    if (!w.volume->ReadAt(pos + 24, header->data() + 16, padded - 16)) return RarScanResult::BadPassword;
    if (!aes.Decrypt(header->data() + 16, padded - 16)) return RarScanResult::Damaged;
  }
  // The low 16 bits of the CRC over bytes 2..size are checked against the stored value. After
  // decryption this is the only test of the key.
  const uint32_t crc = Crc32(header->data() + 2, size - 2) & 0xFFFF;
  if (crc != Le16(header->data())) return RarScanResult::BadPassword;
  header->resize(size);
  *headerEnd = pos + 8 + padded;
  return RarScanResult::Ok;
}

// The comment block (type 0x75) that RAR 1.5 and 2 keep inside a header.
std::optional<RarEntry> OldComment(const uint8_t* p, size_t available, uint32_t volume, uint64_t at) {
  // p points just past the 13-byte main header. The 13-byte comment header holds the type at 2,
  // the size at 5, the unpacked size at 7, the version at 9, the method at 10 and a 16-bit CRC at
  // 11, with the packed text after it.
  if (available < 13 || p[2] != 0x75) return std::nullopt;
  const uint32_t size = Le16(p + 5);
  if (size < 13 || size > available) return std::nullopt;
  RarEntry c;
  c.name = "CMT";
  c.unpackedSize = Le16(p + 7);
  c.version = p[9];
  // Method bytes '0' to '5' map to 0 to 5, and any other byte to 6.
  c.method = p[10] >= 0x30 && p[10] <= 0x35 ? p[10] - 0x30 : 6;
  c.crc = Le16(p + 11);  // only the low half of the CRC is kept here
  c.packedSize = size - 13;
  c.dictionarySize = 64 << 10;
  c.segments.push_back({volume, at + 13, size - 13u});
  return c;
}

// Walks one RAR 1.5-4 volume block by block. Each next position is the header end plus any data
// area, so pos only grows. Running out of the block cap is reported as damage.
RarScanResult WalkRar4(Rar4Walk& w, uint64_t pos) {
  std::vector<uint8_t> h;
  bool sawFile = false;
  for (unsigned blocks = 0; blocks < kMaxBlocksPerVolume; ++blocks) {
    if (pos >= w.end) return RarScanResult::Ok;  // a volume may end without an end block
    uint64_t headerEnd = 0;
    const RarScanResult read = ReadRar4Header(w, pos, &h, &headerEnd);
    if (read != RarScanResult::Ok) return read;
    const unsigned type = h[2];
    const uint32_t flags = Le16(h.data() + 3);
    const size_t size = h.size();
    uint64_t next = headerEnd;

    if (type == 0x73) {  // main header
      // Flag 0x0001 marks a multi-volume archive and 0x0008 a solid one. Both stay set once any
      // volume has shown them.
      w.out->volume = w.out->volume || (flags & 0x0001);
      w.out->solid = w.out->solid || (flags & 0x0008);
      if ((flags & 0x0002) && w.volumeIndex == 0 && size > 13 && !w.out->comment) {
        auto c = OldComment(h.data() + 13, size - 13, w.volumeIndex, pos + 13);
        if (c) w.out->comment = std::move(c);
      }
      // Headers after the main header are encrypted: from now on ReadRar4Header takes its salted
      // AES path.
      if ((flags & 0x0080) && !w.encrypted) {
        w.out->headersEncrypted = true;
        if (w.password == nullptr) return RarScanResult::NeedPassword;
        w.encrypted = true;
      }
    } else if (type == 0x74 || type == 0x7A) {  // file, service
      // The fixed fields of a file or service header reach offset 32, and flag 0x0100 adds 8 more
      // bytes holding the high 32 bits of the packed and unpacked sizes.
      if (size < 32) return RarScanResult::Damaged;
      uint64_t packed = Le32(h.data() + 7);
      uint64_t unpacked = Le32(h.data() + 11);
      const unsigned nameSize = Le16(h.data() + 26);
      size_t at = 32;
      if (flags & 0x0100) {
        if (size < 40) return RarScanResult::Damaged;
        packed |= static_cast<uint64_t>(Le32(h.data() + 32)) << 32;
        unpacked |= static_cast<uint64_t>(Le32(h.data() + 36)) << 32;
        at = 40;
      }
      if (nameSize > size - at) return RarScanResult::Damaged;
      std::string rawName(reinterpret_cast<const char*>(h.data() + at), nameSize);
      at += nameSize;
      // An old file comment inside the header is left out of the header's CRC.
      const size_t checked = (flags & 0x0008) ? at : size;
      // Encrypted headers were already checked in ReadRar4Header. For versions below 20 a mismatch
      // is let through.
      if ((Crc32(h.data() + 2, checked - 2) & 0xFFFF) != Le16(h.data()) && !w.encrypted && h[24] >= 20)
        return RarScanResult::Damaged;
      // The data follows the header. Running past the volume end is damage unless flag 0x0002 says
      // the file goes on in the next volume.
      next += packed;
      if (next > w.end && !(flags & 0x0002)) return RarScanResult::Damaged;

      RarEntry e;
      e.packedSize = packed;
      e.unpackedSize = unpacked;
      e.hostOs = h[15];
      e.crc = Le32(h.data() + 16);
      e.hasCrc = true;
      e.dosTime = Le32(h.data() + 20);
      e.mtime = DosToUnix(e.dosTime);
      e.version = h[24];
      e.method = h[25] >= 0x30 && h[25] <= 0x35 ? h[25] - 0x30 : 6;
      e.attributes = Le32(h.data() + 28);
      // Host systems 0 to 2 are read as carrying Windows attributes.
      e.windowsAttributes = e.hostOs <= 2;
      e.solid = (flags & 0x0010) != 0;
      // All of bits 5-7 set marks a directory. Otherwise those bits pick the dictionary: 64 KiB <<
      // n, so n = 4 gives 1 MiB.
      e.isDirectory = type == 0x74 && (flags & 0x00E0) == 0x00E0;
      if (!e.isDirectory) e.dictionarySize = 64u << ((flags >> 5) & 7);
      // A Unix mode whose file type bits are 0x4000 marks a directory. So does Windows attribute
      // 0x10.
      if (e.hostOs == 3 && (e.attributes & 0xF000) == 0x4000) e.isDirectory = true;
      if (e.windowsAttributes && (e.attributes & 0x10)) e.isDirectory = true;
      e.splitAfter = (flags & 0x0002) != 0;
      const uint64_t dataStart = headerEnd;
      // Clips the segment to this volume. With end 1000, dataStart 900 and packed 300 on a split
      // file, 100 bytes are here.
      const uint64_t inVolume = next <= w.end ? packed : w.end - dataStart;
      e.segments.push_back({w.volumeIndex, dataStart, inVolume});
      // The cipher is chosen by the version that packed the file: 29 and up, 20 to 28, or below
      // 20. Flag 0x0400 puts an 8-byte salt right after the name.
      if (flags & 0x0004) {
        e.encryption.kind = e.version >= 29   ? RarEncryption::Kind::Rar30
                            : e.version >= 20 ? RarEncryption::Kind::Rar20
                                              : RarEncryption::Kind::Rar15;
        if (flags & 0x0400) {
          if (size - at < 8) return RarScanResult::Damaged;
          std::memcpy(e.encryption.salt, h.data() + at, 8);
          e.encryption.hasSalt = true;
        }
      }
      if (flags & 0x0400) at += 8;
      if (flags & 0x0200) {
        e.name = SlashName(DecodeRar4UnicodeName(rawName));
      } else {
        // Without the Unicode flag, a name from host 0 that is not valid UTF-8 is read as code
        // page 437.
        e.name = SlashName(e.hostOs == 0 && !IsValidUtf8(rawName) ? Cp437ToUtf8(rawName)
                                                                   : NameToUtf8(rawName));
      }
      if (type == 0x7A) {
        // The archive comment is the first comment service block.
        if (rawName == "CMT" && !w.out->comment && !sawFile) {
          e.name = "CMT";
          w.out->comment = std::move(e);
        }
      } else {
        // Unix symlinks keep their target as the file's data.
        if (e.hostOs == 3 && (e.attributes & 0xF000) == 0xA000) e.redirectType = 1;
        sawFile = true;
        // Earlier versions of a file ("name;n") are kept by the archiver, not shown.
        const bool olderVersion = (flags & 0x0800) != 0;
        // Flag 0x0001 marks a part that continues a file from the previous volume.
        if (!olderVersion && !w.list->Add(std::move(e), (flags & 0x0001) != 0))
          return RarScanResult::Damaged;
      }
    } else if (type == 0x7B) {  // end of archive
      w.ended = true;
      return RarScanResult::Ok;
    } else {
      // Old comments, signatures, sub-blocks, recovery records and blocks of
      // later versions are not used: each is skipped by its sizes. A type
      // outside the known range must prove itself a header by its CRC.
      const bool known = type >= 0x72 && type <= 0x7A;
      // Known types pass without a CRC check here. Encrypted headers were already checked when
      // they were read.
      if (!known && !w.encrypted && (Crc32(h.data() + 2, size - 2) & 0xFFFF) != Le16(h.data()))
        return RarScanResult::Damaged;
      // Flag 0x8000 means a data area follows the header, with its 32-bit size at offset 7. It is
      // skipped unread.
      if (flags & 0x8000) {
        if (size < 11) return RarScanResult::Damaged;
        next += Le32(h.data() + 7);
        if (next > w.end) return RarScanResult::Damaged;
      }
    }
    pos = next;
  }
  return RarScanResult::Damaged;
}

// ---------------------------------------------------------------- RAR 5

class Vint {
 public:
  Vint(const uint8_t* p, size_t size) : p_(p), size_(size) {}
  // Base-128 little-endian: each byte adds 7 bits, low group first, and a set top bit means
  // another byte follows. Example: 0x85 0x02 gives 5 + (2 << 7) = 261. The read fails at the
  // buffer end or after 10 bytes, and the bytes already read stay consumed.
  bool Next(uint64_t* value) {
    uint64_t v = 0;
    for (unsigned shift = 0; shift < 64 && at_ < size_; shift += 7) {
      const uint8_t c = p_[at_++];
      v |= static_cast<uint64_t>(c & 0x7F) << shift;
      if ((c & 0x80) == 0) {
        *value = v;
        return true;
      }
    }
    return false;
  }
  bool Bytes(void* out, size_t n) {
    // Comparing n with the bytes left, rather than adding to at_, keeps the check free of
    // overflow.
    if (n > size_ - at_) return false;
    std::memcpy(out, p_ + at_, n);
    at_ += n;
    return true;
  }
  bool Skip(uint64_t n) {
    if (n > size_ - at_) return false;
    at_ += static_cast<size_t>(n);
    return true;
  }
  const uint8_t* here() const { return p_ + at_; }
  size_t at() const { return at_; }
  size_t left() const { return size_ - at_; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
};

// Windows time counts 100 ns ticks since 1601. Dividing gives seconds, and the constant moves the
// origin to 1970.
int64_t WindowsTimeToUnix(uint64_t t) {
  return static_cast<int64_t>(t / 10000000) - 11644473600LL;
}

// Reads version, flags, the KDF exponent byte and a 16-bit... rather, a 16-byte salt. The reader
// is left just after the salt, where a check value may follow. kind and kdfLog2 are set even when
// the version or an exponent above 24 makes it return false.
bool ParseEncryptionRecord(Vint& r, RarEncryption* e) {
  uint64_t version = 0, flags = 0;
  uint8_t log2 = 0;
  if (!r.Next(&version) || !r.Next(&flags) || !r.Bytes(&log2, 1)) return false;
  if (!r.Bytes(e->salt, 16)) return false;
  e->kind = RarEncryption::Kind::Rar50;
  e->kdfLog2 = log2;
  return version == 0 && log2 <= 24;
}

// The extra area is a run of records. Each is a size vint followed by that many bytes, which hold
// a type vint and the body. Every record gets its own Vint bounded by its size, so no field read
// can run into the next record.
bool ParseFileExtra(const uint8_t* extra, size_t size, RarEntry* e) {
  size_t at = 0;
  while (at < size) {
    Vint sizeReader(extra + at, size - at);
    uint64_t recordSize = 0, type = 0;
    if (!sizeReader.Next(&recordSize)) return false;
    const size_t body = at + sizeReader.at();
    // A zero-size record or one past the area's end makes the whole area unusable, and the caller
    // then marks header damage.
    if (recordSize == 0 || recordSize > size - body) return false;
    Vint r(extra + body, static_cast<size_t>(recordSize));
    if (!r.Next(&type)) return false;
    if (type == 1) {  // encryption
      uint64_t version = 0, flags = 0;
      uint8_t log2 = 0;
      if (!r.Next(&version) || !r.Next(&flags) || !r.Bytes(&log2, 1) ||
          !r.Bytes(e->encryption.salt, 16) || !r.Bytes(e->encryption.iv, 16))
        return false;
      // An unknown version or too large an exponent does not fail the area. The entry is kept with
      // kind Unknown.
      e->encryption.kind = version == 0 && log2 <= 24 ? RarEncryption::Kind::Rar50
                                                      : RarEncryption::Kind::Unknown;
      e->encryption.kdfLog2 = log2;
      e->encryption.hasCheck = (flags & 0x01) != 0;
      e->encryption.keyedChecksums = (flags & 0x02) != 0;
      if (e->encryption.hasCheck && !r.Bytes(e->encryption.check, 12)) return false;
    } else if (type == 2) {  // file hash
      // A BLAKE2sp record of another size is damage: trusting or ignoring it
      // would pass a file whose checksum cannot be checked.
      uint64_t hashType = 0;
      if (!r.Next(&hashType)) return false;
      if (hashType == 0) {
        // Only hash type 0 is used, and it must fill the record exactly. Other hash types are
        // ignored.
        if (r.left() != sizeof e->blake || !r.Bytes(e->blake, sizeof e->blake)) return false;
        e->hasBlake = true;
      }
    } else if (type == 3) {  // high precision times
      uint64_t flags = 0;
      // Bit 0x02 means a modification time is present. Bit 0x01 chooses 32-bit Unix seconds over
      // 64-bit Windows time. A short time record is ignored rather than failing.
      if (r.Next(&flags) && (flags & 0x02)) {
        if (flags & 0x01) {
          uint8_t t[4];
          if (r.Bytes(t, 4)) e->mtime = Le32(t);
        } else {
          uint8_t t[8];
          if (r.Bytes(t, 8))
            e->mtime = WindowsTimeToUnix(Le32(t) | static_cast<uint64_t>(Le32(t + 4)) << 32);
        }
        e->dosTime = UnixToDos(e->mtime);
      }
    } else if (type == 4) {  // an earlier version of a file
      e->olderVersion = true;
    } else if (type == 5) {  // redirection
      uint64_t redirect = 0, flags = 0, length = 0;
      // A redirection that does not fit is ignored. The target is copied as raw bytes.
      if (r.Next(&redirect) && r.Next(&flags) && r.Next(&length) && length <= r.left()) {
        e->redirectType = static_cast<unsigned>(redirect);
        e->redirectTarget.assign(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(length));
      }
    }
    // The next record starts after this record's declared size, however much of it was read.
    at = body + static_cast<size_t>(recordSize);
  }
  return true;
}

// The same per-volume state as Rar4Walk, for RAR 5 headers.
struct Rar5Walk {
  RarVolume* volume;
  uint32_t volumeIndex;
  uint64_t end;
  const std::string* password;
  HeaderKeyCache* cache;
  RarArchive* out;
  EntryList* list;
  bool encrypted = false;
  bool ended = false;
};

// One header: its bytes after the size field, and where its data begins.
RarScanResult ReadRar5Header(Rar5Walk& w, uint64_t pos, std::vector<uint8_t>* header,
                             uint64_t* dataStart) {
  // A plain header is a CRC-32 of 4 bytes, then a size vint, then the header. Up to 3 vint bytes
  // are read, enough for any size up to 2^21 - 1, which is within kMaxHeader. The CRC covers the
  // size field and the header.
  if (!w.encrypted) {
    uint8_t start[4 + 3];
    const size_t got = w.end - pos >= sizeof start ? sizeof start : static_cast<size_t>(w.end - pos);
    if (got < 6 || !w.volume->ReadAt(pos, start, got)) return RarScanResult::Damaged;
    Vint sizeReader(start + 4, got - 4);
    uint64_t headerSize = 0;
    if (!sizeReader.Next(&headerSize) || headerSize == 0 || headerSize > kMaxHeader)
      return RarScanResult::Damaged;
    const size_t sizeFieldLength = sizeReader.at();
    std::vector<uint8_t> whole(4 + sizeFieldLength + headerSize);
    if (!w.volume->ReadAt(pos, whole.data(), whole.size())) return RarScanResult::Damaged;
    if (Crc32(whole.data() + 4, whole.size() - 4) != Le32(whole.data())) return RarScanResult::Damaged;
    header->assign(whole.begin() + 4 + sizeFieldLength, whole.end());
    *dataStart = pos + whole.size();
    return RarScanResult::Ok;
  }
  // An encrypted header is a 16-byte IV followed by AES-256-CBC blocks. The first block is
  // decrypted to read the CRC and the size field.
  uint8_t iv[16], first[16];
  if (!w.volume->ReadAt(pos, iv, 16) || !w.volume->ReadAt(pos + 16, first, 16))
    return RarScanResult::Damaged;
  RarAesCbc aes(w.cache->keys5.key, 32, iv);
  if (!aes.Decrypt(first, 16)) return RarScanResult::Damaged;
  Vint sizeReader(first + 4, 12);
  uint64_t headerSize = 0;
  if (!sizeReader.Next(&headerSize) || headerSize == 0 || headerSize > kMaxHeader)
    return RarScanResult::Damaged;
  // The CRC, size field and header are padded to whole blocks, e.g. total 37 gives 48, so 32 more
  // bytes are read from pos + 32.
  const size_t total = 4 + sizeReader.at() + static_cast<size_t>(headerSize);
  const size_t padded = (total + 15) & ~size_t{15};
  std::vector<uint8_t> whole(padded);
  std::memcpy(whole.data(), first, 16);
  if (padded > 16) {
    if (!w.volume->ReadAt(pos + 32, whole.data() + 16, padded - 16)) return RarScanResult::Damaged;
    if (!aes.Decrypt(whole.data() + 16, padded - 16)) return RarScanResult::Damaged;
  }
  if (Crc32(whole.data() + 4, total - 4) != Le32(whole.data())) return RarScanResult::Damaged;
  header->assign(whole.begin() + 4 + sizeReader.at(), whole.begin() + total);
  *dataStart = pos + 16 + padded;
  return RarScanResult::Ok;
}

// Walks one RAR 5 volume. Every header gives its type and flags. Flag 0x01 adds an extra-area size
// and 0x02 a data size. The extra area is the last extraSize bytes of the header.
RarScanResult WalkRar5(Rar5Walk& w, uint64_t pos) {
  std::vector<uint8_t> h;
  for (unsigned blocks = 0; blocks < kMaxBlocksPerVolume; ++blocks) {
    if (pos >= w.end) return RarScanResult::Ok;
    uint64_t dataStart = 0;
    const RarScanResult read = ReadRar5Header(w, pos, &h, &dataStart);
    if (read != RarScanResult::Ok) return read;
    Vint r(h.data(), h.size());
    uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
    if (!r.Next(&type) || !r.Next(&flags)) return RarScanResult::Damaged;
    if ((flags & 0x01) && !r.Next(&extraSize)) return RarScanResult::Damaged;
    if ((flags & 0x02) && !r.Next(&dataSize)) return RarScanResult::Damaged;
    if (extraSize > h.size() - r.at()) return RarScanResult::Damaged;
    const uint8_t* extra = h.data() + h.size() - extraSize;
    // Data past the volume end is allowed only when flag 0x10 says it goes on in the next volume.
    // inVolume clips it as in the 1.5-4 walk.
    if (dataSize > w.end - dataStart && !(flags & 0x10)) return RarScanResult::Damaged;
    const uint64_t inVolume = dataSize <= w.end - dataStart ? dataSize : w.end - dataStart;

    if (type == 1) {  // main
      uint64_t archiveFlags = 0;
      if (!r.Next(&archiveFlags)) return RarScanResult::Damaged;
      // Archive flag 0x01 marks a multi-volume archive and 0x04 a solid one.
      w.out->volume = w.out->volume || (archiveFlags & 0x01);
      w.out->solid = w.out->solid || (archiveFlags & 0x04);
    } else if (type == 4) {  // archive encryption
      RarEncryption e;
      if (!ParseEncryptionRecord(r, &e)) return RarScanResult::Unsupported;
      uint64_t encFlags = 0;
      // ParseEncryptionRecord does not hand back its flags. A second reader goes through the
      // header again, past type, flags, the optional sizes and the version, to get the encryption
      // flags.
      Vint again(h.data(), h.size());
      uint64_t skip = 0;
      again.Next(&skip), again.Next(&skip);
      if (flags & 0x01) again.Next(&skip);
      if (flags & 0x02) again.Next(&skip);
      again.Next(&skip);
      again.Next(&encFlags);
      // Flag 0x01 means a 12-byte check value follows the salt. r is still positioned there.
      if ((encFlags & 0x01) && !r.Bytes(e.check, 12)) return RarScanResult::Damaged;
      w.out->headersEncrypted = true;
      if (w.password == nullptr) return RarScanResult::NeedPassword;
      if (!w.cache->valid || std::memcmp(w.cache->salt, e.salt, 16) != 0) {
        DeriveRar5Keys(*w.password, e.salt, e.kdfLog2, &w.cache->keys5);
        std::memcpy(w.cache->salt, e.salt, 16);
        w.cache->valid = true;
      }
      // A sound check value that differs in its first 8 bytes from the derived one means the
      // password is wrong. Without one, a wrong password shows later as CRC failures in
      // ReadRar5Header.
      if ((encFlags & 0x01) && Rar5CheckValueIsSound(e.check) &&
          std::memcmp(e.check, w.cache->keys5.check, 8) != 0)
        return RarScanResult::BadPassword;
      w.encrypted = true;
    } else if (type == 2 || type == 3) {  // file, service
      uint64_t fileFlags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, nameLength = 0;
      uint8_t word[4];
      RarEntry e;
      if (!r.Next(&fileFlags) || !r.Next(&unpacked) || !r.Next(&attributes))
        return RarScanResult::Damaged;
      // File flag 0x02 adds a 32-bit Unix time and 0x04 a CRC-32. Each is present only when its
      // bit is set.
      if (fileFlags & 0x02) {
        if (!r.Bytes(word, 4)) return RarScanResult::Damaged;
        e.mtime = Le32(word);
        e.dosTime = UnixToDos(e.mtime);
      }
      if (fileFlags & 0x04) {
        if (!r.Bytes(word, 4)) return RarScanResult::Damaged;
        e.crc = Le32(word);
        e.hasCrc = true;
      }
      if (!r.Next(&compression) || !r.Next(&host) || !r.Next(&nameLength))
        return RarScanResult::Damaged;
      if (nameLength > r.left()) return RarScanResult::Damaged;
      const std::string name(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(nameLength));
      // Damaged extras skip only this entry. ScanRarArchive still reports Damaged at the end, once
      // the rest of the entries have been listed.
      if (!ParseFileExtra(extra, static_cast<size_t>(extraSize), &e)) {
        // The header's own sizes are sound (its CRC matched): the files after it still list.
        w.out->headerDamage = true;
        pos = dataStart + dataSize;
        continue;
      }
      e.name = NameToUtf8(name);
      e.isDirectory = (fileFlags & 0x01) != 0;
      e.sizeUnknown = (fileFlags & 0x08) != 0;
      e.unpackedSize = unpacked;
      e.packedSize = dataSize;
      e.version = 50;
      // Compression bits 0-5 give the algorithm version, where anything nonzero means method 6.
      // Bit 6 is solid, bits 7-9 the method, and bits 10-13 the dictionary: 128 KiB << n, so n = 3
      // gives 1 MiB.
      e.method = static_cast<unsigned>((compression >> 7) & 0x07);
      if ((compression & 0x3F) != 0) e.method = 6;  // a newer algorithm
      e.solid = (compression & 0x40) != 0;
      e.dictionarySize = uint64_t{128 << 10} << ((compression >> 10) & 0x0F);
      // Host 0 is mapped to host number 2, so Windows attributes apply. Every other host maps to
      // 3.
      e.hostOs = host == 0 ? 2 : 3;
      e.attributes = static_cast<uint32_t>(attributes);
      e.windowsAttributes = host == 0;
      e.splitAfter = (flags & 0x10) != 0;
      e.segments.push_back({w.volumeIndex, dataStart, inVolume});
      std::memcpy(e.segments.back().iv, e.encryption.iv, 16);
      if (type == 3) {
        if (name == "CMT" && !w.out->comment) w.out->comment = std::move(e);
      } else if (!e.olderVersion && !w.list->Add(std::move(e), (flags & 0x08) != 0)) {
        return RarScanResult::Damaged;
      }
    } else if (type == 5) {  // end of archive
      w.ended = true;
      return RarScanResult::Ok;
    }
    // Unhandled header types are skipped by their data size.
    pos = dataStart + dataSize;
  }
  return RarScanResult::Damaged;
}

}  // namespace

// The volume start, up to 4 MiB, is read in one go and searched at each offset for the 6-byte
// common prefix. The seventh byte then picks the 7-byte 1.5-4 marker or the full 8-byte RAR 5
// marker. The returned offset is the marker's own, and the walks begin just past it.
std::optional<uint64_t> FindRarSignature(RarVolume& volume, bool* rar5) {
  const uint64_t limit = volume.size() < kMaxSfxSearch ? volume.size() : kMaxSfxSearch;
  std::vector<uint8_t> bytes(static_cast<size_t>(limit));
  if (!volume.ReadAt(0, bytes.data(), bytes.size())) return std::nullopt;
  for (size_t at = 0; at + 7 <= bytes.size(); ++at) {
    if (bytes[at] != 'R' || std::memcmp(bytes.data() + at, kRar4Signature, 6) != 0) continue;
    if (bytes[at + 6] == 0x00) {
      *rar5 = false;
      return at;
    }
    if (at + 8 <= bytes.size() && std::memcmp(bytes.data() + at, kRar5Signature, 8) == 0) {
      *rar5 = true;
      return at;
    }
  }
  return std::nullopt;
}

// Guesses a volume's position from raw bytes, without a CRC check. Any read or parse failure
// answers FirstOrAlone.
RarVolumePlace PlaceOfRarVolume(RarVolume& volume) {
  constexpr auto kFirst = RarVolumePlace::FirstOrAlone;
  bool rar5 = false;
  const auto start = FindRarSignature(volume, &rar5);
  if (!start) return kFirst;
  if (!rar5) {
    uint8_t main[7];
    if (!volume.ReadAt(*start + 7, main, sizeof main) || main[2] != 0x73) return kFirst;
    const uint32_t flags = Le16(main + 3);
    // A volume not marked first.
    return (flags & 0x0001) && !(flags & 0x0100) ? RarVolumePlace::Later : kFirst;
  }
  // The first 4 bytes after the marker are the CRC. Up to 32 bytes are read so that the size,
  // type, flags and archive flags vints fit.
  uint8_t head[32] = {};
  const uint64_t at = *start + 8;
  if (at >= volume.size()) return kFirst;
  const size_t got =
      volume.size() - at < sizeof head ? static_cast<size_t>(volume.size() - at) : sizeof head;
  if (!volume.ReadAt(at, head, got)) return kFirst;
  Vint r(head + 4, got > 4 ? got - 4 : 0);
  uint64_t size = 0, type = 0, flags = 0, skip = 0, archiveFlags = 0;
  if (!r.Next(&size) || !r.Next(&type)) return kFirst;
  if (type == 4) return RarVolumePlace::Hidden;  // the main header follows, encrypted
  if (type != 1 || !r.Next(&flags)) return kFirst;
  if ((flags & 0x01) && !r.Next(&skip)) return kFirst;
  if ((flags & 0x02) && !r.Next(&skip)) return kFirst;
  if (!r.Next(&archiveFlags)) return kFirst;
  // A volume that carries its number.
  return (archiveFlags & 0x01) && (archiveFlags & 0x02) ? RarVolumePlace::Later : kFirst;
}

// Volumes are walked in the given order, all sharing one entry list and key cache. The first
// result other than Ok is returned at once, and the archive may be left partly filled.
RarScanResult ScanRarArchive(RarVolumes& volumes, const std::string* password, RarArchive* out) {
  *out = RarArchive{};
  EntryList list(out);
  HeaderKeyCache cache;
  for (uint32_t v = 0; v < volumes.size(); ++v) {
    RarVolume& volume = *volumes[v];
    bool rar5 = false;
    const auto start = FindRarSignature(volume, &rar5);
    // A missing signature means not RAR in the first volume but damage in a later one. Mixing the
    // two formats is damage too.
    if (!start) return v == 0 ? RarScanResult::NotRar : RarScanResult::Damaged;
    if (v == 0) out->rar5 = rar5;
    else if (rar5 != out->rar5) return RarScanResult::Damaged;
    list.SetVolume(v);
    RarScanResult r;
    bool ended = false;
    if (rar5) {
      Rar5Walk w{&volume, v, volume.size(), password, &cache, out, &list};
      r = WalkRar5(w, *start + 8);
      ended = w.ended;
    } else {
      Rar4Walk w{&volume, v, volume.size(), password, &cache, out, &list};
      r = WalkRar4(w, *start + 7);
      ended = w.ended;
    }
    if (r != RarScanResult::Ok) return r;
    if (out->missingFirstVolume) return RarScanResult::MissingFirstVolume;
    // RAR 5 and the 2.9 writers always close an archive with its end block: one
    // without it was cut short (earlier writers may leave it out).
    bool modern = rar5;
    // The version test covers the entries of every volume read so far, not only this one.
    for (const RarEntry& e : out->entries) modern = modern || e.version >= 29;
    if (!ended && (modern || out->entries.empty())) return RarScanResult::Damaged;
    // Only the volumes that belong together are read.
    if (!out->volume) break;
  }
  // Header damage in file extras lets the scan finish, but the whole result is still Damaged.
  return out->headerDamage ? RarScanResult::Damaged : RarScanResult::Ok;
}
