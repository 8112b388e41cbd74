// What the RAR 1.5-4 and RAR 5 header readers share: the little-endian and
// CRC helpers, the list that joins a file's parts over volumes, the header
// key kept between blocks, and the state of one volume's walk.
#pragma once

#include <cstdint>
#include <string>

#include <zlib.h>

#include "LittleEndian.h"
#include "RarArchive.h"
#include "RarCrypto.h"

namespace rar_headers {

constexpr unsigned kMaxBlocksPerVolume = 1u << 20;

inline uint32_t Crc32(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
}

// The sequence of files over volumes: a part that continues a file adds to it.
class EntryList {
 public:
  explicit EntryList(RarArchive* out) : out_(out) {}
  // False when the archive holds more files than are listed.
  bool Add(RarEntry entry, bool continuesPrevious);
  void SetVolume(uint32_t v) { volumeIndex_ = v; }

 private:
  RarArchive* out_;
  uint32_t volumeIndex_ = 0;
};

// The key of encrypted headers, derived once per salt.
struct HeaderKeyCache {
  uint8_t salt[16] = {};
  bool valid = false;
  uint8_t key[32] = {};
  uint8_t iv[16] = {};
  Rar5Keys keys5{};
};

// One volume's walk over its headers.
struct HeaderWalk {
  RarVolume* volume;
  uint32_t volumeIndex;
  uint64_t end;
  const std::string* password;
  HeaderKeyCache* cache;
  RarArchive* out;
  EntryList* list;
  bool encrypted = false;
  bool ended = false;  // the end-of-archive block was met
};

// Each walks from the first block after the signature to the volume's end or
// its end block.
RarScanResult WalkRar4(HeaderWalk& w, uint64_t pos);
RarScanResult WalkRar5(HeaderWalk& w, uint64_t pos);

// What the main header after the signature at `start` says of the volume's place.
RarVolumePlace Rar4VolumePlace(RarVolume& volume, uint64_t start);
RarVolumePlace Rar5VolumePlace(RarVolume& volume, uint64_t start);

}  // namespace rar_headers
