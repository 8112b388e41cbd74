// The block cipher of the encrypted task file: AES with 16-, 24- or 32-byte keys
// over 16-byte blocks, in ECB, CBC or CFB mode over whole blocks. The chaining
// value starts at the IV given to MakeKey and runs on from one call to the next.
// The block itself is OpenSSL's AES; only the chaining is done here.
#pragma once

#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;

class RijndaelCipher {
 public:
  enum Mode : int { ECB = 0, CBC = 1, CFB = 2 };
  static constexpr size_t kBlock = 16;

  RijndaelCipher();
  ~RijndaelCipher();
  RijndaelCipher(const RijndaelCipher&) = delete;
  RijndaelCipher& operator=(const RijndaelCipher&) = delete;

  // 0 ready; 1 for no key, a key of another length than 16, 24 or 32 bytes, or a
  // block size other than 16 (24- and 32-byte blocks are not AES).
  int MakeKey(const uint8_t* key, const uint8_t* chain, size_t keyLength, size_t blockSize);
  // 0 done; 1 when not keyed, for a zero length or one that is not a whole number
  // of blocks, or an unknown mode. `in` and `out` may be the same buffer.
  int Encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode);
  int Decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode);
  // The chaining value back to the key's IV.
  void ResetChain();

 private:
  bool Block(evp_cipher_ctx_st* ctx, const uint8_t* in, uint8_t* out);
  void Clear();

  evp_cipher_ctx_st* encrypt_ = nullptr;
  evp_cipher_ctx_st* decrypt_ = nullptr;
  uint8_t iv_[kBlock] = {};
  uint8_t chain_[kBlock] = {};
  bool keyed_ = false;
};
