// The fixed tables of the Deflate format (RFC 1951) and of Deflate64, which
// differs only in its last length code and two more distance codes; every
// decoder and encoder of ours reads them from here.
#pragma once

#include <array>
#include <cstdint>

namespace deflate_tables {

// Length codes 257-285: base length and extra bits.
inline constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,   10,  11,  13,
                                                         15, 17, 19, 23, 27, 31, 35,  43,  51,  59,
                                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Distance codes: Deflate uses the first 30, Deflate64 all 32.
inline constexpr unsigned kDeflateDistanceCodes = 30;
inline constexpr std::array<uint32_t, 32> kDistanceBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025,  1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
inline constexpr std::array<uint8_t, 32> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,  4,
                                                           4, 5, 5,  6,  6,  7,  7,  8,  8,  9,  9,
                                                           10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// Deflate64's length code 285: 3 plus 16 extra bits in place of Deflate's 258.
inline constexpr std::array<uint16_t, 29> kLength64Base = [] {
  auto table = kLengthBase;
  table[28] = 3;
  return table;
}();
inline constexpr std::array<uint8_t, 29> kLength64Extra = [] {
  auto table = kLengthExtra;
  table[28] = 16;
  return table;
}();

// The order in which a dynamic block gives its code-length code's lengths.
inline constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                             11, 4,  12, 3, 13, 2, 14, 1, 15};

}  // namespace deflate_tables
