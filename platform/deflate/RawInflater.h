// Raw Deflate decoding, the one inflater of the zip, gzip and cabinet kits: ISA-L's
// (about twice zlib's speed, with its own fast CRC-32) when the build found it,
// else zlib's. Two faces over one core: a whole stream in one call, or a stream
// step by step with the CRC-32 of its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class RawInflater {
 public:
  RawInflater();
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // False when the decoder's state could not be allocated.
  bool ready() const;

  // True only when `in` is exactly one Deflate stream that makes exactly
  // `outSize` bytes. `history` (or null) is what back references reach before
  // `out`, as a cabinet's MSZIP block reaches into the block before it.
  bool InflateWhole(const uint8_t* in, size_t inSize, const uint8_t* history,
                    size_t historySize, uint8_t* out, size_t outSize);

  // Starts a stream to take step by step; the CRC starts again too.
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

  // Starts a stream, without a CRC, at a block's start that lies inside a byte:
  // the next input begins with the `bitCount` (0-7) low bits of `bits`, and
  // back references reach into `window`.
  bool StartAt(const uint8_t* window, size_t windowSize, uint8_t bits, unsigned bitCount);

  // Whether the input taken so far, followed by the `bitCount` low bits of
  // `bits`, ends exactly where a block does; with `storedLength`, where a
  // stored block's length field begins (the input then ends on a byte). The
  // decoder is fed that end and a short ending of its own after it: if they
  // decode as a block boundary, `tail` holds the bytes the last symbols make
  // and the stream is over; if not, the decoder is left as it was.
  bool EndsAtBlock(uint8_t bits, unsigned bitCount, bool storedLength, std::vector<uint8_t>& tail);

  // CRC-32 (gzip's) of `size` bytes, going on from `crc`; the decoder library's
  // own where it has a faster one.
  static uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);

 private:
  // The core, one per decoder library (RawInflaterIsal.cpp, RawInflaterZlib.cpp).
  // Begin starts a stream; false when `history` is refused.
  enum class Crc { kSkip, kKeep };
  bool Begin(Crc crc, const uint8_t* history, uint32_t historySize);
  // The next bits the decoder takes, before any input.
  void Prime(uint8_t bits, unsigned bitCount);
  // A copy of the decoder's state, and back to it.
  bool Save();
  void Restore();
  // Whole bytes taken in but unused after the stream's end (besides `*used`).
  size_t HeldAtEnd() const;
  // Both decoders count in 32 bits.
  Status Run(const uint8_t* in, uint32_t inSize, std::ptrdiff_t* used, uint8_t* out,
             uint32_t outSize, size_t* produced);

  struct State;
  std::unique_ptr<State> state_;
};
