// Compresses files to be added before libzip writes the archive, so the kit
// chooses each entry's method knowing the result: deflate or Deflate64 when it
// is smaller than the file, stored when it is not. The compressed bytes wait in
// a nameless temporary file beside the archive and reach libzip through a
// source that gives them as already compressed; libzip still encrypts them.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Deflate64Encoder.h"

// One file as packed: where its compressed bytes lie, or stored.
struct PackedEntry {
  uint16_t method = ZIP_CM_STORE;  // ZIP_CM_STORE: nothing kept, add the file itself
  uint64_t offset = 0;             // in the spill file
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint32_t crc = 0;
  time_t mtime = 0;
  int level = 0;
};

// Per-chunk progress of one file: bytes read so far; false stops the packing.
using PackProgress = bool (*)(uint64_t done, void* userData);

class ZipEntryPacker {
 public:
  // `folder`: where the nameless spill file is made (the archive's folder).
  explicit ZipEntryPacker(std::string folder);
  ~ZipEntryPacker();
  ZipEntryPacker(const ZipEntryPacker&) = delete;
  ZipEntryPacker& operator=(const ZipEntryPacker&) = delete;

  // Packs the file at `path` (`size` bytes when opened; a file that grows is
  // taken at that size). `deflate64` picks the method; level 1..9. Kit codes.
  int Pack(const std::string& path, uint64_t size, time_t mtime, bool deflate64, int level,
           PackProgress progress, void* userData, PackedEntry* entry);

  // A libzip source giving a packed entry's compressed bytes; the packer must
  // outlive it.
  zip_source_t* CreateSource(const PackedEntry& entry, zip_error_t* error);

 private:
  class Source;
  int OpenSpill();
  int Spill(const uint8_t* data, size_t size);
  int FlushSpill();

  std::string folder_;
  int spillFd_ = -1;
  uint64_t spillSize_ = 0;          // bytes in the file, not counting the pending ones
  std::vector<uint8_t> pending_;    // written out in large pieces
  std::vector<uint8_t> packed_;     // one chunk's compressed bytes
  std::vector<uint8_t> input_;
  std::unique_ptr<Deflate64Encoder> deflate64_;
  z_stream zlib_{};
  bool zlibReady_ = false;
  std::vector<std::unique_ptr<Source>> sources_;
};
