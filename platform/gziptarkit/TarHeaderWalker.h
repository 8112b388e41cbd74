// Lists a plain tar file from its header blocks alone, passing over entry data by
// offset: the common ustar, GNU (long name and link) and pax headers with ASCII names.
// Where a header is anything else (sparse, unusual types or fields, a damaged or cut
// chain) it answers Unsure and the caller reads on with libarchive, which knows them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gtkit {

// What a listing shows of one entry, as libarchive's tar reader gives it.
struct TarListedEntry {
  std::string name;  // a folder ends in "/"
  int64_t time = 0;
  uint32_t mode = 0;  // the permission bits with the type flag's file type bits
  uint64_t size = 0;
  uint32_t checksum = 0;  // the first header block's checksum field
  bool isFolder = false;
};

class TarHeaderWalker {
 public:
  // Walks `fd` from `start`, where libarchive would start reading.
  TarHeaderWalker(int fd, uint64_t fileSize, uint64_t start);

  enum class Step {
    Entry,    // `entry` is filled
    End,      // the end of the archive
    Damaged,  // a block with a bad checksum was passed over
    Unsure,   // a header chain this walker does not fully know: nothing was taken from it
  };
  Step Next(TarListedEntry* entry);
  // Where the last entry's data starts (or the walk stands).
  uint64_t position() const { return position_; }

 private:
  // `length` bytes of the file at `offset`, through a read-ahead window; null past the end.
  const unsigned char* View(uint64_t offset, size_t length);
  bool ParsePax(const unsigned char* body, size_t size);

  int fd_;
  uint64_t fileSize_;
  uint64_t next_;  // where the next header chain starts
  uint64_t position_;
  bool first_ = true;  // libarchive first checks whether the file is a tar at all
  std::vector<unsigned char> window_;
  uint64_t windowAt_ = 0;
  size_t filled_ = 0;  // bytes of the window read from the file
  uint64_t lastChainAt_ = 0;

  // What the current chain's pax header said.
  std::string paxPath_;
  int64_t paxSize_ = -1;
  int64_t paxTime_ = -1;
};

}  // namespace gtkit
