// Little-endian numbers in byte buffers, as every archive format and our own
// files store them; byte by byte, so any address and any host order will do.
#pragma once

#include <cstdint>

inline uint16_t GetLe16(const void* at) {
  const auto* p = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t GetLe32(const void* at) {
  const auto* p = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t GetLe64(const void* at) {
  const auto* p = static_cast<const uint8_t*>(at);
  return GetLe32(p) | static_cast<uint64_t>(GetLe32(p + 4)) << 32;
}

// The low `bytes` bytes of `value`, lowest first.
inline void PutLe(void* at, uint64_t value, int bytes) {
  auto* p = static_cast<uint8_t*>(at);
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
