// A libzip source giving a packed entry's compressed bytes as they are to be
// stored, read back from the spill files of the packers that made them: one
// range for a file packed whole or streamed, one per piece for a file split
// across workers.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ZipEntryPacker.h"

class ZipPackedSource {
 public:
  struct Range {
    int fd;
    uint64_t offset;
    uint64_t size;
  };

  ZipPackedSource(const PackedEntry& entry, std::vector<Range> ranges);
  ~ZipPackedSource();
  ZipPackedSource(const ZipPackedSource&) = delete;
  ZipPackedSource& operator=(const ZipPackedSource&) = delete;

  // libzip's source callback over this object, which must outlive the source.
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd);

 private:
  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd);
  zip_int64_t Read(uint8_t* data, uint64_t length);
  bool ReadBlock();

  static constexpr size_t kBlockSize = 256 * 1024;

  PackedEntry entry_;
  std::vector<Range> ranges_;
  size_t range_ = 0;        // the range being read
  uint64_t inRange_ = 0;    // bytes of it read so far
  std::unique_ptr<uint8_t[]> block_;  // while open
  size_t blockAt_ = 0;      // bytes of the block given so far
  size_t blockLength_ = 0;
  zip_error_t error_;
};
