// BLAKE2sp (eight BLAKE2s leaves under one root, 32-byte digest), the file
// hash of RAR 5 archives.
#pragma once

#include <cstddef>
#include <cstdint>

class Blake2sp {
 public:
  Blake2sp();
  void Update(const uint8_t* data, size_t size);
  void Final(uint8_t digest[32]);

 private:
  struct State {
    uint32_t h[8];
    uint32_t t[2];
    uint32_t f[2];
    uint8_t buffer[64];
    size_t buffered;
    bool lastNode;
  };
  static void Init(State* s, uint32_t nodeOffset, uint32_t nodeDepth, bool lastNode);
  static void Update(State* s, const uint8_t* data, size_t size);
  static void Final(State* s, uint8_t out[32]);
  static void Compress(State* s, const uint8_t block[64]);

  State leaves_[8];
  State root_;
  uint8_t buffer_[512];
  size_t buffered_ = 0;
};
