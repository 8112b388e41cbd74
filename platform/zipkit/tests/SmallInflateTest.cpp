// The decoder for tiny entries: it gives zlib's bytes for the streams it takes,
// and on damaged or cut streams it either gives up or agrees with zlib; it never
// reads or writes outside its spans (checked under the sanitizers).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "SmallInflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ZlibDeflate(const Bytes& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// zlib's reading of a raw stream when it ends in exactly `size` bytes; none otherwise.
std::optional<Bytes> ZlibInflate(const Bytes& packed, size_t size) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  Bytes out(size + 1);
  z.next_in = const_cast<uint8_t*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  const size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END || produced != size) return std::nullopt;
  out.resize(size);
  return out;
}

std::optional<Bytes> SmallInflate(const Bytes& packed, size_t size) {
  // Exactly sized spans, so a sanitizer sees any step outside them.
  std::unique_ptr<uint8_t[]> in(new uint8_t[packed.size()]);
  std::copy(packed.begin(), packed.end(), in.get());
  std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
  if (!InflateSmall(in.get(), packed.size(), out.get(), size)) return std::nullopt;
  return Bytes(out.get(), out.get() + size);
}

Bytes Words(std::mt19937& rng, size_t size) {
  Bytes data;
  while (data.size() < size) {
    const std::string word = "w" + std::to_string(rng() % 3000) + " ";
    data.insert(data.end(), word.begin(), word.end());
  }
  data.resize(size);
  return data;
}

Bytes Noise(std::mt19937& rng, size_t size) {
  Bytes data(size);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

// Copies of every length from near and far: with fixed codes, every length and
// distance code appears.
Bytes Echoes(std::mt19937& rng) {
  Bytes data = Noise(rng, 33000);
  for (size_t length = 3; length <= 258; length += 1 + length / 16) {
    for (size_t distance = 1; distance <= 32768; distance = distance * 3 + 1) {
      const size_t from = data.size() - std::min(distance + length, data.size());
      data.insert(data.end(), data.begin() + from, data.begin() + from + length);
      data.push_back(static_cast<uint8_t>(rng()));
    }
  }
  return data;
}

struct InflateCase {
  const char* what;
  Bytes data;
  int level;
  int strategy;
  bool taken = true;  // not left to the other decoder
};

std::vector<InflateCase> Samples() {
  std::mt19937 rng(48);
  return {
      {"empty", {}, 6, Z_DEFAULT_STRATEGY},
      {"one byte", {'x'}, 6, Z_DEFAULT_STRATEGY},
      {"small text, dynamic codes", Words(rng, 340), 6, Z_DEFAULT_STRATEGY},
      {"small text, fixed codes", Words(rng, 300), 6, Z_FIXED},
      {"text of a kilobyte", Words(rng, 1024), 9, Z_DEFAULT_STRATEGY},
      {"stored: level 0", Words(rng, 700), 0, Z_DEFAULT_STRATEGY},
      {"noise (stored blocks)", Noise(rng, 900), 6, Z_DEFAULT_STRATEGY},
      {"one byte repeated (overlapping copies)", Bytes(1000, 'a'), 6, Z_DEFAULT_STRATEGY},
      {"runs only", Bytes(800, 0), 6, Z_RLE},
      {"literals only", Words(rng, 500), 6, Z_HUFFMAN_ONLY},
      {"every length and distance, fixed codes", Echoes(rng), 6, Z_FIXED},
      {"text reaching far back (long codes)", Words(rng, 40000), 6, Z_DEFAULT_STRATEGY, false},
  };
}

}  // namespace

TEST(SmallInflate, GivesZlibsBytesForTheStreamsItTakes) {
  for (const InflateCase& sample : Samples()) {
    SCOPED_TRACE(sample.what);
    const Bytes packed = ZlibDeflate(sample.data, sample.level, sample.strategy);
    const std::optional<Bytes> ours = SmallInflate(packed, sample.data.size());
    if (sample.taken) {
      ASSERT_TRUE(ours.has_value());
    }
    if (ours) {
      EXPECT_EQ(*ours, sample.data);
    }
    // Any other declared size is refused.
    EXPECT_FALSE(SmallInflate(packed, sample.data.size() + 1));
    if (!sample.data.empty()) {
      EXPECT_FALSE(SmallInflate(packed, sample.data.size() - 1));
    }
  }
}

TEST(SmallInflate, OnDamageGivesUpOrAgreesWithZlib) {
  std::mt19937 rng(7);
  for (const InflateCase& sample : Samples()) {
    SCOPED_TRACE(sample.what);
    const Bytes packed = ZlibDeflate(sample.data, sample.level, sample.strategy);
    const size_t size = sample.data.size();
    for (size_t cut = 0; cut < packed.size(); cut += 1 + packed.size() / 64) {
      const Bytes shorter(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(cut));
      const std::optional<Bytes> ours = SmallInflate(shorter, size);
      if (ours) {
        EXPECT_EQ(ours, ZlibInflate(shorter, size)) << "cut at " << cut;
      }
    }
    for (int round = 0; round < 300 && !packed.empty(); ++round) {
      Bytes changed = packed;
      for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
        changed[rng() % changed.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      const std::optional<Bytes> ours = SmallInflate(changed, size);
      if (ours) {
        EXPECT_EQ(ours, ZlibInflate(changed, size)) << "round " << round;
      }
    }
  }
}

TEST(SmallInflate, RefusesWhatNoStreamMayHold) {
  // A fixed-code block whose first symbol is the length code 286, and a block
  // of the reserved type 3.
  const Bytes length286 = {0x1B, 0x03, 0x00};
  const Bytes reservedType = {0x07, 0x00};
  EXPECT_FALSE(SmallInflate(length286, 3));
  EXPECT_FALSE(SmallInflate(reservedType, 0));
  EXPECT_FALSE(ZlibInflate(length286, 3));
  // A stored block whose length check disagrees.
  const Bytes badStored = {0x01, 0x02, 0x00, 0xFD, 0xFE, 'h', 'i'};
  EXPECT_FALSE(SmallInflate(badStored, 2));
  Bytes goodStored = badStored;
  goodStored[3] = 0xFD;
  goodStored[4] = 0xFF;
  EXPECT_EQ(SmallInflate(goodStored, 2), (Bytes{'h', 'i'}));
}
