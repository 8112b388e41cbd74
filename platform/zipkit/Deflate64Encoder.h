// Deflate64 ("enhanced deflate", method 9) compression: deflate with a 64 KiB
// window, lengths up to 65,538 through length code 285 and its 16 extra bits,
// and distance codes 30 and 31. Spans in, bytes out; no file, no callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Deflate64Encoder {
 public:
  // level 1 (fastest) to 9 (best); out-of-range levels are clamped.
  explicit Deflate64Encoder(int level);
  ~Deflate64Encoder();
  Deflate64Encoder(const Deflate64Encoder&) = delete;
  Deflate64Encoder& operator=(const Deflate64Encoder&) = delete;

  // Starts a new stream, keeping the tables (cheaper than a new encoder).
  void Reset(int level);

  // Appends the compressed form of `input` to `out`; `finish` ends the stream
  // (after it the encoder takes no more input).
  void Compress(std::span<const uint8_t> input, bool finish, std::vector<uint8_t>* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
