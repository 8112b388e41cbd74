// The container of RAR archives, 1.5 to 4 and 5: the walk over the block
// headers of every volume, giving each file with its figures and where its
// packed data lies. Data is never decoded here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RarVolume.h"

// A stretch of packed data inside one volume.
struct RarSegment {
  uint32_t volume = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint8_t iv[16] = {};  // RAR 5: each part of an encrypted file has its own
};

struct RarEncryption {
  enum class Kind { None, Rar15, Rar20, Rar30, Rar50, Unknown };
  Kind kind = Kind::None;
  uint8_t salt[16] = {};
  bool hasSalt = false;      // RAR 3 files may be encrypted without one
  uint8_t iv[16] = {};
  unsigned kdfLog2 = 0;
  bool hasCheck = false;
  uint8_t check[12] = {};
  bool keyedChecksums = false;  // RAR 5: CRC and BLAKE2 are keyed by the password
};

struct RarEntry {
  std::string name;            // UTF-8, "/" as separator
  bool legacyName = false;     // while scanning: `name` as stored, in the writer's code page
  bool isDirectory = false;
  uint64_t unpackedSize = 0;
  bool sizeUnknown = false;    // RAR 5 only: decode to the end of the data
  uint64_t packedSize = 0;     // over every volume
  uint32_t crc = 0;
  bool hasCrc = false;
  bool hasBlake = false;
  uint8_t blake[32] = {};
  unsigned version = 0;        // tenths, as stored: 15, 20, 26, 29, 36; 50 for RAR 5
  unsigned method = 0;         // 0 stored ... 5 best
  unsigned hostOs = 0;         // RAR 1.5-4: 0 DOS, 1 OS/2, 2 Windows, 3 Unix ...; RAR 5 mapped to 2 or 3
  uint32_t attributes = 0;
  bool windowsAttributes = false;
  uint32_t dosTime = 0;        // DOS date (high half) and time, local time
  int64_t mtime = 0;           // seconds since 1970
  bool solid = false;          // decoding goes on from the file before
  uint64_t dictionarySize = 0;
  RarEncryption encryption;
  unsigned redirectType = 0;   // RAR 5: 1 unix symlink, 2 windows symlink, 3 junction, 4 hard link, 5 file copy
  std::string redirectTarget;
  bool olderVersion = false;   // kept by the archiver as "name;n", not listed
  bool splitAfter = false;     // the last part lies in a volume that is missing
  std::vector<RarSegment> segments;
};

struct RarArchive {
  bool rar5 = false;
  bool solid = false;
  bool volume = false;
  bool headersEncrypted = false;
  // A header was unsound though its sizes could be trusted: its entry was left
  // out and the walk went on, but the archive is damaged.
  bool headerDamage = false;
  bool missingFirstVolume = false;  // the first volume read continues a file from before
  std::vector<RarEntry> entries;
  // The archive comment as a packed entry (its data stored or compressed).
  std::optional<RarEntry> comment;
};

enum class RarScanResult {
  Ok,            // the walk ended at the end-of-archive block or the last volume's end
  NotRar,        // no signature
  Damaged,       // a header could not be read: `entries` holds what came before it
  NeedPassword,  // the headers are encrypted and no password was given
  BadPassword,   // the password does not decrypt the headers
  Unsupported,   // an encryption this reader does not know
  MissingFirstVolume,  // the first volume read is a later one of its set
};

// Walks every volume in order. `password` is used only for encrypted headers.
RarScanResult ScanRarArchive(RarVolumes& volumes, const std::string* password, RarArchive* out);

// What a volume's main header says of its place in its set. Under RAR 1.5-4
// sets made before 3.0 every volume looks like a later one: the caller weighs
// the names too. Encrypted RAR 5 headers hide it.
enum class RarVolumePlace { FirstOrAlone, Later, Hidden };
RarVolumePlace PlaceOfRarVolume(RarVolume& volume);

// The archive signature's offset in a volume (0 for a plain archive, more for a
// self-extractor), or nullopt. `rar5` tells which format it is.
std::optional<uint64_t> FindRarSignature(RarVolume& volume, bool* rar5);
