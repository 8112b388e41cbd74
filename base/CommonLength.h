// How many bytes two runs of memory have in common from their start, at most
// `limit`: the match length the LZ encoders measure at every candidate, eight
// bytes at a time (a byte at a time was most of an encoder's time on
// repetitive data).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline int CommonLength(const uint8_t* a, const uint8_t* b, int limit) {
  int length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) {
      // The first byte that differs is the lowest in memory.
      const uint64_t differ = x ^ y;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                 : std::countl_zero(differ);
      return length + bit / 8;
    }
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}
