/*
 * Computes a BLAKE2sp digest. Eight BLAKE2s leaf states take the input in turn, 64 bytes each. A
 * root state then hashes the eight 32-byte leaf digests. The public Update gathers 512-byte
 * strides, one slice per leaf, and keeps the last stride buffered so that Final can hand each leaf
 * its last block. The static State functions form a plain BLAKE2s: Init sets the parameter words,
 * Update compresses full blocks, and Final pads and compresses the flagged last block. Final must
 * follow all Update calls.
 */
#include "Blake2sp.h"

#include <cstring>

#include "LittleEndian.h"

namespace {

// Start words for h in Init and for v[8..15] in every Compress.
constexpr uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                             0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
// For each of the ten rounds, the order in which the sixteen message words are fed to g.
constexpr uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

uint32_t Rotr(uint32_t x, int n) { return x >> n | x << (32 - n); }

}  // namespace

void Blake2sp::Init(State* s, uint32_t nodeOffset, uint32_t nodeDepth, bool lastNode) {
  std::memset(s, 0, sizeof *s);
  for (int i = 0; i < 8; ++i) s->h[i] = kIv[i];
  s->h[0] ^= 32u | 0u << 8 | 8u << 16 | 2u << 24;  // digest 32, no key, fanout 8, depth 2
  // Leaves get offsets 0..7; the root gets 0 at depth 1, so every node starts from a different h.
  s->h[2] ^= nodeOffset;
  s->h[3] ^= nodeDepth << 16 | 32u << 24;          // inner length 32
  s->lastNode = lastNode;
}

// Mixes one 64-byte block, read as little-endian words, into h over ten rounds.
void Blake2sp::Compress(State* s, const uint8_t block[64]) {
  uint32_t m[16], v[16];
  for (int i = 0; i < 16; ++i) m[i] = GetLe32(block + 4 * i);
  for (int i = 0; i < 8; ++i) v[i] = s->h[i];
  for (int i = 0; i < 8; ++i) v[8 + i] = kIv[i];
  // Folding the byte counter and the final flags into v means the same block hashes differently at
  // another offset or as a last block.
  v[12] ^= s->t[0];
  v[13] ^= s->t[1];
  v[14] ^= s->f[0];
  v[15] ^= s->f[1];
  auto g = [&](int a, int b, int c, int d, uint32_t x, uint32_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = Rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = Rotr(v[b] ^ v[c], 12);
    v[a] = v[a] + v[b] + y;
    v[d] = Rotr(v[d] ^ v[a], 8);
    v[c] = v[c] + v[d];
    v[b] = Rotr(v[b] ^ v[c], 7);
  };
  for (int r = 0; r < 10; ++r) {
    const uint8_t* sg = kSigma[r];
    g(0, 4, 8, 12, m[sg[0]], m[sg[1]]);
    g(1, 5, 9, 13, m[sg[2]], m[sg[3]]);
    g(2, 6, 10, 14, m[sg[4]], m[sg[5]]);
    g(3, 7, 11, 15, m[sg[6]], m[sg[7]]);
    g(0, 5, 10, 15, m[sg[8]], m[sg[9]]);
    g(1, 6, 11, 12, m[sg[10]], m[sg[11]]);
    g(2, 7, 8, 13, m[sg[12]], m[sg[13]]);
    g(3, 4, 9, 14, m[sg[14]], m[sg[15]]);
  }
  for (int i = 0; i < 8; ++i) s->h[i] ^= v[i] ^ v[8 + i];
}

void Blake2sp::Update(State* s, const uint8_t* data, size_t size) {
  // The last block is held back: it is compressed by Final with its flag.
  while (size > 0) {
    if (s->buffered == 64) {
      // The counter includes this block before it is compressed. The 64-bit count is split across
      // t[0] and t[1], with a carry when t[0] wraps.
      s->t[0] += 64;
      if (s->t[0] < 64) s->t[1] += 1;
      Compress(s, s->buffer);
      s->buffered = 0;
    }
    const size_t n = size < 64 - s->buffered ? size : 64 - s->buffered;
    std::memcpy(s->buffer + s->buffered, data, n);
    s->buffered += n;
    data += n;
    size -= n;
  }
}

void Blake2sp::Final(State* s, uint8_t out[32]) {
  // Only the held bytes are counted. An empty input leaves t at 0 and compresses one zero block.
  s->t[0] += static_cast<uint32_t>(s->buffered);
  if (s->t[0] < s->buffered) s->t[1] += 1;
  s->f[0] = ~0u;
  // The second flag is set only for leaf 7 and the root, as the constructor passes them.
  if (s->lastNode) s->f[1] = ~0u;
  std::memset(s->buffer + s->buffered, 0, 64 - s->buffered);
  Compress(s, s->buffer);
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(s->h[i] >> (8 * b));
}

Blake2sp::Blake2sp() {
  for (uint32_t i = 0; i < 8; ++i) Init(&leaves_[i], i, 0, i == 7);
  Init(&root_, 0, 1, true);
}

void Blake2sp::Update(const uint8_t* data, size_t size) {
  // Bytes go to the leaves in turn, 64 at a time.
  while (size > 0) {
    const size_t n = size < 512 - buffered_ ? size : 512 - buffered_;
    std::memcpy(buffer_ + buffered_, data, n);
    buffered_ += n;
    data += n;
    size -= n;
    // The size > 0 test keeps a full stride buffered when the input ends exactly on it. For
    // example, 512 bytes in total leave buffered_ at 512, and Final gives each leaf its 64 bytes
    // as a flagged last block.
    if (buffered_ == 512 && size > 0) {
      for (int i = 0; i < 8; ++i) Update(&leaves_[i], buffer_ + 64 * i, 64);
      buffered_ = 0;
    }
  }
}

void Blake2sp::Final(uint8_t digest[32]) {
  for (size_t i = 0; i < 8; ++i) {
    // Leaf i takes up to 64 held bytes starting at 64*i. With buffered_ = 100, leaf 0 gets 64
    // bytes, leaf 1 gets 36, and leaves 2 to 7 get none before finishing.
    if (buffered_ > i * 64) {
      const size_t left = buffered_ - i * 64;
      Update(&leaves_[i], buffer_ + 64 * i, left > 64 ? 64 : left);
    }
    uint8_t leaf[32];
    Final(&leaves_[i], leaf);
    // The root takes the eight leaf digests in leaf order, 256 bytes in all, and compresses its
    // last block in Final.
    Update(&root_, leaf, 32);
  }
  Final(&root_, digest);
}
