// The decoder on streams written bit by bit: method 4 from a token list checked
// against a plain LZ77 expansion, and Huffman blocks built from single-code
// tables, including the crafted ones that must not reach outside the tables.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ArjDecoder.h"

namespace {

class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
      used_ = (used_ + 1) % 8;
    }
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

struct Token {
  bool literal;
  uint8_t byte;       // literal
  uint32_t length;    // match: 3..256
  uint32_t distance;  // match: bytes back minus one
};

// Method 4's codes: a run of 1 bits (ended by a 0 unless it is the longest), then
// as many bits of value as there were ones.
void PutFixedLength(BitWriter& w, uint32_t code) {
  int ones = 0;
  while (ones < 7 && code >= (1u << (ones + 1)) - 1) ++ones;
  for (int i = 0; i < ones; ++i) w.Put(1, 1);
  if (ones < 7) w.Put(0, 1);
  w.Put(code - ((1u << ones) - 1), ones);
}

void PutFixedDistance(BitWriter& w, uint32_t distance) {
  int ones = 0;
  while (ones < 4 && distance >= 512 * ((1u << (ones + 1)) - 1)) ++ones;
  for (int i = 0; i < ones; ++i) w.Put(1, 1);
  if (ones < 4) w.Put(0, 1);
  w.Put(distance - 512 * ((1u << ones) - 1), 9 + ones);
}

std::vector<uint8_t> EncodeFixed(const std::vector<Token>& tokens) {
  BitWriter w;
  for (const Token& t : tokens) {
    if (t.literal) {
      PutFixedLength(w, 0);
      w.Put(t.byte, 8);
    } else {
      PutFixedLength(w, t.length - 2);
      PutFixedDistance(w, t.distance);
    }
  }
  return w.bytes();
}

std::string Expand(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (t.literal) {
      out += static_cast<char>(t.byte);
      continue;
    }
    for (uint32_t k = 0; k < t.length; ++k) out += out[out.size() - t.distance - 1];
  }
  return out;
}

struct Result {
  ArjDecoder::Status status;
  std::string bytes;
};

// Hands the stream over in pieces of `piece` bytes, as a reader does.
Result Decode(int method, uint64_t size, const std::vector<uint8_t>& packed,
              size_t piece = SIZE_MAX) {
  ArjDecoder decoder(method, size);
  Result r{ArjDecoder::Status::NeedInput, {}};
  std::vector<uint8_t> pending;
  size_t fed = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    while (pending.size() < ArjDecoder::kInputMargin && fed < packed.size()) {
      const size_t n = std::min(piece, packed.size() - fed);
      pending.insert(pending.end(), packed.begin() + fed, packed.begin() + fed + n);
      fed += n;
    }
    size_t consumed = 0;
    r.status = decoder.Run(pending, fed == packed.size(), &consumed);
    pending.erase(pending.begin(), pending.begin() + consumed);
    const auto out = decoder.output();
    r.bytes.append(out.begin(), out.end());
    if (r.status == ArjDecoder::Status::Done || r.status == ArjDecoder::Status::BadData) break;
  }
  return r;
}

std::vector<Token> RandomTokens(uint32_t seed, size_t outputSize) {
  std::mt19937 rng(seed);
  std::vector<Token> tokens;
  size_t produced = 0;
  while (produced < outputSize) {
    if (produced < 16 || rng() % 3 == 0) {
      tokens.push_back({true, static_cast<uint8_t>(rng()), 0, 0});
      ++produced;
      continue;
    }
    const uint32_t maxDistance = static_cast<uint32_t>(std::min<size_t>(produced - 1, 15871));
    const uint32_t length = 3 + rng() % 254;
    const uint32_t distance = rng() % 4 == 0 ? rng() % 8 : rng() % (maxDistance + 1);
    tokens.push_back({false, 0, length, distance});
    produced += length;
  }
  return tokens;
}

}  // namespace

TEST(ArjDecoderTest, FixedCodesMatchThePlainExpansionAcrossManyWindows) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    const auto tokens = RandomTokens(seed, 3 * ArjDecoder::kWindowSize + 5000);
    const std::string expected = Expand(tokens);
    const auto packed = EncodeFixed(tokens);
    for (const size_t piece : {SIZE_MAX, size_t{1}, size_t{4097}}) {
      const Result r = Decode(4, expected.size(), packed, piece);
      ASSERT_EQ(r.status, ArjDecoder::Status::Done) << "seed " << seed << " piece " << piece;
      EXPECT_EQ(r.bytes, expected) << "seed " << seed << " piece " << piece;
    }
  }
}

TEST(ArjDecoderTest, FixedCodesReadTheLongestPrefixes) {
  // Length prefix of seven ones: 127 + 7 bits; distance prefix of four ones: 7680 + 13 bits.
  std::vector<Token> tokens;
  for (int i = 0; i < 8000; ++i) tokens.push_back({true, static_cast<uint8_t>(i * 31), 0, 0});
  tokens.push_back({false, 0, 256, 7680 + 100});  // code 254
  tokens.push_back({false, 0, 129, 7680});        // code 127
  tokens.push_back({false, 0, 5, 0});             // distance 0 repeats the last byte
  const std::string expected = Expand(tokens);
  const Result r = Decode(4, expected.size(), EncodeFixed(tokens));
  ASSERT_EQ(r.status, ArjDecoder::Status::Done);
  EXPECT_EQ(r.bytes, expected);
  EXPECT_EQ(r.bytes.substr(r.bytes.size() - 5), std::string(5, r.bytes[r.bytes.size() - 6]));
}

TEST(ArjDecoderTest, MatchPastTheStatedSizeIsDamage) {
  const std::vector<Token> tokens = {{true, 'a', 0, 0}, {false, 0, 10, 0}};
  EXPECT_EQ(Decode(4, 5, EncodeFixed(tokens)).status, ArjDecoder::Status::BadData);
  EXPECT_EQ(Decode(4, 11, EncodeFixed(tokens)).status, ArjDecoder::Status::Done);
}

TEST(ArjDecoderTest, StreamThatRunsOutIsDamageNotAnEndlessRun) {
  const std::vector<Token> tokens = {{true, 'a', 0, 0}, {true, 'b', 0, 0}};
  EXPECT_EQ(Decode(4, 1u << 30, EncodeFixed(tokens)).status, ArjDecoder::Status::BadData);
  EXPECT_EQ(Decode(1, 1u << 30, {}).status, ArjDecoder::Status::BadData);
}

TEST(ArjDecoderTest, EmptyEntryIsDoneAtOnceAndUnknownMethodIsRefused) {
  EXPECT_EQ(Decode(1, 0, {}).status, ArjDecoder::Status::Done);
  EXPECT_EQ(Decode(5, 10, {0, 0, 0}).status, ArjDecoder::Status::BadData);
}

namespace {

// A Huffman block whose three tables each hold one code, so symbols take no bits.
BitWriter SingleCodeBlock(uint32_t blockSize, uint32_t charSymbol, uint32_t positionSymbol) {
  BitWriter w;
  w.Put(blockSize, 16);
  w.Put(0, 5);  // pre-tree: count 0, then its one symbol
  w.Put(0, 5);
  w.Put(0, 9);  // characters: count 0, then the one symbol
  w.Put(charSymbol, 9);
  w.Put(0, 5);  // positions
  w.Put(positionSymbol, 5);
  return w;
}

}  // namespace

TEST(ArjDecoderTest, SingleCodeTablesUseNoBitsPerSymbol) {
  for (const int method : {1, 2, 3}) {
    const BitWriter w = SingleCodeBlock(1000, 'A', 0);
    const Result r = Decode(method, 1000, w.bytes());
    ASSERT_EQ(r.status, ArjDecoder::Status::Done);
    EXPECT_EQ(r.bytes, std::string(1000, 'A'));
  }
}

TEST(ArjDecoderTest, CraftedTablesEndTheEntryAsDamage) {
  struct Case {
    const char* what;
    BitWriter stream;
  };
  std::vector<Case> cases;
  {
    BitWriter w;  // more pre-tree lengths than pre-tree codes
    w.Put(10, 16);
    w.Put(31, 5);
    cases.push_back({"pre-tree count 31", w});
  }
  {
    BitWriter w;  // a pre-tree length of 7 + 13 = 20 bits
    w.Put(10, 16);
    w.Put(19, 5);
    w.Put(0xFFFF, 16);
    cases.push_back({"code length above 16", w});
  }
  {
    BitWriter w;  // every pre-tree code one bit long: not a prefix code
    w.Put(10, 16);
    w.Put(19, 5);
    for (int i = 0; i < 19; ++i) {
      w.Put(1, 3);
      if (i == 2) w.Put(0, 2);
    }
    cases.push_back({"oversubscribed lengths", w});
  }
  {
    BitWriter w;  // the pre-tree's one symbol is "run of Get(9) + 20 zeros": 531 > 510
    w.Put(10, 16);
    w.Put(0, 5);
    w.Put(2, 5);
    w.Put(510, 9);
    w.Put(511, 9);
    cases.push_back({"zero run past the character codes", w});
  }
  {
    BitWriter w;  // single-code symbols out of range
    w.Put(10, 16);
    w.Put(0, 5);
    w.Put(25, 5);
    cases.push_back({"pre-tree symbol 25", w});
  }
  {
    BitWriter w = SingleCodeBlock(10, 510, 0);
    cases.push_back({"character symbol 510", w});
  }
  {
    BitWriter w = SingleCodeBlock(10, 300, 16);  // distance 2^15 + ...: beyond the window
    w.Put(0, 15);
    cases.push_back({"distance beyond the window", w});
  }
  for (const Case& c : cases) {
    for (const int method : {1, 3}) {
      EXPECT_EQ(Decode(method, 5000, c.stream.bytes()).status, ArjDecoder::Status::BadData)
          << c.what;
    }
  }
}
