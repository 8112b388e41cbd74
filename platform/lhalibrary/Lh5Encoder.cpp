#include "Lh5Encoder.h"

#include "CommonLength.h"

#include <algorithm>
#include <array>
#include <memory>
#include <queue>

namespace {

constexpr int kDictionaryBits = 13;
constexpr int64_t kMaxDistance = (1 << kDictionaryBits) - 1;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kCharCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510 (NC)
constexpr int kPositionCodes = kDictionaryBits + 1;           // 14 (NP)
constexpr int kLengthCodes = 19;                              // 19 (NT)
constexpr int kCharCountBits = 9;                             // CBIT
constexpr int kPositionCountBits = 4;                         // PBIT
constexpr int kLengthCountBits = 5;                           // TBIT
constexpr int kMaxCodeLength = 16;
constexpr size_t kBlockSymbols = 16384;  // fits the 16-bit symbol count of a block

constexpr int kHashBits = 15;
constexpr int kHashSize = 1 << kHashBits;
constexpr int kWindow = 1 << kDictionaryBits;
constexpr int kMaxChain = 96;
constexpr int kNiceLength = 128;

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(int count, uint32_t value) {
    if (count == 0) return;
    acc_ = (acc_ << count) | (value & ((1u << count) - 1));
    bits_ += count;
    while (bits_ >= 8) {
      bits_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> bits_));
    }
  }
  void Flush() {
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
    bits_ = 0;
    acc_ = 0;
  }
  size_t size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int bits_ = 0;
};

int BitLength(uint32_t value) {
  int bits = 0;
  while (value != 0) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

// Huffman code lengths limited to kMaxCodeLength. Returns the number of symbols
// in use; with one symbol in use its length stays 0 and `single` names it.
int BuildLengths(const uint32_t* freq, int n, uint8_t* lengths, int* single) {
  std::fill(lengths, lengths + n, 0);
  std::vector<int> used;
  for (int i = 0; i < n; ++i)
    if (freq[i] != 0) used.push_back(i);
  *single = used.empty() ? 0 : used.front();
  if (used.size() < 2) return static_cast<int>(used.size());

  // Plain Huffman tree to get the depth of every leaf.
  struct Node {
    uint64_t weight;
    int parent;
  };
  std::vector<Node> nodes;
  using Item = std::pair<uint64_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (const int symbol : used) {
    heap.push({freq[symbol], static_cast<int>(nodes.size())});
    nodes.push_back({freq[symbol], -1});
  }
  while (heap.size() > 1) {
    const Item a = heap.top();
    heap.pop();
    const Item b = heap.top();
    heap.pop();
    const int parent = static_cast<int>(nodes.size());
    nodes.push_back({a.first + b.first, -1});
    nodes[a.second].parent = parent;
    nodes[b.second].parent = parent;
    heap.push({a.first + b.first, parent});
  }
  std::array<int, kMaxCodeLength + 2> count{};
  for (size_t leaf = 0; leaf < used.size(); ++leaf) {
    int depth = 0;
    for (int node = static_cast<int>(leaf); nodes[node].parent >= 0; node = nodes[node].parent)
      ++depth;
    ++count[std::min(depth, kMaxCodeLength)];
  }
  // Move leaves up until the lengths satisfy Kraft's equality again.
  uint64_t kraft = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len)
    kraft += static_cast<uint64_t>(count[len]) << (kMaxCodeLength - len);
  while (kraft > (1u << kMaxCodeLength)) {
    --count[kMaxCodeLength];
    for (int len = kMaxCodeLength - 1; len > 0; --len) {
      if (count[len] != 0) {
        --count[len];
        count[len + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The rarest symbols get the longest codes.
  std::vector<int> order = used;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return freq[a] < freq[b]; });
  size_t next = 0;
  for (int len = kMaxCodeLength; len > 0; --len) {
    for (int k = 0; k < count[len]; ++k) lengths[order[next++]] = static_cast<uint8_t>(len);
  }
  return static_cast<int>(used.size());
}

void MakeCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  std::array<int, kMaxCodeLength + 2> count{};
  for (int i = 0; i < n; ++i) ++count[lengths[i]];
  std::array<uint32_t, kMaxCodeLength + 2> start{};
  start[1] = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len)
    start[len + 1] = (start[len] + static_cast<uint32_t>(count[len])) << 1;
  for (int i = 0; i < n; ++i) codes[i] = static_cast<uint16_t>(start[lengths[i]]++);
}

struct Token {
  uint16_t symbol;    // literal byte, or 256 + length - 3
  uint16_t position;  // distance - 1, for matches
};

class BlockWriter {
 public:
  explicit BlockWriter(BitWriter& bits) : bits_(bits) {}

  void Send(const std::vector<Token>& tokens) {
    std::array<uint32_t, kCharCodes> charFreq{};
    std::array<uint32_t, kPositionCodes> posFreq{};
    for (const Token& t : tokens) {
      ++charFreq[t.symbol];
      if (t.symbol >= 256) ++posFreq[BitLength(t.position)];
    }
    bits_.Put(16, static_cast<uint32_t>(tokens.size()));

    int single = 0;
    if (BuildLengths(charFreq.data(), kCharCodes, charLen_.data(), &single) >= 2) {
      MakeCodes(charLen_.data(), kCharCodes, charCode_.data());
      WriteCharLengths();
    } else {
      bits_.Put(kLengthCountBits, 0);
      bits_.Put(kLengthCountBits, 0);
      bits_.Put(kCharCountBits, 0);
      bits_.Put(kCharCountBits, static_cast<uint32_t>(single));
      charLen_.fill(0);
      charCode_.fill(0);
    }

    if (BuildLengths(posFreq.data(), kPositionCodes, ptLen_.data(), &single) >= 2) {
      MakeCodes(ptLen_.data(), kPositionCodes, ptCode_.data());
      WritePtLengths(kPositionCodes, kPositionCountBits, -1);
    } else {
      bits_.Put(kPositionCountBits, 0);
      bits_.Put(kPositionCountBits, static_cast<uint32_t>(single));
      ptLen_.fill(0);
      ptCode_.fill(0);
    }

    for (const Token& t : tokens) {
      bits_.Put(charLen_[t.symbol], charCode_[t.symbol]);
      if (t.symbol >= 256) {
        const int category = BitLength(t.position);
        bits_.Put(ptLen_[category], ptCode_[category]);
        if (category > 1) bits_.Put(category - 1, t.position);
      }
    }
  }

 private:
  // The char table's lengths, themselves coded with a small table of 19 codes:
  // 0 one zero, 1 a run of 3..18 zeros, 2 a run of 20..531 zeros, k+2 length k.
  void WriteCharLengths() {
    int n = kCharCodes;
    while (n > 0 && charLen_[n - 1] == 0) --n;
    std::array<uint32_t, kLengthCodes> freq{};
    ForEachLengthRun(n, [&](int code, int) { ++freq[code]; });

    int single = 0;
    if (BuildLengths(freq.data(), kLengthCodes, ptLen_.data(), &single) >= 2) {
      MakeCodes(ptLen_.data(), kLengthCodes, ptCode_.data());
      WritePtLengths(kLengthCodes, kLengthCountBits, 3);
    } else {
      bits_.Put(kLengthCountBits, 0);
      bits_.Put(kLengthCountBits, static_cast<uint32_t>(single));
      ptLen_.fill(0);
      ptCode_.fill(0);
    }

    bits_.Put(kCharCountBits, static_cast<uint32_t>(n));
    ForEachLengthRun(n, [&](int code, int extra) {
      bits_.Put(ptLen_[code], ptCode_[code]);
      if (code == 1) bits_.Put(4, static_cast<uint32_t>(extra));
      if (code == 2) bits_.Put(kCharCountBits, static_cast<uint32_t>(extra));
    });
  }

  template <typename Emit>
  void ForEachLengthRun(int n, Emit&& emit) {
    int i = 0;
    while (i < n) {
      const int len = charLen_[i++];
      if (len != 0) {
        emit(len + 2, 0);
        continue;
      }
      int run = 1;
      while (i < n && charLen_[i] == 0) {
        ++i;
        ++run;
      }
      if (run <= 2) {
        for (int k = 0; k < run; ++k) emit(0, 0);
      } else if (run <= 18) {
        emit(1, run - 3);
      } else if (run == 19) {
        emit(0, 0);
        emit(1, 15);
      } else {
        emit(2, run - 20);
      }
    }
  }

  void WritePtLengths(int n, int countBits, int special) {
    while (n > 0 && ptLen_[n - 1] == 0) --n;
    bits_.Put(countBits, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
      const int len = ptLen_[i++];
      if (len <= 6) {
        bits_.Put(3, static_cast<uint32_t>(len));
      } else {
        bits_.Put(len - 3, (1u << (len - 3)) - 2);
      }
      if (i == special) {
        while (i < 6 && ptLen_[i] == 0) ++i;
        bits_.Put(2, static_cast<uint32_t>((i - 3) & 3));
      }
    }
  }

  BitWriter& bits_;
  std::array<uint8_t, kCharCodes> charLen_{};
  std::array<uint16_t, kCharCodes> charCode_{};
  std::array<uint8_t, kLengthCodes> ptLen_{};  // shared by the length and position tables
  std::array<uint16_t, kLengthCodes> ptCode_{};
};

// Hash chains over absolute positions; the bytes come from the encoder's sliding
// buffer, which keeps at least the window behind the position being coded.
class MatchFinder {
 public:
  MatchFinder() {
    head_.fill(-1);
    prev_.fill(-1);
  }

  // `data` holds the bytes from absolute position `base` up to `end`.
  void SetData(const uint8_t* data, int64_t base, int64_t end) {
    data_ = data;
    base_ = base;
    end_ = end;
  }

  void Insert(int64_t pos) {
    if (pos + kMinMatch > end_) return;
    const uint32_t h = Hash(pos);
    prev_[pos & (kWindow - 1)] = head_[h];
    head_[h] = pos;
  }

  // Longest match for `pos` among earlier positions (not inserting `pos`).
  int Find(int64_t pos, int64_t* distance) const {
    if (pos + kMinMatch > end_) return 0;
    const int maxLen = static_cast<int>(std::min<int64_t>(kMaxMatch, end_ - pos));
    const uint8_t* here = At(pos);
    int best = 0;
    int64_t candidate = head_[Hash(pos)];
    for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
      const int64_t dist = pos - candidate;
      if (dist > kMaxDistance || dist <= 0) break;
      const uint8_t* there = At(candidate);
      if (there[best] == here[best] && there[0] == here[0]) {
        const int len = CommonLength(there, here, maxLen);
        if (len > best) {
          best = len;
          *distance = dist;
          if (len >= kNiceLength || len == maxLen) break;
        }
      }
      const int64_t next = prev_[candidate & (kWindow - 1)];
      if (next >= candidate) break;  // slot reused by a newer position
      candidate = next;
    }
    return best >= kMinMatch ? best : 0;
  }

 private:
  const uint8_t* At(int64_t pos) const { return data_ + (pos - base_); }
  uint32_t Hash(int64_t pos) const {
    const uint8_t* p = At(pos);
    return ((static_cast<uint32_t>(p[0]) << 10) ^ (static_cast<uint32_t>(p[1]) << 5) ^ p[2]) &
           (kHashSize - 1);
  }

  const uint8_t* data_ = nullptr;
  int64_t base_ = 0;
  int64_t end_ = 0;
  std::array<int64_t, kHashSize> head_;
  std::array<int64_t, kWindow> prev_;
};

// A step at a position looks this far ahead: a lazy match one byte on, and the
// hash of the last byte a match covers.
constexpr int64_t kLookahead = kMaxMatch + kMinMatch + 1;
// The sliding buffer is moved down once this much lies behind the window.
constexpr size_t kCompactAt = 1 << 20;

}  // namespace

struct Lh5Encoder::State {
  explicit State(std::vector<uint8_t>& out) : bits(out), blocks(bits) { tokens.reserve(kBlockSymbols); }

  BitWriter bits;
  BlockWriter blocks;
  MatchFinder finder;
  std::vector<Token> tokens;
  std::vector<uint8_t> data;  // bytes from absolute position `base` on
  int64_t base = 0;
  int64_t pos = 0;
  int64_t distance = 0;
  int length = 0;
  bool haveLength = false;

  uint8_t At(int64_t p) const { return data[static_cast<size_t>(p - base)]; }

  // Codes every position whose lookahead is complete (all of them when `final`).
  void Run(bool final) {
    const int64_t end = base + static_cast<int64_t>(data.size());
    finder.SetData(data.data(), base, end);
    while (pos < end && (final || pos + kLookahead <= end)) {
      if (!haveLength) length = finder.Find(pos, &distance);
      haveLength = false;
      if (length > 0) {
        // One step of lazy matching: a longer match at the next byte wins.
        finder.Insert(pos);
        int64_t nextDistance = 0;
        const int nextLength = length < kNiceLength ? finder.Find(pos + 1, &nextDistance) : 0;
        if (nextLength > length) {
          tokens.push_back({At(pos), 0});
          ++pos;
          length = nextLength;
          distance = nextDistance;
          haveLength = true;
        } else {
          tokens.push_back({static_cast<uint16_t>(256 + length - kMinMatch),
                            static_cast<uint16_t>(distance - 1)});
          for (int64_t k = 1; k < length; ++k) finder.Insert(pos + k);
          pos += length;
        }
      } else {
        tokens.push_back({At(pos), 0});
        finder.Insert(pos);
        ++pos;
      }
      if (tokens.size() >= kBlockSymbols) SendBlock();
    }
  }

  void SendBlock() {
    if (!tokens.empty()) blocks.Send(tokens);
    tokens.clear();
  }

  // Drops what lies behind the window of the next position.
  void Compact() {
    const int64_t keep = std::max<int64_t>(base, pos - kWindow);
    if (static_cast<size_t>(keep - base) < kCompactAt) return;
    data.erase(data.begin(), data.begin() + (keep - base));
    base = keep;
  }
};

Lh5Encoder::Lh5Encoder(std::vector<uint8_t>& output) : state_(std::make_unique<State>(output)) {}

Lh5Encoder::~Lh5Encoder() = default;

void Lh5Encoder::Feed(std::span<const uint8_t> input) {
  state_->data.insert(state_->data.end(), input.begin(), input.end());
  state_->Run(false);
  state_->Compact();
}

void Lh5Encoder::Finish() {
  state_->Run(true);
  state_->SendBlock();
  state_->bits.Flush();
}

bool Lh5Encoder::Encode(std::span<const uint8_t> input, std::vector<uint8_t>& output,
                        size_t limit) {
  output.clear();
  Lh5Encoder encoder(output);
  // Fed in slices, so the limit stops the work early for data that does not shrink.
  constexpr size_t kSlice = 256 * 1024;
  for (size_t at = 0; at < input.size(); at += kSlice) {
    encoder.Feed(input.subspan(at, std::min(kSlice, input.size() - at)));
    if (output.size() > limit) return false;
  }
  encoder.Finish();
  return output.size() <= limit;
}
