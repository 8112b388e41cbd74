// A dynamic Deflate block's header (RFC 1951, 3.2.7): the code length code,
// then the code lengths of the literal/length and distance codes it encodes.
// One reading for every decoder of ours that reads a whole block's input at
// once; each builds its own tables from what this reads.
#pragma once

#include <cstdint>
#include <cstring>

#include "DeflateTables.h"

namespace deflate_tables {

struct DynamicLengths {
  unsigned literals = 0;   // literal/length codes, 257 to 286
  unsigned distances = 0;  // distance codes, 1 to 30
  // The literal/length codes' lengths, then the distance codes'.
  uint8_t lengths[286 + 30];
};

// Reads the header after the block's first three bits. `Bits` refills to at
// least 14 bits (Refill) and takes bits from the low end (Take); `Code` builds
// the code length code from its 19 lengths (Build, false for a code that is not
// complete) and decodes a symbol with it (Decode, above 18 for none). False for
// a header no stream may have; running past the input is the caller's to check.
template <class Bits, class Code>
bool ReadDynamicLengths(Bits& bits, Code& code, DynamicLengths& out) {
  bits.Refill();
  out.literals = bits.Take(5) + 257;
  out.distances = bits.Take(5) + 1;
  const unsigned lengthCodes = bits.Take(4) + 4;
  if (out.literals > 286 || out.distances > 30) return false;
  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < lengthCodes; ++i) {
    bits.Refill();
    codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits.Take(3));
  }
  if (!code.Build(codeLengths)) return false;
  // Literal and distance lengths run on as one sequence; a repeat may cross
  // from one to the other.
  const unsigned total = out.literals + out.distances;
  for (unsigned i = 0; i < total;) {
    bits.Refill();  // a code (7) and its repeat bits (7)
    const unsigned symbol = code.Decode(bits);
    if (symbol < 16) {
      out.lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    unsigned repeat = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = out.lengths[i - 1];
      repeat = 3 + bits.Take(2);
    } else if (symbol == 17) {
      repeat = 3 + bits.Take(3);
    } else if (symbol == 18) {
      repeat = 11 + bits.Take(7);
    } else {
      return false;
    }
    if (repeat > total - i) return false;
    std::memset(out.lengths + i, value, repeat);
    i += repeat;
  }
  // A block without an end-of-block code could never end.
  return out.lengths[256] != 0;
}

}  // namespace deflate_tables
