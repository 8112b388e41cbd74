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

// The code lengths of a RAR 2.9+ table block: the 20 bit-length lengths (15
// followed by a count packs zeros), then `size` lengths coded with them (16/17
// repeat the previous length, 18/19 write zeros). With `previous`, a coded
// length is added to the previous table's (RAR 2.9 keeps its tables across
// blocks). False on an overrun or a repeat with nothing before it.
bool ReadRarCodeLengths(RarBitInput& in, uint8_t* table, unsigned size, const uint8_t* previous);
