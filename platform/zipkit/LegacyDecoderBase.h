// Common ground of the decoders for the oldest methods (Shrink, Reduce, Implode).
// Input is buffered until enough is there for the stored tables, then for one
// symbol at a time (or the input has ended), so a symbol is never cut short;
// symbols are decoded into a pending buffer that the caller drains until the
// entry's declared size is reached (the methods have no end mark). Copies that
// reach before the start of the output read zeros, as the methods define.
#pragma once

#include <cstdint>
#include <vector>

#include "ZipDecodingStream.h"

class LegacyDecoderBase : public ZipRawDecoder {
 public:
  explicit LegacyDecoderBase(uint64_t unpackedSize) : left_(unpackedSize), window_(kWindow, 0) {}

  int Decode(const uint8_t** in, const uint8_t* inEnd, uint8_t* out, size_t outSize,
             size_t* produced, bool* finished) final;

 protected:
  // Called once the input is complete, then for each symbol. Kit codes.
  virtual int Start() { return 0; }
  virtual int Step() = 0;

  void Emit(uint8_t byte);
  void Copy(uint32_t distance, uint32_t length);
  // Least significant bit first; false when the input ran out.
  bool Bits(int count, uint32_t* value);
  // Whole bytes before any bit was read (the stored trees of Implode).
  bool Byte(uint8_t* value);
  bool done() const { return left_ == 0; }

 private:
  static constexpr size_t kWindow = 1 << 14;
  // Enough for the largest stored tables (Reduce's follower sets), for the
  // longest symbol, and the most input held at once.
  static constexpr size_t kStartBytes = 16 * 1024;
  static constexpr size_t kStepBytes = 16;
  static constexpr size_t kBuffered = 64 * 1024;
  bool Ready(size_t bytes) const { return inputEnded_ || input_.size() - bytePos_ >= bytes; }

  std::vector<uint8_t> input_;
  bool inputEnded_ = false;
  size_t bytePos_ = 0;
  uint64_t bitBuffer_ = 0;
  int bitCount_ = 0;
  bool started_ = false;
  uint64_t left_;
  std::vector<uint8_t> window_;
  size_t windowPos_ = 0;
  std::vector<uint8_t> pending_;
  size_t pendingPos_ = 0;
};
