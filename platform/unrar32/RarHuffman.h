// A canonical Huffman code as RAR 2, 3 and 5 store them (code lengths of at
// most 15 bits, codes given out by length, then symbol order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RarBitInput.h"

class RarHuffman {
 public:
  // Builds the code for `count` symbols from their lengths (0: unused).
  void Build(const uint8_t* lengths, size_t count);
  uint32_t Decode(RarBitInput& in) const;

 private:
  static constexpr unsigned kQuickBits = 10;
  uint32_t limit_[17] = {};     // left-aligned end of the codes of each length
  uint32_t first_[17] = {};     // index in symbols_ of each length's first code
  std::vector<uint16_t> symbols_;
  uint8_t quickLength_[1 << kQuickBits] = {};
  uint16_t quickSymbol_[1 << kQuickBits] = {};
};
