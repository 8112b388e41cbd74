// Compresses files to be added before libzip writes the archive, so the kit
// chooses each entry's method knowing the result: deflate or Deflate64 when it
// is smaller than the file, stored when it is not. A packed entry is encrypted
// here too. Only files up to 2 MB are held whole; larger ones stream in
// chunks or, for deflate without encryption, in pieces that several packers
// compress at once, so a packer's memory stays the same whatever the file's
// size. The packed bytes go to a nameless temporary file beside the archive and
// reach libzip through a ZipPackedSource. One packer serves one thread.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "Deflate64Encoder.h"
#include "ZipDeflateJoint.h"

struct libdeflate_compressor;

// One piece of a file packed in pieces: its bytes in one packer's spill file.
struct PackedPiece {
  unsigned packer = 0;
  uint64_t offset = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;  // bytes of the file read
  uint32_t crc = 0;
};

// One file as packed: where its compressed bytes lie, or stored.
struct PackedEntry {
  uint16_t method = ZIP_CM_STORE;  // ZIP_CM_STORE: nothing kept, add the file itself
  uint64_t offset = 0;             // in the spill file
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint32_t crc = 0;
  time_t mtime = 0;
  int level = 0;
  uint16_t encryption = ZIP_EM_NONE;  // already applied to the packed bytes
  unsigned packer = 0;                // which of a pool's packers holds the bytes
  std::vector<PackedPiece> pieces;    // in file order, for a file packed in pieces
  std::string changed;                // why the file read was not the file listed; empty when it was
};

// How every entry of one run is packed.
struct PackSettings {
  bool deflate64 = false;
  int level = 5;                       // 1..9
  uint16_t encryption = ZIP_EM_NONE;   // libzip's ZIP_EM_* code
  std::string password;
};

// Per-chunk progress of one file: bytes read so far; false stops the packing.
using PackProgress = bool (*)(uint64_t done, void* userData);

class ZipEntryPacker {
 public:
  // Input bytes of one piece of a file packed in pieces.
  static constexpr uint64_t kPieceSize = 1 << 20;
  // Large files deflated without encryption are packed in pieces; encryption
  // and Deflate64 run through the file in one stream.
  static bool PacksInPieces(uint64_t size, const PackSettings& settings);

  // `folder`: where the nameless spill file is made (the archive's folder).
  explicit ZipEntryPacker(std::string folder);
  ~ZipEntryPacker();
  ZipEntryPacker(const ZipEntryPacker&) = delete;
  ZipEntryPacker& operator=(const ZipEntryPacker&) = delete;

  // Packs the file at `path`, as `listed` (a file that grows is taken at the
  // size listed; one that changed while it was read is packed as read and
  // `entry->changed` says how). Kit codes.
  int Pack(const std::string& path, const struct stat& listed, const PackSettings& settings,
           PackProgress progress, void* userData, PackedEntry* entry);

  // Deflates the `length` bytes at `from` of the file at `path` as one part of
  // the file's single deflate stream: a piece other than the `last` is left
  // open and on a byte boundary, so the pieces joined in order are the stream.
  // Kit codes; a file that ended early gives `piece->size` < `length`. The
  // piece's `packer` is left to the caller.
  int PackPiece(const std::string& path, uint64_t from, uint64_t length, bool last, int level,
                PackedPiece* piece);

  // Gives back the disk room of packed bytes no longer needed, once written out.
  void Discard(uint64_t offset, uint64_t size);

  // Writes out what is pending; after that the spill file holds every packed byte.
  int FlushSpill();
  // Frees the compressors and buffers once nothing more is packed; the spill
  // file stays readable.
  void LetGoOfWorkingMemory();
  int spillFd() const { return spillFd_; }

 private:
  libdeflate_compressor* Compressor(int libdeflateLevel);
  int WholeFileLevel(int level, const uint8_t* data, size_t size, uint8_t* scratch);
  int OpenSpill();
  int Spill(const uint8_t* data, size_t size);
  int Compress(int fd, uint64_t size, const PackSettings& settings, PackProgress progress,
               void* userData, uint64_t* done, uint32_t* crc);
  int CompressWhole(int fd, uint64_t size, int level, PackProgress progress, void* userData,
                    uint64_t* done, uint32_t* crc);
  int EncryptRange(uint64_t from, uint64_t size, uint32_t crc, const PackSettings& settings);
  template <class Change> int ChangeRange(uint64_t from, uint64_t size, Change change);
  void Drop(uint64_t from);

  std::string folder_;
  int spillFd_ = -1;
  uint64_t spillSize_ = 0;          // bytes in the file, not counting the pending ones
  std::vector<uint8_t> pending_;    // written out in large pieces
  std::vector<uint8_t> packed_;     // one chunk's compressed bytes
  std::vector<uint8_t> input_;
  std::unique_ptr<Deflate64Encoder> deflate64_;
  z_stream zlib_{};
  bool zlibReady_ = false;
  std::array<libdeflate_compressor*, 13> compressors_{};  // by libdeflate level
  ZipDeflateJoint joint_;
  bool notSmaller_ = false;  // the last whole-file compression gained nothing
};
