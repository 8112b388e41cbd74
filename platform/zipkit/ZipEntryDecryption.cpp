/*
 * Wraps an entry's raw stream in a decrypting stream once the password has been checked against
 * the entry's header. For traditional encryption, a 12-byte header is run through keys made from
 * the password, and its last byte is compared with a high byte of the CRC or DOS time. The
 * returned stream decrypts each byte in place. For AES, the salt and a 2-byte verifier are read,
 * and the cipher key, HMAC key and verifier are derived with PBKDF2-SHA1. The returned stream runs
 * AES in counter mode and feeds the ciphertext to HMAC-SHA1, then checks the 10-byte code that
 * follows the data.
 */
#include "ZipEntryDecryption.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ZipKit.h"
#include "ZipTraditionalKeys.h"

namespace {

// Reads exactly `size` bytes; false when the stream ends first.
int DecryptionReadFully(ZipEntryStream& stream, uint8_t* buffer, size_t size) {
  // Short reads are joined. A read of nothing before `size` bytes gives ZK_UNEXPECTED_EOF, and a
  // read error is passed on as it is.
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    const int rc = stream.Read(buffer + done, size - done, &got);
    if (rc != ZK_OK) return rc;
    if (got == 0) return ZK_UNEXPECTED_EOF;
    done += got;
  }
  return ZK_OK;
}

class TraditionalStream : public ZipEntryStream {
 public:
  TraditionalStream(std::unique_ptr<ZipEntryStream> raw, ZipTraditionalKeys keys)
      : raw_(std::move(raw)), keys_(keys) {}
  int Read(void* buffer, size_t size, size_t* got) override {
    const int rc = raw_->Read(buffer, size, got);
    auto* p = static_cast<uint8_t*>(buffer);
    // Every returned byte goes through keys_ in order, one Decrypt call each, whatever rc was.
    for (size_t i = 0; i < *got; ++i) p[i] = keys_.Decrypt(p[i]);
    return rc;
  }

 private:
  std::unique_ptr<ZipEntryStream> raw_;
  ZipTraditionalKeys keys_;
};

constexpr size_t kAuthSize = 10;
constexpr int kAesIterations = 1000;

class AesStream : public ZipEntryStream {
 public:
  AesStream(std::unique_ptr<ZipEntryStream> raw, uint64_t dataSize)
      : raw_(std::move(raw)), left_(dataSize) {}
  ~AesStream() override {
    EVP_CIPHER_CTX_free(cipher_);
    EVP_MAC_CTX_free(mac_);
  }

  int Init(const uint8_t* key, size_t keySize, const uint8_t* macKey) {
    cipher_ = EVP_CIPHER_CTX_new();
    // Strengths 1 to 3 give keys of 16, 24 and 32 bytes. ECB without padding encrypts just the
    // counter block, and NextBlock builds counter mode from it.
    const EVP_CIPHER* type = keySize == 16 ? EVP_aes_128_ecb()
                             : keySize == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    if (cipher_ == nullptr || EVP_EncryptInit_ex(cipher_, type, nullptr, key, nullptr) != 1)
      return ZK_OUT_OF_MEMORY;
    EVP_CIPHER_CTX_set_padding(cipher_, 0);
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac == nullptr) return ZK_OUT_OF_MEMORY;
    mac_ = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    // The HMAC key is as long as the AES key.
    if (mac_ == nullptr || EVP_MAC_init(mac_, macKey, keySize, params) != 1) return ZK_OUT_OF_MEMORY;
    return ZK_OK;
  }

  int Read(void* buffer, size_t size, size_t* got) override {
    *got = 0;
    // Once the data is used up, reads give nothing, and the first such read checks the stored
    // authentication code.
    if (left_ == 0) return Finish();
    // The read is capped at the data's size, never reaching into the 10-byte code after it.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, left_));
    int rc = raw_->Read(buffer, want, got);
    if (rc != ZK_OK) return rc;
    if (*got == 0) return ZK_UNEXPECTED_EOF;
    auto* p = static_cast<uint8_t*>(buffer);
    // The code is computed over the encrypted bytes, before they are decrypted in place below.
    if (EVP_MAC_update(mac_, p, *got) != 1) return ZK_OUT_OF_MEMORY;
    for (size_t i = 0; i < *got; ++i) {
      // used_ starts at 16, so the first byte builds the first block, with counter 1.
      if (used_ == 16) {
        rc = NextBlock();
        if (rc != ZK_OK) return rc;
      }
      p[i] ^= stream_[used_++];
    }
    left_ -= *got;
    return ZK_OK;
  }

 private:
  // The counter is a 128-bit little-endian number starting at 1.
  int NextBlock() {
    // The carry runs from the low byte up: FF 00 … becomes 00 01 ….
    for (auto& b : counter_)
      if (++b != 0) break;
    int n = 0;
    if (EVP_EncryptUpdate(cipher_, stream_.data(), &n, counter_.data(), 16) != 1 || n != 16)
      return ZK_UNEXPECTED;
    used_ = 0;
    return ZK_OK;
  }
  int Finish() {
    if (checked_) return ZK_OK;
    uint8_t stored[kAuthSize];
    const int rc = DecryptionReadFully(*raw_, stored, sizeof stored);
    if (rc != ZK_OK) return rc;
    uint8_t mac[EVP_MAX_MD_SIZE];
    size_t macSize = 0;
    // HMAC-SHA1 gives 20 bytes; only the first 10 are compared, in constant time.
    if (EVP_MAC_final(mac_, mac, &macSize, sizeof mac) != 1 || macSize < kAuthSize)
      return ZK_UNEXPECTED;
    checked_ = true;
    return CRYPTO_memcmp(mac, stored, kAuthSize) == 0 ? ZK_OK : ZK_BAD_CRC;
  }

  std::unique_ptr<ZipEntryStream> raw_;
  uint64_t left_;
  EVP_CIPHER_CTX* cipher_ = nullptr;
  EVP_MAC_CTX* mac_ = nullptr;
  std::array<uint8_t, 16> counter_{};
  std::array<uint8_t, 16> stream_{};
  size_t used_ = 16;
  bool checked_ = false;
};

}  // namespace

int OpenTraditionalDecryption(std::unique_ptr<ZipEntryStream> raw, const std::string& password,
                              uint32_t crc, uint16_t dosTime, std::unique_ptr<ZipEntryStream>* out) {
  uint8_t header[12];
  const int rc = DecryptionReadFully(*raw, header, sizeof header);
  if (rc != ZK_OK) return rc;
  ZipTraditionalKeys keys(password);
  uint8_t last = 0;
  // Each header byte passes through the keys in order; only the last decrypted byte is compared.
  for (const uint8_t b : header) last = keys.Decrypt(b);
  // A match with either byte is accepted; a match with neither means the password is wrong.
  if (last != static_cast<uint8_t>(crc >> 24) && last != static_cast<uint8_t>(dosTime >> 8))
    return ZK_BAD_PASSWORD;
  *out = std::make_unique<TraditionalStream>(std::move(raw), keys);
  return ZK_OK;
}

int OpenAesDecryption(std::unique_ptr<ZipEntryStream> raw, uint64_t rawSize, int strength,
                      const std::string& password, std::unique_ptr<ZipEntryStream>* out) {
  // A strength outside 1..3 is not decrypted here.
  if (strength < 1 || strength > 3) return ZK_SKIPPED_ENCRYPTED;
  // Strength 1, 2 or 3 gives a key of 16, 24 or 32 bytes and a salt of 8, 12 or 16 bytes.
  const size_t keySize = 8 + 8 * static_cast<size_t>(strength);
  const size_t saltSize = keySize / 2;
  // Salt, verifier and code must all fit in rawSize: strength 3 needs at least 16 + 2 + 10 = 28
  // bytes.
  if (rawSize < saltSize + 2 + kAuthSize) return ZK_BAD_STRUCTURE;
  uint8_t head[16 + 2];
  int rc = DecryptionReadFully(*raw, head, saltSize + 2);
  if (rc != ZK_OK) return rc;
  // The derived bytes are the AES key, the HMAC key, then the 2-byte verifier: 66 bytes at
  // strength 3.
  std::vector<uint8_t> keys(2 * keySize + 2);
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), head,
                             static_cast<int>(saltSize), kAesIterations,
                             static_cast<int>(keys.size()), keys.data()) != 1)
    return ZK_OUT_OF_MEMORY;
  if (keys[2 * keySize] != head[saltSize] || keys[2 * keySize + 1] != head[saltSize + 1])
    return ZK_BAD_PASSWORD;
  // The data's length is rawSize less salt, verifier and code. For example, 100 bytes at strength
  // 1 leave 100 − 8 − 2 − 10 = 80.
  auto stream = std::make_unique<AesStream>(std::move(raw), rawSize - saltSize - 2 - kAuthSize);
  rc = stream->Init(keys.data(), keySize, keys.data() + keySize);
  // The derived keys are wiped once Init is done with them, whether it succeeded or not.
  OPENSSL_cleanse(keys.data(), keys.size());
  if (rc != ZK_OK) return rc;
  *out = std::move(stream);
  return ZK_OK;
}
