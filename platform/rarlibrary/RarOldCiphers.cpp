/*
 * Implements the two old password ciphers declared in RarOldCiphers.h, both built on one
 * compile-time CRC-32 table. Rar15Cipher keeps four 16-bit key words seeded from the password's
 * CRC register, and Crypt advances them once per byte, XORing the high byte of key_[0] into the
 * data. Rar20Cipher shuffles a byte substitution table with the password and then runs 32 Feistel
 * rounds over four little-endian words. Its constructor encrypts the password's own blocks to
 * settle the keys. Every later block call moves the keys by that block's ciphertext, so blocks
 * have to be processed in stream order.
 */
#include "RarOldCiphers.h"

#include <array>
#include <cstring>
#include <utility>

#include "LittleEndian.h"

namespace {

// Both ciphers draw on the CRC-32 table (reflected polynomial 0xEDB88320).
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  // Each entry is the register after shifting its byte out bit by bit, reducing by the polynomial
  // whenever a 1 leaves the low end. Entry 0 stays 0.
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrc = MakeCrcTable();

// The password as the old formats take it: its bytes, at most 127 of them.
constexpr size_t kMaxPassword = 127;

// RAR 2.0's starting substitution table, which the password then shuffles.
constexpr uint8_t kSubstitution[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,
    232, 1,   177, 233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137,
    255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,  217, 230, 86,  6,
    71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235,
    107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,
    158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174, 251,
    97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,
    164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,
    207, 120, 189, 210, 8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,
    122, 38,  155, 170, 69,  172, 252, 238, 39,  134, 59,  128, 236, 27,  240, 80,
    131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,
    118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108,
    161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225,
    0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,
    116, 184, 160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84,
};

// Only called with 11 and 17 here, so both shift counts stay within 1..31.
uint32_t RotateLeft(uint32_t x, unsigned n) { return x << n | x >> (32 - n); }
// Rotates right by one bit: 0x0001 becomes 0x8000.
uint16_t RotateRight16(uint16_t x) { return static_cast<uint16_t>(x >> 1 | x << 15); }

}  // namespace

Rar15Cipher::Rar15Cipher(const std::string& password) {
  // Only the first 127 bytes count, so longer passwords that share those bytes give the same key.
  const size_t size = password.size() < kMaxPassword ? password.size() : kMaxPassword;
  // The CRC register after the password, without the final inversion.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i)
    crc = kCrc[(crc ^ static_cast<uint8_t>(password[i])) & 0xFF] ^ (crc >> 8);
  // The register's low half becomes key_[0] and its high half key_[1].
  key_[0] = static_cast<uint16_t>(crc);
  key_[1] = static_cast<uint16_t>(crc >> 16);
  key_[2] = key_[3] = 0;
  // A second pass folds each byte with its table entry: key_[2] XORs in the entry's low half, and
  // key_[3] sums the byte and the entry's high half modulo 65536.
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = static_cast<uint8_t>(password[i]);
    key_[2] ^= static_cast<uint16_t>(c ^ kCrc[c]);
    key_[3] = static_cast<uint16_t>(key_[3] + c + (kCrc[c] >> 16));
  }
}

// The key words carry over between calls, so one buffer split across several calls gives the same
// bytes as a single call, provided the pieces come in order.
void Rar15Cipher::Crypt(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    key_[0] = static_cast<uint16_t>(key_[0] + 0x1234);
    // Masking with 0x1FE and shifting takes bits 1..8 of key_[0], an index from 0 to 255.
    const uint32_t t = kCrc[(key_[0] & 0x1FE) >> 1];
    key_[1] ^= static_cast<uint16_t>(t);
    key_[2] = static_cast<uint16_t>(key_[2] - (t >> 16));
    key_[0] ^= key_[2];
    key_[3] = RotateRight16(static_cast<uint16_t>(RotateRight16(key_[3]) ^ key_[1]));
    key_[0] ^= key_[3];
    data[i] ^= static_cast<uint8_t>(key_[0] >> 8);
  }
}

Rar20Cipher::Rar20Cipher(const std::string& password) {
  key_[0] = 0xD3A3B879u;
  key_[1] = 0x3F6D12F7u;
  key_[2] = 0x7515A235u;
  key_[3] = 0xA4E7F123u;
  std::memcpy(table_, kSubstitution, sizeof table_);
  // Zero-padded to whole blocks: the schedule reads one byte past an odd length.
  uint8_t bytes[kMaxPassword + 1] = {};
  const size_t size = password.size() < kMaxPassword ? password.size() : kMaxPassword;
  std::memcpy(bytes, password.data(), size);
  // 256 passes, each taking the password two bytes at a time. Two CRC-derived indexes mark a run
  // that is walked from `from` up to `until`, wrapping at 256, and each entry in it is swapped
  // with the one offset by the pair's position plus the step. When from equals until, nothing
  // moves.
  for (unsigned j = 0; j < 256; ++j) {
    for (size_t i = 0; i < size; i += 2) {
      unsigned from = kCrc[(bytes[i] - j) & 0xFF] & 0xFF;
      const unsigned until = kCrc[(bytes[i + 1] + j) & 0xFF] & 0xFF;
      for (unsigned step = 1; from != until; from = (from + 1) & 0xFF, ++step)
        std::swap(table_[from], table_[(from + i + step) & 0xFF]);
    }
  }
  // Encrypting the password itself moves the keys to their starting point.
  for (size_t i = 0; i < size; i += 16) EncryptBlock(bytes + i);
  // The local copy of the password is zeroed before the constructor returns.
  std::memset(bytes, 0, sizeof bytes);
}

// Each of the four bytes passes through table_ on its own and keeps its position.
uint32_t Rar20Cipher::Substitute(uint32_t w) const {
  return table_[w & 0xFF] | table_[(w >> 8) & 0xFF] << 8 | table_[(w >> 16) & 0xFF] << 16 |
         static_cast<uint32_t>(table_[w >> 24]) << 24;
}

// Feistel network over the pairs (a,b) and (c,d), whitened with key_ at both ends. Decryption runs
// the round keys in reverse order (31 - round), and the final swap of halves lets the same routine
// undo encryption, as long as key_ matches the encrypting side.
void Rar20Cipher::Rounds(uint32_t w[4], bool encrypt) const {
  uint32_t a = w[0] ^ key_[0], b = w[1] ^ key_[1], c = w[2] ^ key_[2], d = w[3] ^ key_[3];
  for (unsigned round = 0; round < 32; ++round) {
    const uint32_t key = key_[(encrypt ? round : 31 - round) & 3];
    const uint32_t nextC = a ^ Substitute((c + RotateLeft(d, 11)) ^ key);
    const uint32_t nextD = b ^ Substitute((d ^ RotateLeft(c, 17)) + key);
    a = c;
    b = d;
    c = nextC;
    d = nextD;
  }
  w[0] = c ^ key_[0];
  w[1] = d ^ key_[1];
  w[2] = a ^ key_[2];
  w[3] = b ^ key_[3];
}

// The keys take in the ciphertext block, on either side.
void Rar20Cipher::MoveKeys(const uint8_t block[16]) {
  // Key word j XORs in the CRC entries of bytes j, 4+j, 8+j and 12+j.
  for (int i = 0; i < 16; i += 4)
    for (int j = 0; j < 4; ++j) key_[j] ^= kCrc[block[i + j]];
}

void Rar20Cipher::EncryptBlock(uint8_t block[16]) {
  uint32_t w[4] = {GetLe32(block), GetLe32(block + 4), GetLe32(block + 8), GetLe32(block + 12)};
  Rounds(w, true);
  for (int i = 0; i < 4; ++i) PutLe(block + 4 * i, w[i], 4);
  // Called after the ciphertext has been written back, so the keys take in the output.
  MoveKeys(block);
}

void Rar20Cipher::DecryptBlock(uint8_t block[16]) {
  // The ciphertext is saved before decrypting in place, because the keys must move by the
  // ciphertext and not by the plaintext.
  uint8_t cipher[16];
  std::memcpy(cipher, block, 16);
  uint32_t w[4] = {GetLe32(block), GetLe32(block + 4), GetLe32(block + 8), GetLe32(block + 12)};
  Rounds(w, false);
  for (int i = 0; i < 4; ++i) PutLe(block + 4 * i, w[i], 4);
  MoveKeys(cipher);
}

void Rar20Cipher::Decrypt(uint8_t* data, size_t size) {
  // Only whole blocks are decrypted. For size 40, bytes 0..31 are decrypted and the last 8 are
  // left as they are.
  for (size_t at = 0; at + 16 <= size; at += 16) DecryptBlock(data + at);
}
