// The key state of traditional ZIP encryption, shared by the reader and the
// writer: each byte's key stream depends on the plain bytes before it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class ZipTraditionalKeys {
 public:
  explicit ZipTraditionalKeys(const std::string& password) {
    for (const char c : password) Update(static_cast<uint8_t>(c));
  }
  // Encrypt and Decrypt both advance the keys with the plain byte. Reader and writer stay in step
  // only when each byte passes once, in order.
  uint8_t Decrypt(uint8_t c) {
    const uint8_t plain = c ^ StreamByte();
    Update(plain);
    return plain;
  }
  uint8_t Encrypt(uint8_t plain) {
    const uint8_t c = plain ^ StreamByte();
    Update(plain);
    return c;
  }

 private:
  uint8_t StreamByte() const {
    // Bit 1 is forced on in the low 16 bits of keys_[2]; the stream byte is bits 8 to 15 of t * (t
    // ^ 1).
    const uint32_t t = (keys_[2] | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  static constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      // Builds the reflected CRC-32 table without a branch: 0u - (crc & 1u) is all ones exactly
      // when the low bit is set.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
      table[i] = crc;
    }
    return table;
  }();
  static uint32_t Crc(uint32_t crc, uint8_t b) { return (crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF]; }
  void Update(uint8_t c) {
    keys_[0] = Crc(keys_[0], c);
    // Wraps modulo 2^32. Only the top byte of keys_[1] feeds keys_[2].
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = Crc(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
  }
  std::array<uint32_t, 3> keys_ = {0x12345678u, 0x23456789u, 0x34567890u};
};
