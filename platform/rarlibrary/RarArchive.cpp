#include "RarArchive.h"

#include <cstring>
#include <vector>

#include "LegacyNameDecoder.h"
#include "RarHeaderWalk.h"

namespace {

constexpr size_t kMaxSfxSearch = 4u << 20;

const uint8_t kRar4Signature[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
const uint8_t kRar5Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

}  // namespace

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

RarVolumePlace PlaceOfRarVolume(RarVolume& volume) {
  bool rar5 = false;
  const auto start = FindRarSignature(volume, &rar5);
  if (!start) return RarVolumePlace::FirstOrAlone;
  return rar5 ? rar_headers::Rar5VolumePlace(volume, *start)
              : rar_headers::Rar4VolumePlace(volume, *start);
}

namespace {

NameHost HostOf(unsigned hostOs) {
  switch (hostOs) {
    case 0: case 1: case 2: return NameHost::Dos;  // MS-DOS, OS/2, Windows
    case 3: case 5: return NameHost::Unix;         // Unix, BeOS
    default: return NameHost::Unknown;
  }
}

// Names without their UTF-16 form are in the writer's code page: one encoding
// for the archive, decided from all of them; "\\" then separates folders.
void DecodeLegacyNames(RarArchive& archive) {
  LegacyNameDecoder names;
  for (const RarEntry& e : archive.entries)
    if (e.legacyName) names.Add(e.name, HostOf(e.hostOs));
  for (RarEntry& e : archive.entries) {
    if (!e.legacyName) continue;
    e.name = names.Decode(e.name, HostOf(e.hostOs));
    for (char& c : e.name)
      if (c == '\\') c = '/';
    e.legacyName = false;
  }
}

RarScanResult ScanVolumes(RarVolumes& volumes, const std::string* password, RarArchive* out) {
  *out = RarArchive{};
  rar_headers::EntryList list(out);
  rar_headers::HeaderKeyCache cache;
  for (uint32_t v = 0; v < volumes.size(); ++v) {
    RarVolume& volume = *volumes[v];
    bool rar5 = false;
    const auto start = FindRarSignature(volume, &rar5);
    if (!start) return v == 0 ? RarScanResult::NotRar : RarScanResult::Damaged;
    if (v == 0) out->rar5 = rar5;
    else if (rar5 != out->rar5) return RarScanResult::Damaged;
    list.SetVolume(v);
    rar_headers::HeaderWalk w{&volume, v, volume.size(), password, &cache, out, &list};
    const RarScanResult r = rar5 ? rar_headers::WalkRar5(w, *start + 8) : rar_headers::WalkRar4(w, *start + 7);
    if (r != RarScanResult::Ok) return r;
    if (out->missingFirstVolume) return RarScanResult::MissingFirstVolume;
    // RAR 5 and the 2.9 writers always close an archive with its end block: one
    // without it was cut short (earlier writers may leave it out).
    bool modern = rar5;
    for (const RarEntry& e : out->entries) modern = modern || e.version >= 29;
    if (!w.ended && (modern || out->entries.empty())) return RarScanResult::Damaged;
    // Only the volumes that belong together are read.
    if (!out->volume) break;
  }
  return out->headerDamage ? RarScanResult::Damaged : RarScanResult::Ok;
}

}  // namespace

RarScanResult ScanRarArchive(RarVolumes& volumes, const std::string* password, RarArchive* out) {
  const RarScanResult result = ScanVolumes(volumes, password, out);
  // What a damaged archive still lists is named as in a sound one.
  DecodeLegacyNames(*out);
  return result;
}
