/*
 * Hands libzip a packed entry's stored bytes and facts by answering its source commands through
 * one static callback. STAT and GET_FILE_ATTRIBUTES report the size, packed size, CRC, method,
 * time, encryption and level kept in the entry, so nothing is worked out again. READ walks the
 * ranges in order through one block buffer, which is made at the first read after an open and
 * freed at close. Any failure is kept in error_ until libzip asks for it with ZIP_SOURCE_ERROR.
 */
#include "ZipPackedSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "WholeBytes.h"
#include "ZipSourceCommands.h"

// The entry is copied into entry_ and the ranges are moved in, so the caller's vector is not used
// again.
ZipPackedSource::ZipPackedSource(const PackedEntry& entry, std::vector<Range> ranges)
    : entry_(entry), ranges_(std::move(ranges)) {
  // error_ must be initialised before any zip_error_set; the destructor finalises it.
  zip_error_init(&error_);
}

ZipPackedSource::~ZipPackedSource() { zip_error_fini(&error_); }

// `state` is the object the source was made with, so every command is answered by that object's
// Handle.
zip_int64_t ZipPackedSource::Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  return static_cast<ZipPackedSource*>(state)->Handle(data, length, cmd);
}

// libzip asks for a few kilobytes at a time: the ranges are read in large
// blocks, each handed out from memory, which saves most system calls.
bool ZipPackedSource::ReadBlock() {
  // Skips ranges already read to their end, and ranges of size zero as well. With range sizes {0,
  // 10}, the first call moves straight to range 1.
  while (range_ < ranges_.size() && inRange_ == ranges_[range_].size) {
    ++range_;
    inRange_ = 0;
  }
  // An empty block returned with true tells Read that every range is used up.
  blockAt_ = 0;
  blockLength_ = 0;
  if (range_ == ranges_.size()) return true;
  // Allocated lazily and left uninitialised, since the read overwrites it. After CLOSE frees it,
  // the next read makes it again.
  if (block_ == nullptr) block_ = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
  const Range& range = ranges_[range_];
  // A range of 600 KiB is read as 256, 256 and 88 KiB. A short read only moves inRange_, and the
  // next call goes on from there.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, range.size - inRange_));
  const ssize_t n = whole_bytes::ReadOnceAt(range.fd, block_.get(), want, range.offset + inRange_);
  // Zero bytes before the range's end means the file is shorter than the range, so it is reported
  // as EOF with no errno. A negative count keeps errno as a read error.
  if (n <= 0) {
    zip_error_set(&error_, n < 0 ? ZIP_ER_READ : ZIP_ER_EOF, n < 0 ? errno : 0);
    return false;
  }
  inRange_ += static_cast<uint64_t>(n);
  blockLength_ = static_cast<size_t>(n);
  return true;
}

// Fills `length` bytes across block and range boundaries. It gives fewer only once all ranges are
// used up, 0 at the end, and -1 when a block read fails.
zip_int64_t ZipPackedSource::Read(uint8_t* data, uint64_t length) {
  uint64_t given = 0;
  while (given < length) {
    if (blockAt_ == blockLength_) {
      if (!ReadBlock()) return -1;
      if (blockLength_ == 0) break;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length - given, blockLength_ - blockAt_));
    std::memcpy(data + given, block_.get() + blockAt_, n);
    blockAt_ += n;
    given += n;
  }
  return static_cast<zip_int64_t>(given);
}

zip_int64_t ZipPackedSource::Handle(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  switch (cmd) {
    // Seek and tell are not among these commands, so every read runs forward from the position the
    // last open set.
    case ZIP_SOURCE_SUPPORTS:
      return SourceCommands({ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                             ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                             ZIP_SOURCE_GET_FILE_ATTRIBUTES});
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = entry_.size;
      st->comp_size = entry_.packedSize;
      st->crc = entry_.crc;
      st->comp_method = entry_.method;
      st->mtime = entry_.mtime;
      st->encryption_method = entry_.encryption;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                   ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
      if (attributes == nullptr) return -1;
      // Deflate64 needs version 2.1; bits 1 and 2 tell how hard deflate worked.
      if (entry_.method == ZIP_CM_DEFLATE64) {
        attributes->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED;
        attributes->version_needed = 21;
      }
      // The mask limits the flags set here to bits 1 and 2. Level 1 gives 6 (both bits), level 2
      // gives 4, level 9 or more gives 2, and any other level gives 0.
      attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      attributes->general_purpose_bit_mask = 0x0006;
      attributes->general_purpose_bit_flags =
          entry_.level >= 9 ? 2 : entry_.level == 2 ? 4 : entry_.level == 1 ? 6 : 0;
      return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_OPEN:
      // Each open rewinds to the first byte of the first range, so the entry can be read again
      // from the start.
      range_ = 0;
      inRange_ = 0;
      blockAt_ = 0;
      blockLength_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return Read(static_cast<uint8_t*>(data), length);
    case ZIP_SOURCE_CLOSE:
      // Only the buffer is freed; the read position is reset at the next open.
      block_.reset();
      return 0;
    // Nothing is freed, since the object is owned outside libzip (the pool keeps it in its
    // sources).
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}
