// The lh5 compressor: LZSS over an 8 KiB window (matches of 3 to 256 bytes)
// whose literals, lengths and distances are coded with static Huffman tables
// sent in front of each block. Bytes in, bytes out; no files, no callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class Lh5Encoder {
 public:
  // Compresses `input` into `output` (replaced). False when the compressed data
  // would grow beyond `limit` bytes; the caller then stores the data instead.
  static bool Encode(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t limit);
};
