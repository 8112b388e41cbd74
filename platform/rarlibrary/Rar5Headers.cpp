// RAR 5: headers of variable-length integers, each with its CRC, extra
// records after the fixed fields, headers encrypted with the RAR 5 keys.
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "DosTime.h"
#include "LittleEndian.h"
#include "RarHeaderWalk.h"
#include "TextCodec.h"

namespace rar_headers {
namespace {

// A stated header size over 2 MiB is treated as damage.
constexpr size_t kMaxHeader = 2u << 20;

// Reads variable-length integers of seven bits per byte, low group first, where a clear top bit
// ends the number: 0x85 0x01 gives 5 + (1<<7) = 133. Running out of bytes or passing ten bytes
// fails.
class Vint {
 public:
  Vint(const uint8_t* p, size_t size) : p_(p), size_(size) {}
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
    // at_ never exceeds size_, so size_ - at_ cannot wrap.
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

int64_t WindowsTimeToUnix(uint64_t t) {
  // Windows times count 100-nanosecond ticks from 1601, and the constant is the seconds from then
  // to the Unix epoch.
  return static_cast<int64_t>(t / 10000000) - 11644473600LL;
}

// Accepts only version 0 with a KDF log2 of at most 24, but fills e even when it rejects.
bool ParseEncryptionRecord(Vint& r, RarEncryption* e) {
  uint64_t version = 0, flags = 0;
  uint8_t log2 = 0;
  if (!r.Next(&version) || !r.Next(&flags) || !r.Bytes(&log2, 1)) return false;
  if (!r.Bytes(e->salt, 16)) return false;
  e->kind = RarEncryption::Kind::Rar50;
  e->kdfLog2 = log2;
  return version == 0 && log2 <= 24;
}

bool ParseFileExtra(const uint8_t* extra, size_t size, RarEntry* e) {
  size_t at = 0;
  // Each record is a vint size followed by that many bytes starting with a vint type. Unknown
  // types are skipped by size, and a zero size or one running past the area fails the whole area.
  while (at < size) {
    Vint sizeReader(extra + at, size - at);
    uint64_t recordSize = 0, type = 0;
    if (!sizeReader.Next(&recordSize)) return false;
    const size_t body = at + sizeReader.at();
    if (recordSize == 0 || recordSize > size - body) return false;
    Vint r(extra + body, static_cast<size_t>(recordSize));
    if (!r.Next(&type)) return false;
    if (type == 1) {  // encryption
      uint64_t version = 0, flags = 0;
      uint8_t log2 = 0;
      if (!r.Next(&version) || !r.Next(&flags) || !r.Bytes(&log2, 1) ||
          !r.Bytes(e->encryption.salt, 16) || !r.Bytes(e->encryption.iv, 16))
        return false;
      // An unsupported version or KDF count marks the entry Unknown instead of failing the area.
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
      // Only hash type 0 is read, and it must fill the rest of the record exactly. Other hash
      // types are skipped.
      if (hashType == 0) {
        if (r.left() != sizeof e->blake || !r.Bytes(e->blake, sizeof e->blake)) return false;
        e->hasBlake = true;
      }
    } else if (type == 3) {  // high precision times
      uint64_t flags = 0;
      // Flag bit 1 means a modification time is present, and bit 0 selects a 32-bit Unix time over
      // a 64-bit Windows time. A short record leaves mtime unchanged.
      if (r.Next(&flags) && (flags & 0x02)) {
        if (flags & 0x01) {
          uint8_t t[4];
          if (r.Bytes(t, 4)) e->mtime = GetLe32(t);
        } else {
          uint8_t t[8];
          if (r.Bytes(t, 8))
            e->mtime = WindowsTimeToUnix(GetLe64(t));
        }
        e->dosTime = UnixTimeToDosStamp(e->mtime);
      }
    } else if (type == 4) {  // an earlier version of a file
      e->olderVersion = true;
    } else if (type == 5) {  // redirection
      uint64_t redirect = 0, flags = 0, length = 0;
      // Fields that do not fit leave the redirection unset rather than failing.
      if (r.Next(&redirect) && r.Next(&flags) && r.Next(&length) && length <= r.left()) {
        e->redirectType = static_cast<unsigned>(redirect);
        e->redirectTarget.assign(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(length));
      }
    }
    // The next record starts after the stated size, however much of this one was read.
    at = body + static_cast<size_t>(recordSize);
  }
  return true;
}

// One header: its bytes after the size field, and where its data begins.
RarScanResult ReadRar5Header(HeaderWalk& w, uint64_t pos, std::vector<uint8_t>* header,
                             uint64_t* dataStart) {
  if (!w.encrypted) {
    // The layout is a 4-byte CRC, a size vint, then the header. Up to 7 bytes are read first for
    // the CRC and a size field of up to 3 bytes, and at least 6 must exist before the volume end.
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
    // The CRC covers the size field and the header, not the CRC itself.
    if (Crc32(whole.data() + 4, whole.size() - 4) != GetLe32(whole.data())) return RarScanResult::Damaged;
    header->assign(whole.begin() + 4 + sizeFieldLength, whole.end());
    *dataStart = pos + whole.size();
    return RarScanResult::Ok;
  }
  // An encrypted header is a 16-byte IV followed by AES-CBC data padded to 16 bytes. The first
  // block is decrypted alone to learn the size, so for a 1-byte size field and a 20-byte header,
  // total 25 pads to 32.
  uint8_t iv[16], first[16];
  if (!w.volume->ReadAt(pos, iv, 16) || !w.volume->ReadAt(pos + 16, first, 16))
    return RarScanResult::Damaged;
  RarAesCbc aes(w.cache->keys5.key, 32, iv);
  if (!aes.Decrypt(first, 16)) return RarScanResult::Damaged;
  Vint sizeReader(first + 4, 12);
  uint64_t headerSize = 0;
  if (!sizeReader.Next(&headerSize) || headerSize == 0 || headerSize > kMaxHeader)
    return RarScanResult::Damaged;
  const size_t total = 4 + sizeReader.at() + static_cast<size_t>(headerSize);
  const size_t padded = (total + 15) & ~size_t{15};
  std::vector<uint8_t> whole(padded);
  std::memcpy(whole.data(), first, 16);
  if (padded > 16) {
    if (!w.volume->ReadAt(pos + 32, whole.data() + 16, padded - 16)) return RarScanResult::Damaged;
    if (!aes.Decrypt(whole.data() + 16, padded - 16)) return RarScanResult::Damaged;
  }
  if (Crc32(whole.data() + 4, total - 4) != GetLe32(whole.data())) return RarScanResult::Damaged;
  header->assign(whole.begin() + 4 + sizeReader.at(), whole.begin() + total);
  *dataStart = pos + 16 + padded;
  return RarScanResult::Ok;
}

}  // namespace

// Walks headers from pos until the volume end or an end-of-archive header. Reaching
// kMaxBlocksPerVolume headers counts as damage.
RarScanResult WalkRar5(HeaderWalk& w, uint64_t pos) {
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
    // The extra area is the header's last extraSize bytes.
    const uint8_t* extra = h.data() + h.size() - extraSize;
    // Data may run past the volume only when flag 0x10 marks it as continuing, and inVolume is the
    // part inside this volume.
    if (dataSize > w.end - dataStart && !(flags & 0x10)) return RarScanResult::Damaged;
    const uint64_t inVolume = dataSize <= w.end - dataStart ? dataSize : w.end - dataStart;

    if (type == 1) {  // main
      uint64_t archiveFlags = 0;
      if (!r.Next(&archiveFlags)) return RarScanResult::Damaged;
      // Volume and solid flags accumulate across volumes.
      w.out->volume = w.out->volume || (archiveFlags & 0x01);
      w.out->solid = w.out->solid || (archiveFlags & 0x04);
    } else if (type == 4) {  // archive encryption
      RarEncryption e;
      if (!ParseEncryptionRecord(r, &e)) return RarScanResult::Unsupported;
      uint64_t encFlags = 0;
      // The encryption flags are re-read by skipping type, flags, the optional extra and data
      // sizes, and the version from the header start.
      Vint again(h.data(), h.size());
      uint64_t skip = 0;
      again.Next(&skip), again.Next(&skip);
      if (flags & 0x01) again.Next(&skip);
      if (flags & 0x02) again.Next(&skip);
      again.Next(&skip);
      again.Next(&encFlags);
      if ((encFlags & 0x01) && !r.Bytes(e.check, 12)) return RarScanResult::Damaged;
      w.out->headersEncrypted = true;
      if (w.password == nullptr) return RarScanResult::NeedPassword;
      // Derived keys are reused while the salt matches the cached one.
      if (!w.cache->valid || std::memcmp(w.cache->salt, e.salt, 16) != 0) {
        DeriveRar5Keys(*w.password, e.salt, e.kdfLog2, &w.cache->keys5);
        std::memcpy(w.cache->salt, e.salt, 16);
        w.cache->valid = true;
      }
      // A mismatch in the check value's first 8 bytes means a wrong password. A check that
      // Rar5CheckValueIsSound rejects is not compared.
      if ((encFlags & 0x01) && Rar5CheckValueIsSound(e.check) &&
          std::memcmp(e.check, w.cache->keys5.check, 8) != 0)
        return RarScanResult::BadPassword;
      // Later headers in this volume are read through ReadRar5Header's decrypting path.
      w.encrypted = true;
    } else if (type == 2 || type == 3) {  // file, service
      uint64_t fileFlags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, nameLength = 0;
      uint8_t word[4];
      RarEntry e;
      if (!r.Next(&fileFlags) || !r.Next(&unpacked) || !r.Next(&attributes))
        return RarScanResult::Damaged;
      if (fileFlags & 0x02) {
        if (!r.Bytes(word, 4)) return RarScanResult::Damaged;
        e.mtime = GetLe32(word);
        e.dosTime = UnixTimeToDosStamp(e.mtime);
      }
      if (fileFlags & 0x04) {
        if (!r.Bytes(word, 4)) return RarScanResult::Damaged;
        e.crc = GetLe32(word);
        e.hasCrc = true;
      }
      if (!r.Next(&compression) || !r.Next(&host) || !r.Next(&nameLength))
        return RarScanResult::Damaged;
      if (nameLength > r.left()) return RarScanResult::Damaged;
      const std::string name(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(nameLength));
      if (!ParseFileExtra(extra, static_cast<size_t>(extraSize), &e)) {
        // The header's own sizes are sound (its CRC matched): the files after it still list.
        w.out->headerDamage = true;
        // The header's CRC matched, so its sizes are used to skip its data and keep listing.
        pos = dataStart + dataSize;
        continue;
      }
      e.name = NameToUtf8(name);
      e.isDirectory = (fileFlags & 0x01) != 0;
      e.sizeUnknown = (fileFlags & 0x08) != 0;
      e.unpackedSize = unpacked;
      e.packedSize = dataSize;
      e.version = 50;
      // The method is in bits 7-9, and any of bits 0-5 set forces method 6. The dictionary is 128
      // KiB shifted left by bits 10-13, so a value of 3 gives 1 MiB.
      e.method = static_cast<unsigned>((compression >> 7) & 0x07);
      if ((compression & 0x3F) != 0) e.method = 6;  // a newer algorithm
      e.solid = (compression & 0x40) != 0;
      e.dictionarySize = uint64_t{128 << 10} << ((compression >> 10) & 0x0F);
      // Host 0 maps to 2 and every other host to 3, and only host 0 marks the attributes as
      // Windows ones.
      e.hostOs = host == 0 ? 2 : 3;
      e.attributes = static_cast<uint32_t>(attributes);
      e.windowsAttributes = host == 0;
      e.splitAfter = (flags & 0x10) != 0;
      e.segments.push_back({w.volumeIndex, dataStart, inVolume});
      std::memcpy(e.segments.back().iv, e.encryption.iv, 16);
      // Only the first service header named CMT is kept, as the comment. Entries marked as older
      // versions are not listed.
      if (type == 3) {
        if (name == "CMT" && !w.out->comment) w.out->comment = std::move(e);
      } else if (!e.olderVersion && !w.list->Add(std::move(e), (flags & 0x08) != 0)) {
        return RarScanResult::Damaged;
      }
    } else if (type == 5) {  // end of archive
      w.ended = true;
      return RarScanResult::Ok;
    }
    // The next header follows the full stated data size, even where part of that data lies in the
    // next volume.
    pos = dataStart + dataSize;
  }
  return RarScanResult::Damaged;
}

// Reads the first header after the 8-byte signature without checking its CRC, and any read or
// parse failure yields FirstOrAlone.
RarVolumePlace Rar5VolumePlace(RarVolume& volume, uint64_t start) {
  constexpr auto kFirst = RarVolumePlace::FirstOrAlone;
  uint8_t head[32] = {};
  const uint64_t at = start + 8;
  if (at >= volume.size()) return kFirst;
  const size_t got =
      volume.size() - at < sizeof head ? static_cast<size_t>(volume.size() - at) : sizeof head;
  if (!volume.ReadAt(at, head, got)) return kFirst;
  // The 4-byte CRC before the size vint is skipped.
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

}  // namespace rar_headers
