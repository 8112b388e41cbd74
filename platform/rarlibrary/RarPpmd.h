// PPMd variant H with the range coder RAR 2.9/3.x uses: the model of the PPM
// blocks of a RAR 3 stream. It lives across blocks and solid files until a
// block asks for a fresh one.
#pragma once

#include <cstdint>
#include <memory>

#include "RarBitInput.h"

class RarPpmd {
 public:
  RarPpmd();
  ~RarPpmd();
  // Drops the model (a new non-solid file).
  void Forget();
  // Reads a PPM block's parameters (byte aligned at `in`) and starts its coder.
  // False when the block is damaged or asks for an unknown model.
  bool StartBlock(RarBitInput& in, int* escapeChar);
  // The next byte, or -1 when the data is damaged.
  int DecodeChar(RarBitInput& in);

  // The most memory a block may ask for, in MiB.
  static constexpr unsigned kMaxMegabytes = 256;

 private:
  struct Model;
  // The range coder.
  void Normalize(RarBitInput& in);
  void Decode(const Model& m);
  int64_t CurrentCount(const Model& m);  // -1 when the data is damaged
  // A symbol in a context of several, or the escape from it.
  bool DecodeInContext(Model& m);
  // A symbol in a context of one, or the escape from it.
  bool DecodeBinary(Model& m);
  // After an escape: the next shorter context, its seen symbols masked.
  bool DecodeMasked(Model& m);

  std::unique_ptr<Model> model_;
  uint32_t low_ = 0, code_ = 0, range_ = 0;
};
