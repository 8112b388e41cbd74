// Little-endian fields of the archive's records.
#pragma once

#include <cstdint>

// Reads two bytes, low byte first: bytes 0x34, 0x12 give 0x1234.
inline uint16_t ZipGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ZipGet32(const uint8_t* p) {
  // Each byte is widened before its shift, so p[3] << 24 cannot overflow a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t ZipGet64(const uint8_t* p) {
  return ZipGet32(p) | (static_cast<uint64_t>(ZipGet32(p + 4)) << 32);
}
// Stores the low `bytes` bytes of value, least significant first; any higher bytes are dropped.
inline void ZipPut(uint8_t* p, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
