// Inflates one MSZIP data block: a whole raw Deflate stream whose back
// references may reach into the block before it. ISA-L's inflater when the
// build found it, else zlib's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class BlockInflater {
 public:
  BlockInflater();
  ~BlockInflater();
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  bool ready() const;
  // True only when `in` is exactly one Deflate stream that makes exactly
  // `outSize` bytes. `history` (the previous block's output, or null) is what
  // back references reach before `out`.
  bool Inflate(const uint8_t* in, size_t inSize, const uint8_t* history, size_t historySize,
               uint8_t* out, size_t outSize);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
