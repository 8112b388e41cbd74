/*
 * Derives RAR 3 and RAR 5 keys from a password and salt, checks and keys RAR 5 integrity values,
 * and decrypts AES-CBC data in place, all through OpenSSL. DeriveRar3Key hashes the UTF-16LE
 * password with SHA-1, while DeriveRar5Keys runs a PBKDF2-style HMAC-SHA256 chain. That chain uses
 * KeyedSha256, which hashes the padded key once so each MAC costs only two hash finals.
 * Rar5KeyedCrc and Rar5KeyedBlake take a 32-byte hash key such as the one DeriveRar5Keys writes.
 * RarAesCbc keeps its cipher context between Decrypt calls, so the CBC chain runs on from one call
 * to the next.
 */
#include "RarCrypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <vector>

namespace {

// UTF-8 to UTF-16LE bytes; a malformed byte stands for itself.
std::vector<uint8_t> Utf16Le(const std::string& text) {
  // The lead byte sets how many continuation bytes follow: 0xF0-0xF7 three, 0xE0 and up two, 0xC0
  // and up one. Anything lower, including a stray continuation byte, is a one-byte code point.
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = c;
    size_t extra = 0;
    if (c >= 0xF0 && c < 0xF8) { cp = c & 0x07; extra = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
    // The sequence must fit in the string: for extra 3, i+3 < size. A short or broken sequence
    // falls back to emitting the lead byte alone and resuming at the next byte.
    bool good = i + extra < text.size() || extra == 0;
    for (size_t k = 1; good && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) good = false;
      else cp = cp << 6 | (d & 0x3F);
    }
    if (!good) {
      cp = c;
      extra = 0;
    }
    i += 1 + extra;
    // Code points above 0xFFFF become a surrogate pair. For U+1F600, cp-0x10000 = 0xF600 gives hi
    // 0xD83D and lo 0xDE00, each written low byte first.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      const uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
      out.insert(out.end(), {static_cast<uint8_t>(hi), static_cast<uint8_t>(hi >> 8),
                             static_cast<uint8_t>(lo), static_cast<uint8_t>(lo >> 8)});
    } else {
      out.insert(out.end(), {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8)});
    }
  }
  return out;
}

// HMAC-SHA256 with one key for many messages: the padded key is hashed once.
class KeyedSha256 {
 public:
  // Keys longer than the 64-byte SHA-256 block are replaced by their hash, then zero-padded.
  // inner_ and outer_ keep the hash state after absorbing key^0x36 and key^0x5C.
  explicit KeyedSha256(const std::string& key) {
    uint8_t block[64] = {};
    if (key.size() > 64) SHA256(reinterpret_cast<const uint8_t*>(key.data()), key.size(), block);
    else std::memcpy(block, key.data(), key.size());
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    EVP_DigestInit_ex(inner_, EVP_sha256(), nullptr);
    EVP_DigestUpdate(inner_, pad, 64);
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
    EVP_DigestInit_ex(outer_, EVP_sha256(), nullptr);
    EVP_DigestUpdate(outer_, pad, 64);
  }
  ~KeyedSha256() {
    EVP_MD_CTX_free(inner_);
    EVP_MD_CTX_free(outer_);
    EVP_MD_CTX_free(work_);
  }
  // The saved states are copied into work_ instead of rehashing the key. data is fully absorbed
  // before out is written, so out may be the same buffer as data, as DeriveRar5Keys uses it.
  void Mac(const uint8_t* data, size_t size, uint8_t out[32]) {
    uint8_t innerDigest[32];
    EVP_MD_CTX_copy_ex(work_, inner_);
    EVP_DigestUpdate(work_, data, size);
    EVP_DigestFinal_ex(work_, innerDigest, nullptr);
    EVP_MD_CTX_copy_ex(work_, outer_);
    EVP_DigestUpdate(work_, innerDigest, 32);
    EVP_DigestFinal_ex(work_, out, nullptr);
  }

 private:
  EVP_MD_CTX* inner_ = EVP_MD_CTX_new();
  EVP_MD_CTX* outer_ = EVP_MD_CTX_new();
  EVP_MD_CTX* work_ = EVP_MD_CTX_new();
};

}  // namespace

// Each of 0x40000 (262144) rounds feeds the password bytes, the salt and a 3-byte little-endian
// round counter into one running SHA-1. Round 0x12345, for example, adds the bytes 45 23 01.
void DeriveRar3Key(const std::string& password, const uint8_t salt[8], uint8_t key[16], uint8_t iv[16]) {
  std::vector<uint8_t> raw = Utf16Le(password);
  raw.insert(raw.end(), salt, salt + 8);
  constexpr uint32_t kRounds = 0x40000;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  uint8_t digest[20];
  for (uint32_t i = 0; i < kRounds; ++i) {
    const uint8_t counter[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                static_cast<uint8_t>(i >> 16)};
    EVP_DigestUpdate(ctx, raw.data(), raw.size());
    EVP_DigestUpdate(ctx, counter, 3);
    // Every 16384 rounds a copy of the running state is finalized, so the main hash goes on
    // undisturbed. Its last byte becomes one IV byte: iv[0] at round 0 through iv[15] at round
    // 245760.
    if (i % (kRounds / 16) == 0) {
      EVP_MD_CTX_copy_ex(copy, ctx);
      EVP_DigestFinal_ex(copy, digest, nullptr);
      iv[i / (kRounds / 16)] = digest[19];
    }
  }
  EVP_DigestFinal_ex(ctx, digest, nullptr);
  // The key is the digest's first four words, each taken low byte first.
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b) key[w * 4 + b] = digest[w * 4 + 3 - b];
  EVP_MD_CTX_free(copy);
  EVP_MD_CTX_free(ctx);
}

// block is the salt followed by the big-endian index 1, so the first U is HMAC(password, salt ||
// 00 00 00 01). sum accumulates the XOR of every U.
void DeriveRar5Keys(const std::string& password, const uint8_t salt[16], unsigned log2Count,
                    Rar5Keys* keys) {
  uint8_t block[20];
  std::memcpy(block, salt, 16);
  block[16] = 0, block[17] = 0, block[18] = 0, block[19] = 1;
  uint8_t u[32], sum[32];
  KeyedSha256 mac(password);
  mac.Mac(block, sizeof block, u);
  std::memcpy(sum, u, 32);
  // The chain runs through three stages without restarting. With log2Count 15, key is the XOR of
  // the first 32768 U values, hashKey of the first 32784, and the check source of the first 32800.
  const uint32_t counts[3] = {(1u << log2Count) - 1, 16, 16};
  uint8_t* const results[3] = {keys->key, keys->hashKey, nullptr};
  uint8_t checkSource[32];
  for (int stage = 0; stage < 3; ++stage) {
    for (uint32_t i = 0; i < counts[stage]; ++i) {
      mac.Mac(u, 32, u);
      for (int k = 0; k < 32; ++k) sum[k] ^= u[k];
    }
    std::memcpy(results[stage] ? results[stage] : checkSource, sum, 32);
  }
  // The 32-byte check source is folded into 8 bytes, so check[0] = s[0]^s[8]^s[16]^s[24].
  std::memset(keys->check, 0, sizeof keys->check);
  for (int k = 0; k < 32; ++k) keys->check[k % 8] ^= checkSource[k];
}

// stored holds an 8-byte check value followed by 4 bytes. The result is true only when those 4
// bytes equal the first 4 bytes of SHA-256 of the 8.
bool Rar5CheckValueIsSound(const uint8_t stored[12]) {
  uint8_t digest[32];
  SHA256(stored, 8, digest);
  return std::memcmp(digest, stored + 8, 4) == 0;
}

// The CRC is HMAC'd as 4 little-endian bytes, and the 32-byte MAC is folded back into 32 bits:
// result byte 0 is digest[0]^digest[4]^...^digest[28].
uint32_t Rar5KeyedCrc(uint32_t crc, const uint8_t hashKey[32]) {
  const uint8_t raw[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                          static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
  uint8_t digest[32];
  unsigned len = 32;
  HMAC(EVP_sha256(), hashKey, 32, raw, 4, digest, &len);
  uint32_t folded = 0;
  for (int i = 0; i < 32; ++i) folded ^= static_cast<uint32_t>(digest[i]) << ((i & 3) * 8);
  return folded;
}

void Rar5KeyedBlake(uint8_t digest[32], const uint8_t hashKey[32]) {
  uint8_t out[32];
  unsigned len = 32;
  HMAC(EVP_sha256(), hashKey, 32, digest, 32, out, &len);
  std::memcpy(digest, out, 32);
}

// A 32-byte key selects AES-256-CBC and any other size AES-128-CBC. If setup fails, ctx_ stays
// null and every Decrypt returns false.
RarAesCbc::RarAesCbc(const uint8_t* key, size_t keySize, const uint8_t iv[16]) {
  ctx_ = EVP_CIPHER_CTX_new();
  const EVP_CIPHER* cipher = keySize == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
  if (ctx_ == nullptr || EVP_DecryptInit_ex(ctx_, cipher, nullptr, key, iv) != 1) {
    EVP_CIPHER_CTX_free(ctx_);
    ctx_ = nullptr;
    return;
  }
  // With padding off, OpenSSL neither holds back a final block nor checks padding, so each update
  // returns exactly as many bytes as it was given.
  EVP_CIPHER_CTX_set_padding(ctx_, 0);
}

RarAesCbc::~RarAesCbc() { EVP_CIPHER_CTX_free(ctx_); }

// Sizes must be multiples of 16. Chunks are capped at 2^30 bytes because EVP_DecryptUpdate takes
// an int length.
bool RarAesCbc::Decrypt(uint8_t* data, size_t size) {
  if (ctx_ == nullptr || size % 16 != 0) return false;
  while (size > 0) {
    const int chunk = static_cast<int>(size < (1u << 30) ? size : (1u << 30));
    int outLen = 0;
    if (EVP_DecryptUpdate(ctx_, data, &outLen, data, chunk) != 1 || outLen != chunk) return false;
    data += chunk;
    size -= static_cast<size_t>(chunk);
  }
  return true;
}
