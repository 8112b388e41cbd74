/*
 * Uses OpenSSL AES in ECB form and builds ECB, CBC and CFB chaining over it by hand, one block at
 * a time. MakeKey must succeed before Encrypt or Decrypt; it sets up two contexts with padding off
 * and stores the starting chain value, which ResetChain restores. The chain carries over between
 * calls, so a message split across several calls gives the same result as one call, until
 * ResetChain or a new key.
 */
#include "RijndaelCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

// The key length in bytes picks the AES size: 16, 24 or 32. Any other length gives null, which
// MakeKey rejects.
const EVP_CIPHER* EcbFor(size_t keyLength) {
  switch (keyLength) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

void Xor(uint8_t* target, const uint8_t* a, const uint8_t* b) {
  for (size_t i = 0; i < RijndaelCipher::kBlock; ++i) target[i] = a[i] ^ b[i];
}

}  // namespace

RijndaelCipher::RijndaelCipher() = default;

RijndaelCipher::~RijndaelCipher() { Clear(); }

// Frees both contexts and wipes the stored chain values with OPENSSL_cleanse, so the wipe is not
// optimised away. Freeing a null context does nothing, so Clear may run more than once.
void RijndaelCipher::Clear() {
  EVP_CIPHER_CTX_free(encrypt_);
  EVP_CIPHER_CTX_free(decrypt_);
  encrypt_ = decrypt_ = nullptr;
  OPENSSL_cleanse(iv_, sizeof iv_);
  OPENSSL_cleanse(chain_, sizeof chain_);
  keyed_ = false;
}

// Returns 0 on success. On any failure it returns 1 and leaves the object cleared and unkeyed. A
// null chain leaves iv_ as Clear wiped it.
int RijndaelCipher::MakeKey(const uint8_t* key, const uint8_t* chain, size_t keyLength,
                            size_t blockSize) {
  Clear();
  const EVP_CIPHER* cipher = EcbFor(keyLength);
  if (key == nullptr || cipher == nullptr || blockSize != kBlock) return 1;
  encrypt_ = EVP_CIPHER_CTX_new();
  decrypt_ = EVP_CIPHER_CTX_new();
  if (encrypt_ == nullptr || decrypt_ == nullptr ||
      EVP_EncryptInit_ex(encrypt_, cipher, nullptr, key, nullptr) != 1 ||
      EVP_DecryptInit_ex(decrypt_, cipher, nullptr, key, nullptr) != 1) {
    Clear();
    return 1;
  }
  // Padding is off because every call passes whole blocks, and Block requires each update to write
  // exactly one block.
  EVP_CIPHER_CTX_set_padding(encrypt_, 0);
  EVP_CIPHER_CTX_set_padding(decrypt_, 0);
  if (chain != nullptr) std::memcpy(iv_, chain, kBlock);
  ResetChain();
  keyed_ = true;
  return 0;
}

void RijndaelCipher::ResetChain() { std::memcpy(chain_, iv_, kBlock); }

bool RijndaelCipher::Block(evp_cipher_ctx_st* ctx, const uint8_t* in, uint8_t* out) {
  int written = 0;
  return EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(kBlock)) == 1 &&
         written == static_cast<int>(kBlock);
}

// Example for CBC: block 0 is the plaintext XOR the chain (the IV), then encrypted, and its
// ciphertext becomes the chain for block 1. In CFB the chain is encrypted and XORed into the
// plaintext, and that ciphertext becomes the next chain. A failure part way returns 1 with the
// earlier blocks already written and the chain advanced.
int RijndaelCipher::Encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode) {
  if (!keyed_ || in == nullptr || out == nullptr || length == 0 || length % kBlock != 0) return 1;
  if (mode != ECB && mode != CBC && mode != CFB) return 1;
  uint8_t work[kBlock];
  for (size_t at = 0; at < length; at += kBlock) {
    switch (mode) {
      case ECB:
        if (!Block(encrypt_, in + at, out + at)) return 1;
        break;
      case CBC:
        Xor(work, in + at, chain_);
        if (!Block(encrypt_, work, out + at)) return 1;
        std::memcpy(chain_, out + at, kBlock);
        break;
      case CFB:
        if (!Block(encrypt_, chain_, work)) return 1;
        Xor(out + at, in + at, work);
        std::memcpy(chain_, out + at, kBlock);
        break;
    }
  }
  return 0;
}

// The ciphertext copy matters beyond overlap: CBC and CFB must keep each ciphertext block as the
// next chain value after out has been written.
int RijndaelCipher::Decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode) {
  if (!keyed_ || in == nullptr || out == nullptr || length == 0 || length % kBlock != 0) return 1;
  if (mode != ECB && mode != CBC && mode != CFB) return 1;
  uint8_t work[kBlock];
  uint8_t cipherText[kBlock];
  for (size_t at = 0; at < length; at += kBlock) {
    std::memcpy(cipherText, in + at, kBlock);  // `out` may overwrite `in`
    switch (mode) {
      case ECB:
        if (!Block(decrypt_, cipherText, out + at)) return 1;
        break;
      case CBC:
        if (!Block(decrypt_, cipherText, work)) return 1;
        Xor(out + at, work, chain_);
        std::memcpy(chain_, cipherText, kBlock);
        break;
      case CFB:
        // CFB decryption uses the encrypt context on the chain, because the keystream is made the
        // same way in both directions.
        if (!Block(encrypt_, chain_, work)) return 1;
        Xor(out + at, cipherText, work);
        std::memcpy(chain_, cipherText, kBlock);
        break;
    }
  }
  return 0;
}
