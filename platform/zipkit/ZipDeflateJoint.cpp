#include "ZipDeflateJoint.h"

namespace {

constexpr size_t kScratchSize = 64 * 1024;

}  // namespace

ZipDeflateJoint::~ZipDeflateJoint() {
  if (ready_) inflateEnd(&inflater_);
}

bool ZipDeflateJoint::LeaveOpen(std::vector<uint8_t>* stream) {
  if (!ready_) {
    if (inflateInit2(&inflater_, -15) != Z_OK) return false;
    ready_ = true;
  } else if (inflateReset(&inflater_) != Z_OK) {
    return false;
  }
  scratch_.resize(kScratchSize);
  uint8_t* const base = stream->data();
  inflater_.next_in = base;
  inflater_.avail_in = static_cast<uInt>(stream->size());
  // Bit positions from the stream's start: where the block being inflated
  // began, and where the final block ends.
  uint64_t blockStart = 0;
  uint64_t end = 0;
  for (;;) {
    inflater_.next_out = scratch_.data();
    inflater_.avail_out = static_cast<uInt>(scratch_.size());
    // Z_BLOCK returns at each block's end, before the next header is read.
    const int z = inflate(&inflater_, Z_BLOCK);
    if (z != Z_OK && z != Z_BUF_ERROR) return false;
    const bool atBoundary = (inflater_.data_type & 128) != 0;
    if (!atBoundary) {
      if (z == Z_BUF_ERROR && inflater_.avail_in == 0) return false;  // ends inside a block
      continue;
    }
    const uint64_t at = static_cast<uint64_t>(inflater_.next_in - base) * 8 - (inflater_.data_type & 7);
    if ((inflater_.data_type & 64) != 0) {
      end = at;
      break;
    }
    blockStart = at;
  }
  if ((end + 7) / 8 != stream->size()) return false;  // bytes after the stream
  (*stream)[blockStart / 8] &= static_cast<uint8_t>(~(1u << (blockStart % 8)));
  // An empty stored block: three header bits of zero, zeros to the byte's
  // end, then its length 0 and that length's complement.
  if (end % 8 != 0) (*stream)[end / 8] &= static_cast<uint8_t>((1u << (end % 8)) - 1);
  stream->resize((end + 3 + 7) / 8, 0);
  stream->insert(stream->end(), {0x00, 0x00, 0xFF, 0xFF});
  return true;
}
