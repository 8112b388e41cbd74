// Inflates raw Deflate data step by step and keeps the CRC-32 of what it made.
// ISA-L's inflater (about twice zlib's speed, with its own fast CRC) when the
// build found it, else zlib's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gtkit {

class RawInflater {
 public:
  RawInflater();
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // False when the decoder's state could not be allocated.
  bool ready() const;
  // Starts a new stream; the CRC starts again too.
  void Reset();

  enum Status { kMore, kEnd, kBadData, kNoMemory };
  // Takes input from `in` and fills `out`; `*used` and `*produced` tell how much.
  // At kEnd, bytes past the Deflate data are not counted as used: `*used` may then
  // be negative, by at most kRewind, when an earlier step had read them.
  Status Step(const uint8_t* in, size_t inSize, std::ptrdiff_t* used, uint8_t* out,
              size_t outSize, size_t* produced);
  // The CRC-32 of every byte made since Reset.
  uint32_t crc() const;
  // The caller keeps this many used bytes in front of the input it passes next.
  static constexpr size_t kRewind = 8;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gtkit
