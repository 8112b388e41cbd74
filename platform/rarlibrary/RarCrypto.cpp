/*
 * Turns a password into RAR 3 and RAR 5 keys and decrypts AES-CBC data with them, on OpenSSL. RAR
 * 3 keys come from 2^18 rounds of a SHA-1 variant over the UTF-16LE password and the salt, and the
 * last eight results are kept in a process-wide cache under a mutex. RAR 5 keys come from one
 * PBKDF2-HMAC-SHA256 chain that yields the key, the checksum key and the password check in turn.
 * RarAesCbc keeps one cipher context, so the CBC chain carries across Decrypt calls.
 */
#include "RarCrypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// UTF-8 to UTF-16LE bytes; a malformed byte stands for itself.
std::vector<uint8_t> Utf16Le(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = c;
    size_t extra = 0;
    if (c >= 0xF0 && c < 0xF8) { cp = c & 0x07; extra = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
    // A sequence cut short by the end of the text is not decoded; `extra == 0` keeps single bytes
    // good.
    bool good = i + extra < text.size() || extra == 0;
    for (size_t k = 1; good && k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) good = false;
      else cp = cp << 6 | (d & 0x3F);
    }
    // A malformed or truncated sequence falls back to its lead byte alone, so each step moves on
    // by at least one byte.
    if (!good) {
      cp = c;
      extra = 0;
    }
    i += 1 + extra;
    // Past the 16-bit range a surrogate pair is written: U+1F600 gives hi 0xD83D and lo 0xDE00,
    // stored 3D D8 00 DE.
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
  // Keys longer than the 64-byte block are hashed first and shorter ones are zero-padded. The
  // inner and outer pads are absorbed once here, so each Mac only copies these contexts.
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
  // All of `data` is read before `out` is written, so `out` may be the same buffer as `data`, as
  // DeriveRar5Keys uses it.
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

namespace {

// SHA-1 as RAR 2.9/3.x ran it for its keys: a 64-byte block hashed straight
// from the caller's buffer is left there overwritten with the last sixteen
// words of its message schedule, which changes the following rounds when the
// password is long. Archives depend on it, so it is kept.
class Rar3Sha1 {
 public:
  // Once the buffered bytes and `size` fill a block, the buffer is hashed without write-back; each
  // further whole block is hashed straight from `data` and overwritten there, and the tail is
  // buffered.
  void Update(uint8_t* data, size_t size) {
    size_t have = static_cast<size_t>(count_ & 63);
    count_ += size;
    size_t i = 0;
    if (have + size > 63) {
      i = 64 - have;
      std::memcpy(buffer_ + have, data, i);
      Transform(buffer_, nullptr);
      for (; i + 63 < size; i += 64) Transform(data + i, data + i);
      have = 0;
    }
    if (size > i) std::memcpy(buffer_ + have, data + i, size - i);
  }
  // Pads a copy, so hashing can go on afterwards: with 10 bytes pending, 46 padding bytes and the
  // 8-byte big-endian bit count fill the block; past 55 pending bytes the padding spills into a
  // second block.
  void Final(uint8_t digest[20]) const {
    Rar3Sha1 copy = *this;
    uint8_t pad[72] = {0x80};
    const uint64_t bits = count_ * 8;
    const size_t padLength = ((count_ & 63) < 56 ? 56 : 120) - (count_ & 63);
    uint8_t length[8];
    for (int k = 0; k < 8; ++k) length[k] = static_cast<uint8_t>(bits >> (56 - 8 * k));
    copy.UpdatePlain(pad, padLength);
    copy.UpdatePlain(length, 8);
    for (int w = 0; w < 5; ++w)
      for (int b = 0; b < 4; ++b) digest[w * 4 + b] = static_cast<uint8_t>(copy.state_[w] >> (24 - 8 * b));
  }

 private:
  void UpdatePlain(const uint8_t* data, size_t size) {
    for (size_t k = 0; k < size; ++k) {
      buffer_[count_ & 63] = data[k];
      ++count_;
      if ((count_ & 63) == 0) Transform(buffer_, nullptr);
    }
  }
  static uint32_t Rol(uint32_t x, int n) { return x << n | x >> (32 - n); }
  void Transform(const uint8_t* block, uint8_t* writeBack) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
      w[t] = uint32_t{block[4 * t]} << 24 | uint32_t{block[4 * t + 1]} << 16 |
             uint32_t{block[4 * t + 2]} << 8 | block[4 * t + 3];
    for (int t = 16; t < 80; ++t) w[t] = Rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int t = 0; t < 80; ++t) {
      uint32_t f, k;
      if (t < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
      else if (t < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
      else if (t < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
      else { f = b ^ c ^ d; k = 0xCA62C1D6; }
      const uint32_t temp = Rol(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = Rol(b, 30);
      b = a;
      a = temp;
    }
    state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d, state_[4] += e;
    // The write-back holds w[64..79], each word low byte first.
    if (writeBack != nullptr) {
      for (int t = 0; t < 16; ++t) {
        const uint32_t v = w[64 + t];
        writeBack[4 * t] = static_cast<uint8_t>(v);
        writeBack[4 * t + 1] = static_cast<uint8_t>(v >> 8);
        writeBack[4 * t + 2] = static_cast<uint8_t>(v >> 16);
        writeBack[4 * t + 3] = static_cast<uint8_t>(v >> 24);
      }
    }
  }

  uint32_t state_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  uint64_t count_ = 0;
  uint8_t buffer_[64] = {};
};

}  // namespace

namespace {

// The last keys derived: each costs 2^18 SHA-1 rounds, and one archive asks for
// the same password and salt again for every entry, listing and test. Kept in
// this process's memory only, like the password itself.
struct Rar3KeyCache {
  struct Slot {
    std::vector<uint8_t> raw;  // password (UTF-16LE) and salt
    uint8_t key[16];
    uint8_t iv[16];
  };
  std::mutex lock;
  std::array<Slot, 8> slots;
  size_t next = 0;
};

Rar3KeyCache& KeyCache() {
  static Rar3KeyCache cache;
  return cache;
}

}  // namespace

void DeriveRar3Key(const std::string& password, const uint8_t salt[8], uint8_t key[16], uint8_t iv[16]) {
  // The cache key is the hashed password bytes plus the salt, so the same password with another
  // salt is derived again.
  std::vector<uint8_t> raw = Utf16Le(password);
  if (salt != nullptr) raw.insert(raw.end(), salt, salt + 8);
  Rar3KeyCache& cache = KeyCache();
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    for (const Rar3KeyCache::Slot& slot : cache.slots)
      if (!slot.raw.empty() && slot.raw == raw) {
        std::memcpy(key, slot.key, 16);
        std::memcpy(iv, slot.iv, 16);
        return;
      }
  }
  // 2^18 rounds, each hashing the password-and-salt bytes and then a 3-byte little-endian round
  // counter.
  constexpr uint32_t kRounds = 0x40000;
  Rar3Sha1 sha;
  uint8_t digest[20];
  for (uint32_t i = 0; i < kRounds; ++i) {
    uint8_t counter[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                          static_cast<uint8_t>(i >> 16)};
    sha.Update(raw.data(), raw.size());
    sha.Update(counter, 3);
    // At i = 0, 16384, 32768 and so on, an interim digest gives its last byte to the IV, which
    // fills all 16 IV bytes.
    if (i % (kRounds / 16) == 0) {
      sha.Final(digest);
      iv[i / (kRounds / 16)] = digest[19];
    }
  }
  sha.Final(digest);
  // The key is the digest's first four words, each taken low byte first.
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b) key[w * 4 + b] = digest[w * 4 + 3 - b];
  // The derivation above runs without the lock; slots are overwritten round-robin, the oldest of
  // the eight first.
  std::lock_guard<std::mutex> hold(cache.lock);
  Rar3KeyCache::Slot& slot = cache.slots[cache.next];
  cache.next = (cache.next + 1) % cache.slots.size();
  slot.raw = std::move(raw);
  std::memcpy(slot.key, key, 16);
  std::memcpy(slot.iv, iv, 16);
}

void DeriveRar5Keys(const std::string& password, const uint8_t salt[16], unsigned log2Count,
                    Rar5Keys* keys) {
  uint8_t block[20];
  std::memcpy(block, salt, 16);
  // The salt followed by the big-endian block index 1 forms the first PBKDF2 block.
  block[16] = 0, block[17] = 0, block[18] = 0, block[19] = 1;
  uint8_t u[32], sum[32];
  KeyedSha256 mac(password);
  mac.Mac(block, sizeof block, u);
  std::memcpy(sum, u, 32);
  // One chain of HMACs is XORed into `sum`: the key is taken after 2^log2Count iterations, the
  // hash key after 16 more and the check source after 16 beyond that, so 32768, 32784 and 32800
  // when log2Count is 15.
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
  // The 32-byte check source is folded to 8 bytes by XORing byte k into byte k % 8.
  std::memset(keys->check, 0, sizeof keys->check);
  for (int k = 0; k < 32; ++k) keys->check[k % 8] ^= checkSource[k];
}

bool Rar5CheckValueIsSound(const uint8_t stored[12]) {
  uint8_t digest[32];
  // The value is sound when the first 4 bytes of SHA-256 over the 8 check bytes equal stored bytes
  // 8 to 11.
  SHA256(stored, 8, digest);
  return std::memcmp(digest, stored + 8, 4) == 0;
}

uint32_t Rar5KeyedCrc(uint32_t crc, const uint8_t hashKey[32]) {
  const uint8_t raw[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                          static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
  uint8_t digest[32];
  unsigned len = 32;
  HMAC(EVP_sha256(), hashKey, 32, raw, 4, digest, &len);
  uint32_t folded = 0;
  // The 32-byte MAC of the CRC's little-endian bytes is folded to 32 bits: byte i is XORed into
  // byte i % 4 of the result.
  for (int i = 0; i < 32; ++i) folded ^= static_cast<uint32_t>(digest[i]) << ((i & 3) * 8);
  return folded;
}

void Rar5KeyedBlake(uint8_t digest[32], const uint8_t hashKey[32]) {
  uint8_t out[32];
  unsigned len = 32;
  HMAC(EVP_sha256(), hashKey, 32, digest, 32, out, &len);
  std::memcpy(digest, out, 32);
}

RarAesCbc::RarAesCbc(const uint8_t* key, size_t keySize, const uint8_t iv[16]) {
  ctx_ = EVP_CIPHER_CTX_new();
  const EVP_CIPHER* cipher = keySize == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
  // On failure ctx_ is left null, which ok() reports and Decrypt refuses.
  if (ctx_ == nullptr || EVP_DecryptInit_ex(ctx_, cipher, nullptr, key, iv) != 1) {
    EVP_CIPHER_CTX_free(ctx_);
    ctx_ = nullptr;
    return;
  }
  // With padding off, each call returns exactly as many bytes as it is given, and the chain state
  // carries into the next call.
  EVP_CIPHER_CTX_set_padding(ctx_, 0);
}

RarAesCbc::~RarAesCbc() { EVP_CIPHER_CTX_free(ctx_); }

bool RarAesCbc::Decrypt(uint8_t* data, size_t size) {
  if (ctx_ == nullptr || size % 16 != 0) return false;
  while (size > 0) {
    // The data is fed in pieces of at most 2^30 bytes, because EVP takes an int length.
    const int chunk = static_cast<int>(size < (1u << 30) ? size : (1u << 30));
    int outLen = 0;
    if (EVP_DecryptUpdate(ctx_, data, &outLen, data, chunk) != 1 || outLen != chunk) return false;
    data += chunk;
    size -= static_cast<size_t>(chunk);
  }
  return true;
}
