// The data of one MSZIP or stored folder of a single cabinet, decoded block by
// block in order and handed out a frame at a time. It takes only what it can
// vouch for: well-formed blocks with sound checksums, every block but the last
// a full frame. Anything else is "trouble", and the caller lets the general
// decompressor settle it, so damaged cabinets keep their results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CabinetDecompression.h"
#include "RawInflater.h"

struct FolderPlace {
  int method = 0;  // FdiMszip or FdiStored
  uint64_t dataOffset = 0;
  unsigned blockCount = 0;
  unsigned dataReserve = 0;  // bytes after each block header
};

class FolderStream {
 public:
  // Reads the cabinet through `io` and `cabinet`, which stay the caller's.
  FolderStream(const FdiFunctions& io, FdiHandle cabinet);

  static bool Handles(int method) { return method == FdiMszip || method == FdiStored; }

  // Starts `place` from its first byte.
  void Start(const FolderPlace& place, size_t placeIndex);
  bool started() const { return started_; }
  size_t placeIndex() const { return placeIndex_; }
  uint64_t position() const { return position_; }

  enum class Outcome { Done, Trouble, WriteFailed };
  // Decodes the next `count` bytes; each frame's share goes to `output` (nothing
  // when it is 0). `*written` counts the bytes `output` took.
  Outcome Pass(uint64_t count, FdiHandle output, uint64_t* written);

 private:
  struct Block {
    uint64_t at;  // its payload, in the cabinet
    size_t packed;
    size_t unpacked;
    uint64_t streamEnd;  // where its payload ends in the folder's compressed stream
  };
  bool NextFrame();
  // Checks the next block's header and checksum and queues it.
  bool CheckNextBlock();
  // Makes the cabinet bytes [at, at + size) readable in the buffer.
  bool Have(uint64_t at, size_t size);
  const uint8_t* At(uint64_t at) const { return input_.data() + (at - inputAt_); }

  const FdiFunctions& io_;
  FdiHandle cabinet_;
  FolderPlace place_;
  size_t placeIndex_ = 0;
  bool started_ = false;
  uint64_t position_ = 0;
  // Blocks checked but not yet decoded, and where the next one starts.
  std::vector<Block> checked_;
  size_t checkedCount_ = 0;
  uint64_t nextBlockAt_ = 0;
  uint64_t streamEnd_ = 0;
  unsigned blocksDecoded_ = 0;
  // Cabinet bytes [inputAt_, inputAt_ + inputSize_) in input_; those from
  // keepFrom_ on are still needed.
  std::vector<uint8_t> input_;
  uint64_t inputAt_ = 0;
  size_t inputSize_ = 0;
  uint64_t keepFrom_ = 0;
  // The current frame and the one before it (the history of back references).
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> previous_;
  size_t frameSize_ = 0;
  size_t frameUsed_ = 0;
  RawInflater inflater_;
};
