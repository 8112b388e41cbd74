// RAR 1.5 to 4: blocks with fixed little-endian fields, file names in the
// local code page or packed UTF-16, headers encrypted with the RAR 3 key.
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "DosTime.h"
#include "LittleEndian.h"
#include "RarHeaderWalk.h"
#include "TextCodec.h"

namespace rar_headers {
namespace {

std::string SlashName(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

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
  const size_t zero = field.find('\0');
  if (zero == std::string::npos) return NameToUtf8(field);
  const std::string plain = field.substr(0, zero);
  const auto* enc = reinterpret_cast<const uint8_t*>(field.data()) + zero + 1;
  const size_t encSize = field.size() - zero - 1;
  std::vector<uint16_t> wide;
  const size_t maxLength = 4096;
  if (encSize > 0) {
    size_t at = 0;
    const unsigned highByte = enc[at++];
    unsigned flags = 0, flagBits = 0;
    while (at < encSize && wide.size() < maxLength) {
      if (flagBits == 0) {
        flags = enc[at++];
        flagBits = 8;
        if (at >= encSize) break;
      }
      switch (flags >> 6) {
        case 0: wide.push_back(enc[at++]); break;
        case 1: wide.push_back(static_cast<uint16_t>(enc[at++] | highByte << 8)); break;
        case 2:
          if (at + 1 >= encSize) return NameToUtf8(plain);
          wide.push_back(GetLe16(enc + at));
          at += 2;
          break;
        case 3: {
          unsigned length = enc[at++];
          if (length & 0x80) {
            if (at >= encSize) return NameToUtf8(plain);
            const unsigned correction = enc[at++];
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
      flags = (flags << 2) & 0xFF;
      flagBits -= 2;
    }
  }
  std::string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t cp = wide[i];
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

// One block's header bytes, decrypted when the headers are encrypted; `next`
// is where the block's header ends in the volume.
RarScanResult ReadRar4Header(HeaderWalk& w, uint64_t pos, std::vector<uint8_t>* header,
                             uint64_t* headerEnd) {
  if (!w.encrypted) {
    uint8_t base[7];
    if (!w.volume->ReadAt(pos, base, 7)) return RarScanResult::Damaged;
    const uint32_t size = GetLe16(base + 5);
    if (size < 7) return RarScanResult::Damaged;
    header->resize(size);
    if (!w.volume->ReadAt(pos, header->data(), size)) return RarScanResult::Damaged;
    *headerEnd = pos + size;
    return RarScanResult::Ok;
  }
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
  const uint32_t size = GetLe16(plain + 5);
  if (size < 7) return RarScanResult::BadPassword;
  const size_t padded = (size + 15) & ~size_t{15};
  header->resize(padded);
  std::memcpy(header->data(), plain, 16);
  // Without a check value, a wrong key and damage look alike: both are taken for a wrong password.
  if (padded > 16) {
    if (!w.volume->ReadAt(pos + 24, header->data() + 16, padded - 16)) return RarScanResult::BadPassword;
    if (!aes.Decrypt(header->data() + 16, padded - 16)) return RarScanResult::Damaged;
  }
  const uint32_t crc = Crc32(header->data() + 2, size - 2) & 0xFFFF;
  if (crc != GetLe16(header->data())) return RarScanResult::BadPassword;
  header->resize(size);
  *headerEnd = pos + 8 + padded;
  return RarScanResult::Ok;
}

bool CrcOfFirst(const std::vector<uint8_t>& h, size_t bytes) {
  return (Crc32(h.data() + 2, bytes - 2) & 0xFFFF) == GetLe16(h.data());
}

// Whether a header other than a file's holds its CRC. The main header's old
// comment may be left out of it; an old sub-block's small data (a Unix owner's
// names) is in it; the archiver sets none in authenticity verification (0x76)
// and signature (0x79) blocks.
bool Rar4HeaderCrcHolds(HeaderWalk& w, uint64_t pos, const std::vector<uint8_t>& h, unsigned type,
                        uint32_t flags) {
  if (type == 0x76 || type == 0x79) return true;
  if (CrcOfFirst(h, h.size())) return true;
  if (type == 0x73) return (flags & 0x0002) && h.size() > 13 && CrcOfFirst(h, 13);
  if (type != 0x77 || !(flags & 0x8000) || h.size() < 11) return false;
  const uint32_t dataSize = GetLe32(h.data() + 7);
  if (dataSize > 0xFFFF) return false;
  std::vector<uint8_t> block(h);
  block.resize(h.size() + dataSize);
  return w.volume->ReadAt(pos + h.size(), block.data() + h.size(), dataSize) &&
         CrcOfFirst(block, block.size());
}

// The comment block (type 0x75) that RAR 1.5 and 2 keep inside a header.
std::optional<RarEntry> OldComment(const uint8_t* p, size_t available, uint32_t volume, uint64_t at) {
  if (available < 13 || p[2] != 0x75) return std::nullopt;
  const uint32_t size = GetLe16(p + 5);
  if (size < 13 || size > available) return std::nullopt;
  RarEntry c;
  c.name = "CMT";
  c.unpackedSize = GetLe16(p + 7);
  c.version = p[9];
  c.method = p[10] >= 0x30 && p[10] <= 0x35 ? p[10] - 0x30 : 6;
  c.crc = GetLe16(p + 11);  // only the low half of the CRC is kept here
  c.packedSize = size - 13;
  c.dictionarySize = 64 << 10;
  c.segments.push_back({volume, at + 13, size - 13u});
  return c;
}

}  // namespace

RarScanResult WalkRar4(HeaderWalk& w, uint64_t pos) {
  std::vector<uint8_t> h;
  bool sawFile = false;
  for (unsigned blocks = 0; blocks < kMaxBlocksPerVolume; ++blocks) {
    // Every writer puts the main header right after the marker: without it
    // nothing says what the volume is, so it is damage, not an empty archive.
    if (pos >= w.end) return blocks == 0 ? RarScanResult::Damaged : RarScanResult::Ok;  // a volume may end without an end block
    uint64_t headerEnd = 0;
    const RarScanResult read = ReadRar4Header(w, pos, &h, &headerEnd);
    if (read != RarScanResult::Ok) return read;
    const unsigned type = h[2];
    if (blocks == 0 && type != 0x73) return RarScanResult::Damaged;
    const uint32_t flags = GetLe16(h.data() + 3);
    const size_t size = h.size();
    uint64_t next = headerEnd;
    // Decrypted headers were checked as they were read; file headers below.
    if (!w.encrypted && type != 0x74 && type != 0x7A && !Rar4HeaderCrcHolds(w, pos, h, type, flags))
      return RarScanResult::Damaged;

    if (type == 0x73) {  // main header
      w.out->volume = w.out->volume || (flags & 0x0001);
      w.out->solid = w.out->solid || (flags & 0x0008);
      if ((flags & 0x0002) && w.volumeIndex == 0 && size > 13 && !w.out->comment) {
        auto c = OldComment(h.data() + 13, size - 13, w.volumeIndex, pos + 13);
        if (c) w.out->comment = std::move(c);
      }
      if ((flags & 0x0080) && !w.encrypted) {
        w.out->headersEncrypted = true;
        if (w.password == nullptr) return RarScanResult::NeedPassword;
        w.encrypted = true;
      }
    } else if (type == 0x74 || type == 0x7A) {  // file, service
      if (size < 32) return RarScanResult::Damaged;
      uint64_t packed = GetLe32(h.data() + 7);
      uint64_t unpacked = GetLe32(h.data() + 11);
      const unsigned nameSize = GetLe16(h.data() + 26);
      size_t at = 32;
      if (flags & 0x0100) {
        if (size < 40) return RarScanResult::Damaged;
        packed |= static_cast<uint64_t>(GetLe32(h.data() + 32)) << 32;
        unpacked |= static_cast<uint64_t>(GetLe32(h.data() + 36)) << 32;
        at = 40;
      }
      if (nameSize > size - at) return RarScanResult::Damaged;
      std::string rawName(reinterpret_cast<const char*>(h.data() + at), nameSize);
      at += nameSize;
      // An old file comment inside the header is left out of the header's CRC.
      const size_t checked = (flags & 0x0008) ? at : size;
      if ((Crc32(h.data() + 2, checked - 2) & 0xFFFF) != GetLe16(h.data()) && !w.encrypted && h[24] >= 20)
        return RarScanResult::Damaged;
      next += packed;
      if (next > w.end && !(flags & 0x0002)) return RarScanResult::Damaged;

      RarEntry e;
      e.packedSize = packed;
      e.unpackedSize = unpacked;
      e.hostOs = h[15];
      e.crc = GetLe32(h.data() + 16);
      e.hasCrc = true;
      e.dosTime = GetLe32(h.data() + 20);
      e.mtime = DosStampToUnixTime(e.dosTime);
      e.version = h[24];
      e.method = h[25] >= 0x30 && h[25] <= 0x35 ? h[25] - 0x30 : 6;
      e.attributes = GetLe32(h.data() + 28);
      e.windowsAttributes = e.hostOs <= 2;
      e.solid = (flags & 0x0010) != 0;
      e.isDirectory = type == 0x74 && (flags & 0x00E0) == 0x00E0;
      if (!e.isDirectory) e.dictionarySize = uint64_t{64 << 10} << ((flags >> 5) & 7);  // 64 KB to 4 MB
      if (e.hostOs == 3 && (e.attributes & 0xF000) == 0x4000) e.isDirectory = true;
      if (e.windowsAttributes && (e.attributes & 0x10)) e.isDirectory = true;
      e.splitAfter = (flags & 0x0002) != 0;
      const uint64_t dataStart = headerEnd;
      const uint64_t inVolume = next <= w.end ? packed : w.end - dataStart;
      e.segments.push_back({w.volumeIndex, dataStart, inVolume});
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
        // In the writer's code page: decoded with the archive's other names.
        e.name = rawName;
        e.legacyName = true;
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
        if (!olderVersion && !w.list->Add(std::move(e), (flags & 0x0001) != 0))
          return RarScanResult::Damaged;
      }
    } else if (type == 0x7B) {  // end of archive
      w.ended = true;
      return RarScanResult::Ok;
    } else {
      // Old comments, signatures, sub-blocks, recovery records and blocks of
      // later versions are not used: each is skipped by its sizes.
      if (flags & 0x8000) {
        if (size < 11) return RarScanResult::Damaged;
        next += GetLe32(h.data() + 7);
        if (next > w.end) return RarScanResult::Damaged;
      }
    }
    pos = next;
  }
  return RarScanResult::Damaged;
}

RarVolumePlace Rar4VolumePlace(RarVolume& volume, uint64_t start) {
  constexpr auto kFirst = RarVolumePlace::FirstOrAlone;
  uint8_t main[7];
  if (!volume.ReadAt(start + 7, main, sizeof main) || main[2] != 0x73) return kFirst;
  const uint32_t flags = GetLe16(main + 3);
  // A volume not marked first.
  return (flags & 0x0001) && !(flags & 0x0100) ? RarVolumePlace::Later : kFirst;
}

}  // namespace rar_headers
