/*
 * Walks the block headers of each RAR volume without decoding data, filling one ScannedRarArchive.
 * ScanRarHeaders checks each volume's signature and hands the file to ScanRar4 or ScanRar5. Each
 * steps from header to header by adding the header size and its data size, for at most kMaxBlocks
 * blocks. Both report files through AddEntry, which folds a block continuing the previous volume
 * into the last entry, so each file spanning volumes gets one entry. Volume and solid flags are
 * ORed over all volumes, and a later comment replaces an earlier one. Encrypted headers end the
 * walk for all remaining volumes.
 */
#include "RarHeaderScan.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A RAR 5 header larger than 1 MiB ends the walk before any buffer is sized from it. A comment is
// cut at 64 KiB, and each volume is walked for at most 2^20 blocks.
constexpr size_t kMaxHeader = 1 << 20;
constexpr size_t kMaxComment = 1 << 16;
constexpr unsigned kMaxBlocks = 1 << 20;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// True only when all count bytes were read; a short read at the end of the file counts as failure.
bool ReadAt(FILE* f, uint64_t offset, void* out, size_t count) {
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, f) == count;
}

uint32_t Le16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string SlashName(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

bool IsAscii(const std::string& s) {
  for (const unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A continuation adds its packed size to the last entry and takes its CRC, keeping the first
// part's name and other fields. With no entry yet, it is stored as a new entry.
void AddEntry(ScannedRarArchive* out, ScannedRarEntry entry, bool continuesPrevious) {
  if (continuesPrevious && !out->entries.empty()) {
    out->entries.back().packedSize += entry.packedSize;
    out->entries.back().crc = entry.crc;  // the last part carries the whole file's CRC
    return;
  }
  out->entries.push_back(std::move(entry));
}

// An unreadable range gives an empty comment rather than a partial one.
std::string ReadComment(FILE* f, uint64_t offset, uint64_t size) {
  std::string text(static_cast<size_t>(size < kMaxComment ? size : kMaxComment), '\0');
  if (!ReadAt(f, offset, text.data(), text.size())) return {};
  return text;
}

// RAR 1.5 to 4: fixed little-endian block headers.
void ScanRar4(FILE* f, uint64_t pos, ScannedRarArchive* out) {
  // Each block starts with 7 bytes: type at offset 2, 16-bit flags at 3, header size at 5. A size
  // below 7 cannot hold even those and ends the walk, which also keeps pos moving forward.
  for (unsigned blocks = 0; blocks < kMaxBlocks; ++blocks) {
    unsigned char h[7];
    if (!ReadAt(f, pos, h, sizeof h)) return;
    const unsigned type = h[2];
    const uint32_t flags = Le16(h + 3);
    const uint32_t headSize = Le16(h + 5);
    if (headSize < 7) return;
    uint64_t next = pos + headSize;

    // Main-header flag 0x0080 marks the following headers as encrypted, so nothing past this point
    // is parsed.
    if (type == 0x73) {  // main header
      out->volume = out->volume || (flags & 0x0001);
      out->solid = out->solid || (flags & 0x0008);
      if (flags & 0x0080) {
        out->headersEncrypted = true;
        return;
      }
    } else if (type == 0x74 || type == 0x7a) {  // file, service
      // File and service headers are read as 32 fixed bytes: packed size at 7, host OS at 15, CRC
      // at 16, version at 24, method at 25, name length at 26, attributes at 28. Flag 0x0100 adds
      // 8 bytes whose first 4 are the packed size's high half, pushing the name back by 8.
      unsigned char b[32];
      if (headSize < 32 || !ReadAt(f, pos, b, sizeof b)) return;
      uint64_t packed = Le32(b + 7);
      const unsigned nameSize = Le16(b + 26);
      uint64_t nameOffset = pos + 32;
      if (flags & 0x0100) {
        unsigned char high[8];
        if (!ReadAt(f, pos + 32, high, sizeof high)) return;
        packed |= static_cast<uint64_t>(Le32(high)) << 32;
        nameOffset += 8;
      }
      std::string name(nameSize, '\0');
      // The name must end within the header, so an oversized name length stops the walk instead of
      // reading into the data.
      if (nameOffset + nameSize > pos + headSize || !ReadAt(f, nameOffset, name.data(), nameSize))
        return;
      const bool unicode = (flags & 0x0200) != 0;
      // With flag 0x0200 the name keeps only the bytes before its first zero, and such names are
      // never marked comparable.
      if (unicode) name.resize(std::strlen(name.c_str()));
      // File and service blocks are both followed by packed data, so next skips over it.
      next += packed;
      if (type == 0x7a) {
        // Only a service block named CMT, stored with method byte 0x30 and not encrypted, is read
        // as the comment; its data starts right after the header.
        if (name == "CMT" && b[25] == 0x30 && !(flags & 0x0004))
          out->comment = ReadComment(f, pos + headSize, packed);
      } else {
        ScannedRarEntry entry;
        entry.name = SlashName(name);
        entry.nameComparable = !unicode && IsAscii(name);
        entry.packedSize = packed;
        entry.crc = Le32(b + 16);
        entry.unpackVersion = b[24];
        // Method bytes 0x30 to 0x35 map to 0 to 5; any other byte is reported as 0.
        entry.method = b[25] >= 0x30 && b[25] <= 0x35 ? b[25] - 0x30 : 0;
        entry.attributes = Le32(b + 28);
        entry.windowsAttributes = b[15] <= 2;  // MS-DOS, OS/2, Windows
        entry.encrypted = (flags & 0x0004) != 0;
        AddEntry(out, std::move(entry), (flags & 0x0001) != 0);
      }
    } else if (type == 0x7b) {  // end of archive
      return;
    } else if (flags & 0x8000) {
      unsigned char add[4];
      if (!ReadAt(f, pos + 7, add, sizeof add)) return;
      next += Le32(add);
    }
    pos = next;
  }
}

// RAR 5: variable-length integers.
class VintReader {
 public:
  // Reads little-endian base-128 integers: each byte gives 7 bits, low group first, and a clear
  // top bit ends the number. So 0x96 0x01 reads as 0x16 + (1 << 7) = 150. More than 10 bytes or
  // running out of input returns false.
  VintReader(const unsigned char* p, size_t size) : p_(p), size_(size) {}
  bool Next(uint64_t* value) {
    uint64_t v = 0;
    for (unsigned shift = 0; shift < 70 && at_ < size_; shift += 7) {
      const unsigned char c = p_[at_++];
      v |= static_cast<uint64_t>(c & 0x7F) << shift;
      if ((c & 0x80) == 0) {
        *value = v;
        return true;
      }
    }
    return false;
  }
  // at_ never exceeds size_, so size_ - at_ cannot wrap. A skip past the end fails and leaves the
  // position unchanged.
  bool Skip(size_t n) {
    if (n > size_ - at_) return false;
    at_ += n;
    return true;
  }
  const unsigned char* here() const { return p_ + at_; }
  size_t at() const { return at_; }

 private:
  const unsigned char* p_;
  size_t size_;
  size_t at_ = 0;
};

// The extra records of a file header: encryption (type 1) and redirection (type 5).
void ParseExtraArea(const unsigned char* extra, size_t size, ScannedRarEntry* entry) {
  // Each record is a size vint followed by that many bytes holding a type vint and its fields. A
  // zero size or one running past the area ends the parse, since the next record could not be
  // located.
  size_t at = 0;
  while (at < size) {
    VintReader r(extra + at, size - at);
    uint64_t recordSize = 0, type = 0;
    if (!r.Next(&recordSize)) return;
    const size_t body = at + r.at();
    if (recordSize == 0 || recordSize > size - body) return;
    VintReader record(extra + body, static_cast<size_t>(recordSize));
    if (!record.Next(&type)) return;
    if (type == 1) entry->encrypted = true;
    uint64_t redirect = 0, flags = 0, length = 0;
    // A redirect record gives type, flags and target length, then the target bytes, which must fit
    // in what remains of the record.
    if (type == 5 && record.Next(&redirect) && record.Next(&flags) && record.Next(&length) &&
        length <= recordSize - record.at()) {
      entry->redirectType = static_cast<unsigned>(redirect);
      entry->redirectTarget.assign(reinterpret_cast<const char*>(record.here()),
                                   static_cast<size_t>(length));
    }
    at = body + static_cast<size_t>(recordSize);
  }
}

void ScanRar5(FILE* f, uint64_t pos, ScannedRarArchive* out) {
  std::vector<unsigned char> header;
  for (unsigned blocks = 0; blocks < kMaxBlocks; ++blocks) {
    // A block starts with 4 bytes not checked here, then a header-size vint of up to 10 bytes, so
    // 14 bytes cover both. Fewer than 5 means not one size byte followed.
    unsigned char start[4 + 10] = {};
    const size_t got = fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0
                           ? std::fread(start, 1, sizeof start, f) : 0;
    if (got < 5) return;
    VintReader sizeReader(start + 4, got - 4);
    uint64_t headerSize = 0;
    if (!sizeReader.Next(&headerSize) || headerSize == 0 || headerSize > kMaxHeader) return;
    // The header proper begins after those 4 bytes and the size vint, e.g. pos + 4 + 2 when the
    // size took two bytes. The data area follows the header.
    const uint64_t headerStart = pos + 4 + sizeReader.at();
    header.resize(static_cast<size_t>(headerSize));
    if (!ReadAt(f, headerStart, header.data(), header.size())) return;

    VintReader r(header.data(), header.size());
    uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
    if (!r.Next(&type) || !r.Next(&flags)) return;
    // Header flags 0x01 and 0x02 announce an extra-area size and a data size. A missing one stays
    // 0, so a header without data moves straight on to the next block.
    if ((flags & 0x01) && !r.Next(&extraSize)) return;
    if ((flags & 0x02) && !r.Next(&dataSize)) return;
    // The extra area is the last extraSize bytes of the header, so it cannot be larger than the
    // header.
    if (extraSize > headerSize) return;
    const uint64_t dataStart = headerStart + headerSize;

    if (type == 1) {  // main
      uint64_t archiveFlags = 0;
      if (r.Next(&archiveFlags)) {
        out->volume = out->volume || (archiveFlags & 0x01);
        out->solid = out->solid || (archiveFlags & 0x04);
      }
    } else if (type == 4) {  // archive encryption: nothing further is readable
      out->headersEncrypted = true;
      return;
    } else if (type == 2 || type == 3) {  // file, service
      uint64_t fileFlags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, nameLength = 0;
      if (!r.Next(&fileFlags) || !r.Next(&unpacked) || !r.Next(&attributes)) return;
      // File flag 0x02 adds a 4-byte field that is skipped. Flag 0x04 adds a 4-byte CRC, read
      // little-endian only after Skip has confirmed it lies inside the header.
      if ((fileFlags & 0x02) && !r.Skip(4)) return;
      uint32_t crc = 0;
      if (fileFlags & 0x04) {
        if (!r.Skip(4)) return;
        crc = Le32(r.here() - 4);
      }
      if (!r.Next(&compression) || !r.Next(&host) || !r.Next(&nameLength)) return;
      if (nameLength > header.size() - r.at()) return;
      const std::string name(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(nameLength));
      ScannedRarEntry entry;
      ParseExtraArea(header.data() + header.size() - extraSize, static_cast<size_t>(extraSize),
                     &entry);
      // Bits 7 to 9 of the compression info give the method, e.g. 0x180 yields 3.
      const unsigned method = static_cast<unsigned>((compression >> 7) & 0x07);
      if (type == 3) {
        if (name == "CMT" && method == 0 && !entry.encrypted)
          out->comment = ReadComment(f, dataStart, dataSize);
      } else {
        entry.name = name;
        entry.nameComparable = IsAscii(name);
        entry.packedSize = dataSize;
        entry.crc = crc;
        // Every RAR 5 entry reports version 50, and host 0 marks the attributes as DOS/Windows
        // bits.
        entry.unpackVersion = 50;
        entry.method = method;
        entry.attributes = static_cast<uint32_t>(attributes);
        entry.windowsAttributes = host == 0;
        entry.unpackedSize = unpacked;
        // Here the block header's flag 0x08, not a file flag, makes AddEntry fold this block into
        // the previous entry.
        AddEntry(out, std::move(entry), (flags & 0x08) != 0);
      }
    } else if (type == 5) {  // end of archive
      return;
    }
    // Since headerSize is at least 1, pos always moves forward.
    pos = dataStart + dataSize;
  }
}

}  // namespace

void ScanRarHeaders(const std::vector<std::string>& volumes, ScannedRarArchive* out) {
  // The two signatures share their first six bytes, and the walk starts right after whichever one
  // matched.
  static const unsigned char kRar4[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  static const unsigned char kRar5[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
  for (const auto& volume : volumes) {
    File f(std::fopen(volume.c_str(), "rb"));
    // A volume that cannot be opened or has neither signature ends the walk, keeping whatever
    // earlier volumes gave.
    if (!f) return;
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, f.get()) < 7) return;
    if (std::memcmp(signature, kRar5, sizeof kRar5) == 0) {
      ScanRar5(f.get(), sizeof kRar5, out);
    } else if (std::memcmp(signature, kRar4, sizeof kRar4) == 0) {
      ScanRar4(f.get(), sizeof kRar4, out);
    } else {
      return;
    }
    if (out->headersEncrypted) return;
  }
}
