// The ciphers of RAR 1.5 and RAR 2.0 archives, keyed by the password's bytes
// alone (no salt): a byte stream for 1.5, a 16-byte block cipher for 2.0 whose
// keys move on with every block. Each file part starts a new cipher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// RAR 1.5: the same operation encrypts and decrypts.
class Rar15Cipher {
 public:
  explicit Rar15Cipher(const std::string& password);
  void Crypt(uint8_t* data, size_t size);

 private:
  uint16_t key_[4];
};

class Rar20Cipher {
 public:
  explicit Rar20Cipher(const std::string& password);
  // `size` is a multiple of 16; a shorter tail is left as it is.
  void Decrypt(uint8_t* data, size_t size);
  void EncryptBlock(uint8_t block[16]);
  void DecryptBlock(uint8_t block[16]);

 private:
  uint32_t Substitute(uint32_t word) const;
  void Rounds(uint32_t words[4], bool encrypt) const;
  void MoveKeys(const uint8_t block[16]);

  uint32_t key_[4];
  uint8_t table_[256];
};
