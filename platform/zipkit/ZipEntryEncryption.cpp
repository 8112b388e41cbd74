/*
 * Builds encryptors for an entry's packed bytes. ZipEntryEncryptor::Create picks the traditional
 * ZIP cipher or WinZip AES from a libzip method code and, for AES, derives the keys at once. The
 * caller then writes the header, passes the data through Encrypt in any number of pieces and ends
 * with Trailer. Traditional encryption keeps one running key state, while AES XORs a counter-mode
 * key stream and runs an HMAC-SHA1 over the encrypted bytes, which the trailer closes.
 */
#include "ZipEntryEncryption.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <vector>

#include "ZipLibraries.h"
#include "ZipTraditionalKeys.h"

namespace {

class TraditionalEncryptor : public ZipEntryEncryptor {
 public:
  explicit TraditionalEncryptor(const std::string& password) : keys_(password) {}
  size_t headerSize() const override { return 12; }
  size_t trailerSize() const override { return 0; }
  // Eleven random bytes and the CRC's high byte as check byte advance the same key state as the
  // data, so Header must come before the first Encrypt.
  bool Header(uint32_t crc, uint8_t* header) override {
    if (RAND_bytes(header, 11) != 1) return false;
    header[11] = static_cast<uint8_t>(crc >> 24);
    return Encrypt(header, 12);
  }
  bool Encrypt(uint8_t* data, size_t size) override {
    for (size_t i = 0; i < size; ++i) data[i] = keys_.Encrypt(data[i]);
    return true;
  }
  bool Trailer(uint8_t*) override { return true; }

 private:
  ZipTraditionalKeys keys_;
};

// The trailer keeps this many leading bytes of the HMAC-SHA1.
constexpr size_t kAuthSize = 10;
constexpr int kAesIterations = 1000;
// Counter blocks encrypted per NextBlocks call, giving 16 KB of key stream at a time.
constexpr size_t kBlocksAtOnce = 1024;

class AesEncryptor : public ZipEntryEncryptor {
 public:
  explicit AesEncryptor(size_t keySize) : keySize_(keySize) {}
  ~AesEncryptor() override {
    EVP_CIPHER_CTX_free(cipher_);
    EVP_MAC_CTX_free(mac_);
    OPENSSL_cleanse(head_.data(), head_.size());
  }

  bool Init(const std::string& password) {
    const size_t saltSize = keySize_ / 2;
    // PBKDF2 yields the cipher key, the MAC key and a two-byte password verifier, in that order.
    // For a 256-bit key that is 66 bytes, with the verifier at 64 and 65; with the 16-byte salt,
    // the header is 18 bytes.
    std::vector<uint8_t> keys(2 * keySize_ + 2);
    bool ok = RAND_bytes(head_.data(), static_cast<int>(saltSize)) == 1 &&
              PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), head_.data(),
                                     static_cast<int>(saltSize), kAesIterations,
                                     static_cast<int>(keys.size()), keys.data()) == 1;
    if (ok) {
      head_[saltSize] = keys[2 * keySize_];
      head_[saltSize + 1] = keys[2 * keySize_ + 1];
      ok = InitCiphers(keys.data(), keys.data() + keySize_);
    }
    // The derived keys are wiped whether or not derivation succeeded.
    OPENSSL_cleanse(keys.data(), keys.size());
    return ok;
  }

  size_t headerSize() const override { return keySize_ / 2 + 2; }
  size_t trailerSize() const override { return kAuthSize; }
  bool Header(uint32_t, uint8_t* header) override {
    std::copy_n(head_.data(), headerSize(), header);
    return true;
  }

  bool Encrypt(uint8_t* data, size_t size) override {
    while (size > 0) {
      // The key stream carries over between calls, so pieces of any size line up. A new batch is
      // made only when the last one is used up.
      if (used_ == stream_.size() && !NextBlocks()) return false;
      const size_t n = std::min(size, stream_.size() - used_);
      for (size_t i = 0; i < n; ++i) data[i] ^= stream_[used_ + i];
      // The MAC covers the encrypted bytes, not the plain ones.
      if (EVP_MAC_update(mac_, data, n) != 1) return false;
      used_ += n;
      data += n;
      size -= n;
    }
    return true;
  }

  bool Trailer(uint8_t* trailer) override {
    uint8_t mac[EVP_MAX_MD_SIZE];
    size_t macSize = 0;
    if (EVP_MAC_final(mac_, mac, &macSize, sizeof mac) != 1 || macSize < kAuthSize) return false;
    std::copy_n(mac, kAuthSize, trailer);
    return true;
  }

 private:
  bool InitCiphers(const uint8_t* key, const uint8_t* macKey) {
    cipher_ = EVP_CIPHER_CTX_new();
    const EVP_CIPHER* type = keySize_ == 16 ? EVP_aes_128_ecb()
                             : keySize_ == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    if (cipher_ == nullptr || EVP_EncryptInit_ex(cipher_, type, nullptr, key, nullptr) != 1) return false;
    // Each counter block is exactly 16 bytes, so no padding is needed.
    EVP_CIPHER_CTX_set_padding(cipher_, 0);
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac == nullptr) return false;
    mac_ = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    return mac_ != nullptr && EVP_MAC_init(mac_, macKey, keySize_, params) == 1;
  }

  // The key stream of many blocks at once; the counter is a 128-bit
  // little-endian number starting at 1.
  bool NextBlocks() {
    counters_.resize(16 * kBlocksAtOnce);
    stream_.resize(16 * kBlocksAtOnce);
    for (size_t b = 0; b < kBlocksAtOnce; ++b) {
      // Adds one with carry from the lowest byte, so the first block is counter 1, and bytes ff 00
      // … become 00 01 ….
      for (auto& byte : counter_)
        if (++byte != 0) break;
      std::copy(counter_.begin(), counter_.end(), counters_.begin() + static_cast<ptrdiff_t>(16 * b));
    }
    int n = 0;
    // ECB over the counter blocks gives the CTR key stream; with padding off, all 16 KB must come
    // back from this one call.
    if (EVP_EncryptUpdate(cipher_, stream_.data(), &n, counters_.data(), static_cast<int>(counters_.size())) != 1 ||
        static_cast<size_t>(n) != stream_.size())
      return false;
    used_ = 0;
    return true;
  }

  size_t keySize_;
  std::array<uint8_t, 18> head_{};  // salt and password verifier
  EVP_CIPHER_CTX* cipher_ = nullptr;
  EVP_MAC_CTX* mac_ = nullptr;
  std::array<uint8_t, 16> counter_{};
  std::vector<uint8_t> counters_;
  std::vector<uint8_t> stream_;
  size_t used_ = 0;
};

}  // namespace

std::unique_ptr<ZipEntryEncryptor> ZipEntryEncryptor::Create(uint16_t method, const std::string& password) {
  // Both methods draw their random bytes from libcrypto.
  if (!LoadZipLibrary(ZipLibrary::Libcrypto)) return nullptr;
  if (method == ZIP_EM_TRAD_PKWARE) return std::make_unique<TraditionalEncryptor>(password);
  const size_t keySize = method == ZIP_EM_AES_128 ? 16 : method == ZIP_EM_AES_192 ? 24
                         : method == ZIP_EM_AES_256 ? 32 : 0;
  if (keySize == 0) return nullptr;
  auto aes = std::make_unique<AesEncryptor>(keySize);
  if (!aes->Init(password)) return nullptr;
  return aes;
}
