// Deflate streams compressed apart, joined into one: each but the last has its
// final block made non-final and ends in an empty stored block, which leaves
// it on a byte boundary for the next stream to follow (as a sync flush does).
// The final block is found by inflating the stream once.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

class ZipDeflateJoint {
 public:
  ZipDeflateJoint() = default;
  ~ZipDeflateJoint();
  ZipDeflateJoint(const ZipDeflateJoint&) = delete;
  ZipDeflateJoint& operator=(const ZipDeflateJoint&) = delete;

  // Makes the complete raw deflate stream in `stream` one that another can
  // follow. False when it is no complete deflate stream.
  bool LeaveOpen(std::vector<uint8_t>* stream);

 private:
  z_stream inflater_{};
  bool ready_ = false;
  std::vector<uint8_t> scratch_;  // inflated bytes, not kept
};
