// The lh5 compressor: LZSS over an 8 KiB window (matches of 3 to 256 bytes)
// whose literals, lengths and distances are coded with static Huffman tables
// sent in front of each block. Bytes in, bytes out; no files, no callbacks.
// Data is taken in pieces, so a file of any size is coded with bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Lh5Encoder {
 public:
  // Appends the compressed bytes to `output` as they are complete; the caller may
  // take them out between calls.
  explicit Lh5Encoder(std::vector<uint8_t>& output);
  ~Lh5Encoder();
  Lh5Encoder(const Lh5Encoder&) = delete;
  Lh5Encoder& operator=(const Lh5Encoder&) = delete;

  // Takes the next bytes of the data; memory stays bounded whatever the total.
  void Feed(std::span<const uint8_t> input);
  // Codes what is left and the last partial byte.
  void Finish();

  // Compresses `input` into `output` (replaced). False when the compressed data
  // would grow beyond `limit` bytes; the caller then stores the data instead.
  static bool Encode(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t limit);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
