// Key derivation and AES for encrypted RAR archives (RAR 3: AES-128 with a
// SHA-1 key schedule; RAR 5: AES-256 with PBKDF2-HMAC-SHA256), on OpenSSL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// RAR 3: key and IV from the password (UTF-8, hashed as UTF-16LE) and an 8-byte salt
// (null when the file has none).
void DeriveRar3Key(const std::string& password, const uint8_t salt[8], uint8_t key[16], uint8_t iv[16]);

struct Rar5Keys {
  uint8_t key[32];
  uint8_t hashKey[32];   // keys the file checksums when they are tweaked
  uint8_t check[8];      // compared with the check value the archive stores
};
// RAR 5: the password (UTF-8), a 16-byte salt and the iteration count as a power of two.
void DeriveRar5Keys(const std::string& password, const uint8_t salt[16], unsigned log2Count,
                    Rar5Keys* keys);
// A stored 12-byte check value: 8 bytes of check and 4 of their SHA-256. False when the
// stored value is itself damaged (its own checksum fails), so it cannot judge.
bool Rar5CheckValueIsSound(const uint8_t stored[12]);

// The CRC-32 and BLAKE2sp of a file whose checksums are keyed by the password.
uint32_t Rar5KeyedCrc(uint32_t crc, const uint8_t hashKey[32]);
void Rar5KeyedBlake(uint8_t digest[32], const uint8_t hashKey[32]);

// AES in CBC mode, decrypting whole 16-byte blocks in place; the chain goes on
// from call to call.
class RarAesCbc {
 public:
  RarAesCbc(const uint8_t* key, size_t keySize, const uint8_t iv[16]);
  ~RarAesCbc();
  RarAesCbc(const RarAesCbc&) = delete;
  RarAesCbc& operator=(const RarAesCbc&) = delete;
  bool ok() const { return ctx_ != nullptr; }
  // `size` is a multiple of 16.
  bool Decrypt(uint8_t* data, size_t size);

 private:
  struct evp_cipher_ctx_st* ctx_ = nullptr;
};
