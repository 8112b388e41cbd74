// Deflate64 compression. Matches are found through hash chains over a 64 KiB
// window with lazy evaluation (a match is taken only when the next position
// does not start a longer one); each block is sent with its own Huffman codes,
// the fixed codes or stored, whichever is smallest.
#include "Deflate64Encoder.h"
#include "CommonLength.h"
#include "DeflateTables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

namespace {

constexpr int kEncoderWindow = 1 << 16;        // largest distance
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 3 + 0xFFFF;   // code 285 carries 16 extra bits
constexpr int kHashBits = 16;
constexpr int kPrevBits = 17;           // chains stay valid across a whole window
constexpr int kPrevMask = (1 << kPrevBits) - 1;
constexpr int kBufferSize = 4 << 20;    // largest buffer: window + pending input + lookahead
constexpr int kFirstBuffer = 1 << 16;
constexpr int kLookahead = kMaxMatch + kMinMatch + 1;
constexpr size_t kBlockSymbols = 1 << 15;
constexpr int kBlockBytes = 1 << 20;    // a block's raw bytes stay in the buffer for storing
constexpr int kTooFar = 4096;           // a 3-byte match farther away costs more than it saves
constexpr int kLitLenCodes = 286;
constexpr int kDistCodes = 32;
constexpr int kEncoderEndOfBlock = 256;

// Deflate64's tables: its own last length code and all 32 distance codes.
constexpr const auto& kEncoderLengthBase = deflate_tables::kLength64Base;
constexpr const auto& kEncoderLengthExtra = deflate_tables::kLength64Extra;
constexpr const auto& kEncoderDistBase = deflate_tables::kDistanceBase;
constexpr const auto& kEncoderDistExtra = deflate_tables::kDistanceExtra;
using deflate_tables::kCodeLengthOrder;

struct Tables {
  std::array<uint8_t, 256> lengthCode{};  // length - 3 (up to 258) -> code index 0..27
  std::array<uint8_t, 256> nearDist{};    // distance - 1 below 256 -> code
  std::array<uint8_t, 512> farDist{};     // (distance - 1) >> 7 from 256 on -> code
  Tables() {
    for (int c = 0; c < 28; ++c)
      for (int len = kEncoderLengthBase[c]; len < kEncoderLengthBase[c] + (1 << kEncoderLengthExtra[c]) && len <= 258; ++len)
        lengthCode[len - 3] = static_cast<uint8_t>(c);
    for (int c = 0; c < kDistCodes; ++c)
      for (uint32_t d = kEncoderDistBase[c]; d < kEncoderDistBase[c] + (1u << kEncoderDistExtra[c]); ++d) {
        if (d - 1 < 256) nearDist[d - 1] = static_cast<uint8_t>(c);
        else farDist[(d - 1) >> 7] = static_cast<uint8_t>(c);
      }
  }
  int LengthCode(int length) const { return length <= 258 ? lengthCode[length - 3] : 28; }
  int DistCode(uint32_t distance) const {
    return distance - 1 < 256 ? nearDist[distance - 1] : farDist[(distance - 1) >> 7];
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// Huffman code lengths no longer than maxBits. A code always has two symbols
// at least (unused ones are added) so every decoder sees a complete code.
void BuildLengths(const uint32_t* freq, int n, int maxBits, uint8_t* lengths) {
  std::fill(lengths, lengths + n, 0);
  std::vector<int> used;
  for (int i = 0; i < n; ++i)
    if (freq[i] != 0) used.push_back(i);
  if (used.size() < 2) {
    const int first = used.empty() ? 0 : used[0];
    lengths[first] = 1;
    lengths[first == 0 ? 1 : 0] = 1;
    return;
  }
  // Tree over the used symbols: nodes [0, m) are leaves, then inner nodes.
  const int m = static_cast<int>(used.size());
  std::vector<int> parent(2 * m - 1, -1);
  using Item = std::pair<uint64_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  for (int i = 0; i < m; ++i) queue.emplace(freq[used[i]], i);
  for (int next = m; queue.size() > 1; ++next) {
    const Item a = queue.top();
    queue.pop();
    const Item b = queue.top();
    queue.pop();
    parent[a.second] = parent[b.second] = next;
    queue.emplace(a.first + b.first, next);
  }
  std::vector<int> depth(2 * m - 1, 0);
  for (int node = 2 * m - 3; node >= 0; --node) depth[node] = depth[parent[node]] + 1;
  std::array<int, 64> count{};
  for (int i = 0; i < m; ++i) ++count[std::min(depth[i], 63)];
  // Fold deeper leaves into maxBits, then restore the Kraft sum: each step moves
  // a leaf from maxBits up under a shallower leaf, which splits in two.
  for (int len = maxBits + 1; len < 64; ++len) count[maxBits] += count[len], count[len] = 0;
  uint64_t kraft = 0;
  for (int len = 1; len <= maxBits; ++len) kraft += static_cast<uint64_t>(count[len]) << (maxBits - len);
  while (kraft > (uint64_t{1} << maxBits)) {
    --count[maxBits];
    for (int len = maxBits - 1; len > 0; --len) {
      if (count[len] == 0) continue;
      --count[len];
      count[len + 1] += 2;
      break;
    }
    --kraft;
  }
  // The most frequent symbols take the shortest codes.
  std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] > freq[b]; });
  size_t k = 0;
  for (int len = 1; len <= maxBits; ++len)
    for (int c = 0; c < count[len]; ++c) lengths[used[k++]] = static_cast<uint8_t>(len);
}

// Canonical codes, bit-reversed because deflate sends them first bit first.
void BuildCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  std::array<uint16_t, 16> count{}, next{};
  for (int i = 0; i < n; ++i) ++count[lengths[i]];
  count[0] = 0;
  uint16_t code = 0;
  for (int len = 1; len < 16; ++len) {
    code = static_cast<uint16_t>((code + count[len - 1]) << 1);
    next[len] = code;
  }
  for (int i = 0; i < n; ++i) {
    const int len = lengths[i];
    if (len == 0) continue;
    uint16_t c = next[len]++, reversed = 0;
    for (int b = 0; b < len; ++b) reversed = static_cast<uint16_t>((reversed << 1) | ((c >> b) & 1));
    codes[i] = reversed;
  }
}

struct LevelParams {
  int good, lazy, nice, chain;
};
constexpr LevelParams kLevels[10] = {
    {4, 4, 8, 4},     {4, 4, 8, 4},      {4, 5, 16, 8},     {4, 6, 32, 32},
    {4, 4, 16, 16},   {8, 16, 32, 32},   {8, 16, 128, 128}, {8, 32, 128, 256},
    {32, 128, 258, 1024}, {32, 258, 258, 4096}};

struct Code {
  uint8_t lengths[kLitLenCodes + 2] = {};
  uint16_t codes[kLitLenCodes + 2] = {};
};

}  // namespace

struct Deflate64Encoder::State {
  explicit State(int level) {
    head.assign(size_t{1} << kHashBits, 0);
    prev.assign(size_t{1} << kPrevBits, 0);
    Reset(level);
  }

  // A new stream. The tables are not cleared: positions count on from the last
  // stream, more than a window further, so old entries are out of reach (and
  // any entry is checked against the buffer before it is used).
  void Reset(int level) {
    params = kLevels[std::clamp(level, 1, 9)];
    base += static_cast<uint32_t>(end) + kEncoderWindow + 1;
    end = cur = blockStart = blockBytes = 0;
    litLens.clear();
    dists.clear();
    matchAvailable = false;
    matchLength = kMinMatch - 1;
    matchDistance = 0;
    finished = false;
    bits = 0;
    bitCount = 0;
  }

  LevelParams params{};
  std::vector<uint8_t> buffer;
  // Stream position of buffer[0]. Positions count modulo 2^32; the tables start
  // at 0, out of reach of the first position.
  uint32_t base = 2 * kEncoderWindow;
  int end = 0;         // bytes held
  int cur = 0;         // next position to look at
  int blockStart = 0;  // first byte of the open block
  int blockBytes = 0;  // bytes the open block's symbols cover
  std::vector<uint32_t> head, prev;  // stream positions
  // The open block: a literal as (byte, 0), a match as (length, distance).
  std::vector<uint32_t> litLens, dists;
  bool matchAvailable = false;
  int matchLength = kMinMatch - 1;
  uint32_t matchDistance = 0;
  bool finished = false;

  std::vector<uint8_t>* out = nullptr;
  uint64_t bits = 0;
  int bitCount = 0;

  // --- bit output ---
  void Put(uint32_t value, int n) {
    bits |= static_cast<uint64_t>(value) << bitCount;
    bitCount += n;
    if (bitCount >= 32) {
      const size_t at = out->size();
      out->resize(at + 4);
      for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(bits >> (8 * i));
      bits >>= 32;
      bitCount -= 32;
    }
  }
  void AlignToByte() {
    while (bitCount > 0) {
      out->push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      bitCount = std::max(bitCount - 8, 0);
    }
    bits = 0;
  }

  // --- matching ---
  uint32_t HashAt(int p) const {
    const uint32_t v = buffer[p] | (buffer[p + 1] << 8) | (buffer[p + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  // Enters position p and returns the previous stream position with the same hash.
  uint32_t Insert(int p) {
    const uint32_t h = HashAt(p);
    const uint32_t before = head[h];
    const uint32_t at = base + static_cast<uint32_t>(p);
    prev[at & kPrevMask] = before;
    head[h] = at;
    return before;
  }
  // The buffer index of a stream position within a window before `cur`, or -1.
  int IndexInReach(uint32_t candidate) const {
    const uint32_t distance = base + static_cast<uint32_t>(cur) - candidate;
    return distance - 1 < kEncoderWindow && distance <= static_cast<uint32_t>(cur)
               ? cur - static_cast<int>(distance) : -1;
  }
  int LongestMatch(uint32_t candidate, int bestSoFar, uint32_t* distance) const {
    int chain = bestSoFar >= params.good ? params.chain >> 2 : params.chain;
    const int limit = std::min(kMaxMatch, end - cur);
    const int nice = std::min(params.nice, limit);
    int best = bestSoFar;
    for (int at; (at = IndexInReach(candidate)) >= 0 && chain-- > 0;) {
      if (best < limit && buffer[at + best] == buffer[cur + best] && buffer[at] == buffer[cur] &&
          buffer[at + 1] == buffer[cur + 1]) {
        const int len = CommonLength(&buffer[at], &buffer[cur], limit);
        if (len > best) {
          best = len;
          *distance = static_cast<uint32_t>(cur - at);
          if (len >= nice) break;
        }
      }
      candidate = prev[candidate & kPrevMask];
    }
    return best;
  }

  void Literal(uint8_t byte) {
    litLens.push_back(byte);
    dists.push_back(0);
    ++blockBytes;
  }
  void Match(int length, uint32_t distance) {
    litLens.push_back(static_cast<uint32_t>(length));
    dists.push_back(distance);
    blockBytes += length;
  }
  bool BlockFull() const { return litLens.size() >= kBlockSymbols || blockBytes >= kBlockBytes; }

  // Runs the lazy parse while the lookahead allows (all of it when finishing).
  void Parse(bool finishing) {
    for (;;) {
      const int lookahead = end - cur;
      if (lookahead <= 0 || (!finishing && lookahead < kLookahead)) return;
      if (BlockFull()) FlushBlock(false);
      uint32_t candidate = base + static_cast<uint32_t>(cur);  // itself: out of reach
      if (lookahead >= kMinMatch) candidate = Insert(cur);
      const int prevLength = matchLength;
      const uint32_t prevDistance = matchDistance;
      matchLength = kMinMatch - 1;
      if (prevLength < params.lazy && IndexInReach(candidate) >= 0) {
        // Only a match longer than the previous one can change the choice.
        matchDistance = prevDistance;
        matchLength = LongestMatch(candidate, std::max(prevLength, kMinMatch - 1), &matchDistance);
        if (matchLength == kMinMatch && matchDistance > kTooFar) matchLength = kMinMatch - 1;
      }
      if (prevLength >= kMinMatch && matchLength <= prevLength) {
        // The match found at the previous position wins; enter what it covers.
        Match(prevLength, prevDistance);
        const int stop = cur - 1 + prevLength;
        for (++cur; cur < stop; ++cur)
          if (end - cur >= kMinMatch) Insert(cur);
        matchAvailable = false;
        matchLength = kMinMatch - 1;
      } else if (matchAvailable) {
        Literal(buffer[cur - 1]);
        ++cur;
      } else {
        matchAvailable = true;
        ++cur;
      }
    }
  }

  // --- blocks ---
  void FlushBlock(bool last) {
    const Tables& t = TheTables();
    uint32_t litFreq[kLitLenCodes] = {}, distFreq[kDistCodes] = {};
    uint64_t extraBits = 0;
    for (size_t i = 0; i < litLens.size(); ++i) {
      if (dists[i] == 0) {
        ++litFreq[litLens[i]];
        continue;
      }
      const int lc = t.LengthCode(static_cast<int>(litLens[i]));
      const int dc = t.DistCode(dists[i]);
      ++litFreq[257 + lc];
      ++distFreq[dc];
      extraBits += kEncoderLengthExtra[lc] + kEncoderDistExtra[dc];
    }
    litFreq[kEncoderEndOfBlock] = 1;

    Code lit, dist;
    BuildLengths(litFreq, kLitLenCodes, 15, lit.lengths);
    BuildLengths(distFreq, kDistCodes, 15, dist.lengths);
    int numLit = kLitLenCodes, numDist = kDistCodes;
    while (numLit > 257 && lit.lengths[numLit - 1] == 0) --numLit;
    while (numDist > 1 && dist.lengths[numDist - 1] == 0) --numDist;

    // Code-length sequence of both codes, run-length coded.
    std::vector<std::pair<uint8_t, uint8_t>> rle;  // symbol, extra value
    auto runLengths = [&](const uint8_t* lengths, int n) {
      for (int i = 0; i < n;) {
        const uint8_t v = lengths[i];
        int run = 1;
        while (i + run < n && lengths[i + run] == v) ++run;
        i += run;
        if (v == 0) {
          while (run >= 11) {
            const int r = std::min(run, 138);
            rle.emplace_back(18, r - 11);
            run -= r;
          }
          if (run >= 3) {
            rle.emplace_back(17, run - 3);
            run = 0;
          }
        } else {
          rle.emplace_back(v, 0);
          --run;
          while (run >= 3) {
            const int r = std::min(run, 6);
            rle.emplace_back(16, r - 3);
            run -= r;
          }
        }
        while (run-- > 0) rle.emplace_back(v, 0);
      }
    };
    runLengths(lit.lengths, numLit);
    runLengths(dist.lengths, numDist);
    uint32_t clFreq[19] = {};
    for (const auto& [sym, extra] : rle) ++clFreq[sym];
    uint8_t clLengths[19];
    uint16_t clCodes[19] = {};
    BuildLengths(clFreq, 19, 7, clLengths);
    int numCl = 19;
    while (numCl > 4 && clLengths[kCodeLengthOrder[numCl - 1]] == 0) --numCl;

    uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(numCl) + extraBits;
    for (const auto& [sym, extra] : rle)
      dynamicBits += clLengths[sym] + (sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0);
    Code fixed;
    for (int i = 0; i < kLitLenCodes + 2; ++i) fixed.lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    uint8_t fixedDist[kDistCodes];
    std::fill(fixedDist, fixedDist + kDistCodes, 5);
    uint64_t fixedBits = 3 + extraBits;
    for (int i = 0; i < kLitLenCodes; ++i) {
      dynamicBits += static_cast<uint64_t>(litFreq[i]) * lit.lengths[i];
      fixedBits += static_cast<uint64_t>(litFreq[i]) * fixed.lengths[i];
    }
    for (int i = 0; i < kDistCodes; ++i) {
      dynamicBits += static_cast<uint64_t>(distFreq[i]) * dist.lengths[i];
      fixedBits += static_cast<uint64_t>(distFreq[i]) * 5;
    }
    const uint64_t storedBlocks = std::max<uint64_t>(1, (static_cast<uint64_t>(blockBytes) + 0xFFFE) / 0xFFFF);
    const uint64_t storedBits = storedBlocks * (3 + 7 + 32) + static_cast<uint64_t>(blockBytes) * 8;

    if (storedBits <= dynamicBits && storedBits <= fixedBits) {
      WriteStored(last);
    } else if (fixedBits <= dynamicBits) {
      BuildCodes(fixed.lengths, kLitLenCodes + 2, fixed.codes);
      uint16_t distCodes[kDistCodes];
      BuildCodes(fixedDist, kDistCodes, distCodes);
      Put(last ? 1 : 0, 1);
      Put(1, 2);
      WriteSymbols(fixed.lengths, fixed.codes, fixedDist, distCodes);
    } else {
      BuildCodes(lit.lengths, kLitLenCodes, lit.codes);
      BuildCodes(dist.lengths, kDistCodes, dist.codes);
      BuildCodes(clLengths, 19, clCodes);
      Put(last ? 1 : 0, 1);
      Put(2, 2);
      Put(static_cast<uint32_t>(numLit - 257), 5);
      Put(static_cast<uint32_t>(numDist - 1), 5);
      Put(static_cast<uint32_t>(numCl - 4), 4);
      for (int i = 0; i < numCl; ++i) Put(clLengths[kCodeLengthOrder[i]], 3);
      for (const auto& [sym, extra] : rle) {
        Put(clCodes[sym], clLengths[sym]);
        if (sym >= 16) Put(extra, sym == 16 ? 2 : sym == 17 ? 3 : 7);
      }
      WriteSymbols(lit.lengths, lit.codes, dist.lengths, dist.codes);
    }
    blockStart += blockBytes;
    blockBytes = 0;
    litLens.clear();
    dists.clear();
  }

  void WriteSymbols(const uint8_t* litLengths, const uint16_t* litCodes, const uint8_t* distLengths,
                    const uint16_t* distCodes) {
    const Tables& t = TheTables();
    for (size_t i = 0; i < litLens.size(); ++i) {
      const uint32_t v = litLens[i];
      if (dists[i] == 0) {
        Put(litCodes[v], litLengths[v]);
        continue;
      }
      const int lc = t.LengthCode(static_cast<int>(v));
      Put(litCodes[257 + lc], litLengths[257 + lc]);
      if (kEncoderLengthExtra[lc] != 0) Put(v - kEncoderLengthBase[lc], kEncoderLengthExtra[lc]);
      const int dc = t.DistCode(dists[i]);
      Put(distCodes[dc], distLengths[dc]);
      if (kEncoderDistExtra[dc] != 0) Put(dists[i] - kEncoderDistBase[dc], kEncoderDistExtra[dc]);
    }
    Put(litCodes[kEncoderEndOfBlock], litLengths[kEncoderEndOfBlock]);
  }

  void WriteStored(bool last) {
    int left = blockBytes;
    const uint8_t* p = buffer.data() + blockStart;
    do {
      const int n = std::min(left, 0xFFFF);
      left -= n;
      Put(last && left == 0 ? 1 : 0, 1);
      Put(0, 2);
      AlignToByte();
      out->push_back(static_cast<uint8_t>(n));
      out->push_back(static_cast<uint8_t>(n >> 8));
      out->push_back(static_cast<uint8_t>(~n));
      out->push_back(static_cast<uint8_t>(~n >> 8));
      out->insert(out->end(), p, p + n);
      p += n;
    } while (left > 0);
  }

  // Makes room for more input: grows the buffer, or drops what lies a whole
  // window behind the oldest byte still needed.
  void MakeRoom() {
    if (buffer.size() < static_cast<size_t>(kBufferSize)) {
      buffer.resize(std::min<size_t>(kBufferSize, std::max<size_t>(kFirstBuffer, buffer.size() * 2)));
      return;
    }
    // A block's raw bytes must stay until it is written, so close it first.
    if (blockStart + 2 * kEncoderWindow > cur) FlushBlock(false);
    const int needed = std::min(blockStart, cur - (matchAvailable ? 1 : 0));
    const int shift = needed - kEncoderWindow - 1;
    if (shift <= 0) return;
    std::memmove(buffer.data(), buffer.data() + shift, static_cast<size_t>(end - shift));
    base += static_cast<uint32_t>(shift);
    end -= shift;
    cur -= shift;
    blockStart -= shift;
  }
};

Deflate64Encoder::Deflate64Encoder(int level) : state_(std::make_unique<State>(level)) {}
Deflate64Encoder::~Deflate64Encoder() = default;

void Deflate64Encoder::Reset(int level) { state_->Reset(level); }

void Deflate64Encoder::Compress(std::span<const uint8_t> input, bool finish,
                                std::vector<uint8_t>* out) {
  State& s = *state_;
  if (s.finished) return;
  s.out = out;
  size_t taken = 0;
  while (taken < input.size()) {
    if (s.end == static_cast<int>(s.buffer.size())) s.MakeRoom();
    const size_t n = std::min(input.size() - taken, s.buffer.size() - static_cast<size_t>(s.end));
    std::memcpy(s.buffer.data() + s.end, input.data() + taken, n);
    s.end += static_cast<int>(n);
    taken += n;
    s.Parse(false);
  }
  if (finish) {
    s.Parse(true);
    if (s.matchAvailable) s.Literal(s.buffer[s.cur - 1]);
    s.matchAvailable = false;
    s.FlushBlock(true);
    s.AlignToByte();
    s.finished = true;
  }
  s.out = nullptr;
}
