// Entry data of an archive, read by our own code: the local header is stepped
// over, the stored bytes are decrypted and decoded, and size and CRC are checked.
// A split set is read as its volumes joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZipEntrySource;
class ZipVolumeSet;
struct ZipCentralEntry;

class ZipEntryStream {
 public:
  virtual ~ZipEntryStream() = default;
  // got = 0 at the end of the data; kit codes.
  virtual int Read(void* buffer, size_t size, size_t* got) = 0;
};

class ZipArchiveData {
 public:
  explicit ZipArchiveData(const ZipVolumeSet& volumes) : volumes_(volumes) {}

  // Kit codes: ZK_BAD_PASSWORD for a wrong password, ZK_UNKNOWN_METHOD and
  // ZK_SKIPPED_ENCRYPTED for what is not read here. Called from one thread at a
  // time; the streams it gives may be read on any.
  int OpenEntry(const ZipCentralEntry& entry, const std::string& password,
                std::unique_ptr<ZipEntryStream>* stream) const;
  // The same, leaving a small plain entry's decoding stream to be made by
  // whoever opens the source.
  int OpenEntry(const ZipCentralEntry& entry, const std::string& password,
                ZipEntrySource* source) const;
  // Plain Deflate entries of more than `unpackedSize` bytes, long enough and
  // lying in one file, are decoded on every core where the parallel decoder
  // is taken; none by default. Several such entries at once would only take
  // the cores from each other.
  void DecodeInParallelAbove(uint64_t unpackedSize);

 private:
  bool ReadLocalHeader(uint64_t offset, uint8_t* header) const;
  bool InWindow(uint64_t offset, uint64_t size) const;

  const ZipVolumeSet& volumes_;
  // Local headers and data of small consecutive entries lie close together: they
  // are taken from one read of the bytes around them instead of a read each. The
  // streams of entries still in flight keep their window (at most one window
  // each, so memory stays bounded by the entries handed on).
  // Not zero-filled first: every byte is read from the archive.
  struct Window {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };
  mutable std::shared_ptr<const Window> window_;
  mutable uint64_t windowStart_ = 0;
  uint64_t parallelAbove_ = UINT64_MAX;
  uint64_t parallelMinimum_ = UINT64_MAX;  // packed
};

// Kit code of a libzip error.
int ZipKitCodeOfLibzipError(int zipError, int systemError);
