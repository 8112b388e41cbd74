// The inflater's contract, whichever decoder the build chose: a whole stream is
// taken only when it is exact, and a stream taken step by step ends where its
// Deflate data ends, however the input is cut, with the CRC-32 of its output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "RawInflater.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like bytes: words from a small vocabulary, so Deflate finds matches.
Bytes WordText(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "folder ", "entry ", "header ", "stream ",
                                       "cabinet ", "member ", "block\n", "data ", "name "};
  Bytes out;
  while (out.size() < size) {
    seed = seed * 1103515245u + 12345u;
    for (const char* w = kWords[(seed >> 16) % 10]; *w != 0 && out.size() < size; ++w)
      out.push_back(static_cast<uint8_t>(*w));
  }
  return out;
}

Bytes DeflateWithHistory(const Bytes& data, const Bytes& dictionary = {}) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (!dictionary.empty()) {
    EXPECT_EQ(deflateSetDictionary(&s, dictionary.data(), static_cast<uInt>(dictionary.size())),
              Z_OK);
  }
  Bytes out(deflateBound(&s, data.size()));
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

uint32_t Crc(const Bytes& data) {
  return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

TEST(RawInflaterTest, AWholeStreamIsTakenOnlyWhenExact) {
  const Bytes history = WordText(32768, 1);
  // A block that copies from the one before it, as MSZIP blocks do.
  Bytes data(history.begin() + 1000, history.begin() + 21000);
  const Bytes more = WordText(12000, 2);
  data.insert(data.end(), more.begin(), more.end());
  const Bytes packed = DeflateWithHistory(data, history);
  Bytes trailing = packed;
  trailing.push_back(0);
  const Bytes cut(packed.begin(), packed.end() - 1);

  struct Case {
    const char* what;
    const Bytes& in;
    bool withHistory;
    size_t outSize;
    bool taken;
  };
  const Case cases[] = {
      {"exact, with the history", packed, true, data.size(), true},
      {"a byte after the stream", trailing, true, data.size(), false},
      {"the stream cut short", cut, true, data.size(), false},
      {"room for one byte less", packed, true, data.size() - 1, false},
      {"room for one byte more", packed, true, data.size() + 1, false},
      {"back references without the history", packed, false, data.size(), false},
  };
  RawInflater inflater;
  ASSERT_TRUE(inflater.ready());
  for (const Case& c : cases) {
    Bytes out(c.outSize);
    const bool taken =
        inflater.InflateWhole(c.in.data(), c.in.size(), c.withHistory ? history.data() : nullptr,
                              c.withHistory ? history.size() : 0, out.data(), out.size());
    EXPECT_EQ(taken, c.taken) << c.what;
    if (taken) {
      EXPECT_TRUE(out == data) << c.what;
    }
  }
}

// Feeds `input` in pieces of `piece` bytes the way the gzip reader does (the
// bytes before the piece stay readable) and returns where the stream ended.
size_t InflateInPieces(RawInflater& inflater, const Bytes& input, size_t piece, Bytes* out,
                       RawInflater::Status* last) {
  inflater.Reset();
  uint8_t buffer[1000];  // smaller than the output: steps end with it full
  size_t pos = 0, end = 0;
  while (true) {
    if (pos == end) end = std::min(input.size(), end + piece);
    std::ptrdiff_t used = 0;
    size_t produced = 0;
    *last = inflater.Step(input.data() + pos, end - pos, &used, buffer, sizeof buffer, &produced);
    EXPECT_GE(static_cast<std::ptrdiff_t>(pos) + used, 0);
    pos = static_cast<size_t>(static_cast<std::ptrdiff_t>(pos) + used);
    out->insert(out->end(), buffer, buffer + produced);
    if (*last != RawInflater::kMore || (end == input.size() && produced == 0 && used == 0))
      return pos;
  }
}

TEST(RawInflaterTest, AStreamTakenStepByStepEndsWhereItsDataEnds) {
  RawInflater inflater;  // one inflater for every stream, as for gzip members
  ASSERT_TRUE(inflater.ready());
  for (const size_t size : {size_t{0}, size_t{1}, size_t{300000}}) {
    const Bytes data = WordText(size, 3);
    Bytes input = DeflateWithHistory(data);
    const size_t streamSize = input.size();
    // What follows a gzip member's data: its trailer, then maybe the next member.
    input.insert(input.end(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x1f, 0x8b});
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{65536}}) {
      Bytes out;
      RawInflater::Status last;
      const size_t endAt = InflateInPieces(inflater, input, piece, &out, &last);
      EXPECT_EQ(last, RawInflater::kEnd) << size << " in pieces of " << piece;
      EXPECT_EQ(endAt, streamSize) << size << " in pieces of " << piece;
      EXPECT_TRUE(out == data) << size << " in pieces of " << piece;
      EXPECT_EQ(inflater.crc(), Crc(data)) << size << " in pieces of " << piece;
    }
  }
}

TEST(RawInflaterTest, DamagedDataIsBadDataAndTheNextStreamStartsClean) {
  RawInflater inflater;
  ASSERT_TRUE(inflater.ready());
  const Bytes data = WordText(5000, 4);
  const Bytes sound = DeflateWithHistory(data);
  const Bytes reservedBlockType = {0x07, 0x00, 0x00};
  Bytes out;
  RawInflater::Status last;
  InflateInPieces(inflater, reservedBlockType, 64, &out, &last);
  EXPECT_EQ(last, RawInflater::kBadData);
  Bytes outAfter;
  EXPECT_EQ(InflateInPieces(inflater, sound, 64, &outAfter, &last), sound.size());
  EXPECT_EQ(last, RawInflater::kEnd);
  EXPECT_TRUE(outAfter == data);
  EXPECT_EQ(inflater.crc(), Crc(data));
}

// Deflate's bits, least significant first; a Huffman code's first bit is its
// most significant.
class Bits {
 public:
  void Put(uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, unsigned length) {
    while (length-- > 0) Bit((code >> length) & 1);
  }
  // Fixed codes: a literal below 144, a length symbol up to 279, a distance code.
  void Literal(uint8_t value) { Code(0x30u + value, 8); }
  void Length(unsigned symbol) { Code(symbol - 256, 7); }
  void Distance(unsigned code) { Code(code, 5); }
  Bytes bytes() const { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | bit << (count_ % 8));
    ++count_;
  }
  Bytes bytes_;
  unsigned count_ = 0;
};

// A fixed-code block making `made` bytes ('a', then copies of it), then bad
// data, then plenty of input after it.
enum class Fault { kDistanceBeforeStart, kDistanceCode30, kReservedBlockType };
Bytes StreamFailingAfter(size_t made, Fault fault) {
  Bits bits;
  bits.Put(0, 1);  // not the last block
  bits.Put(1, 2);
  bits.Literal('a');
  for (size_t at = 1; at < made;) {
    const size_t n = std::min<size_t>(258, made - at);
    if (n < 3) {
      bits.Literal('a');
      ++at;
      continue;
    }
    // Lengths 3-10 are symbols 257-264; 258 is symbol 285, which fixed codes
    // give 8 bits (11000101).
    if (n == 258) {
      bits.Code(0xC5, 8);
    } else {
      const size_t k = std::min<size_t>(n, 10);
      bits.Length(static_cast<unsigned>(254 + k));
      at += k;
      bits.Distance(0);
      continue;
    }
    at += n;
    bits.Distance(0);  // distance 1
  }
  if (fault == Fault::kReservedBlockType) {
    bits.Length(256);  // the block's end
    bits.Put(0, 1);
    bits.Put(3, 2);
  } else {
    bits.Code(0xC5, 8);  // a copy of 258
    if (fault == Fault::kDistanceBeforeStart) {
      bits.Distance(29);  // 24577 and 13 extra bits: 32768
      bits.Put(8191, 13);
    } else {
      bits.Distance(30);  // no stream may use it
    }
  }
  for (int i = 0; i < 4000; ++i) bits.Literal('z');
  return bits.bytes();
}

// The decoder stops on bad data having handed on exactly the bytes before it,
// whatever its output buffer held before, however the input and the room for
// output are cut, and whatever stream it decoded before.
TEST(RawInflaterTest, ABadCopyHandsOnOnlyTheBytesBeforeIt) {
  struct Case {
    const char* what;
    size_t made;
    Fault fault;
    size_t room;
  };
  const Case cases[] = {
      {"a distance before the stream's start, early", 1000, Fault::kDistanceBeforeStart, 300000},
      {"a distance before the stream's start, byte by byte", 1000, Fault::kDistanceBeforeStart, 1},
      {"a distance before the stream's start, past the history buffer", 20000,
       Fault::kDistanceBeforeStart, 300000},
      {"a distance code no stream may use, early", 1000, Fault::kDistanceCode30, 300000},
      {"a distance code no stream may use, in small rooms", 20000, Fault::kDistanceCode30, 97},
      {"a distance code no stream may use, far in", 150000, Fault::kDistanceCode30, 300000},
      // The decoder's history buffer full of bytes not yet handed on.
      {"a reserved block type, in small rooms", 65000, Fault::kReservedBlockType, 97},
  };
  RawInflater inflater;
  ASSERT_TRUE(inflater.ready());
  for (const Case& c : cases) {
    const Bytes input = StreamFailingAfter(c.made, c.fault);
    for (const size_t piece : {size_t{7}, size_t{4096}, input.size()}) {
      for (const uint8_t stale : {uint8_t{0x00}, uint8_t{0xEE}}) {
        // Another stream first, so the decoder's own history holds bytes too.
        Bytes before;
        RawInflater::Status last;
        InflateInPieces(inflater, DeflateWithHistory(WordText(70000, 5)), 65536, &before, &last);
        ASSERT_EQ(last, RawInflater::kEnd);
        inflater.Reset();
        Bytes out;
        Bytes buffer(c.room, stale);
        size_t pos = 0, produced = 0;
        do {
          const size_t end = std::min(input.size(), pos + piece);
          std::ptrdiff_t used = 0;
          last = inflater.Step(input.data() + pos, end - pos, &used, buffer.data(), buffer.size(),
                               &produced);
          pos += static_cast<size_t>(used);
          out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
          std::fill(buffer.begin(), buffer.end(), stale);
        } while (last == RawInflater::kMore && (pos < input.size() || produced > 0));
        EXPECT_EQ(last, RawInflater::kBadData) << c.what << ", pieces of " << piece;
        EXPECT_TRUE(out == Bytes(c.made, 'a'))
            << c.what << ", pieces of " << piece << ": " << out.size() << " bytes";
      }
    }
  }
}

// A stream of many blocks, some of them stored (a level-0 stretch and empty
// ones from flushes), with where each block begins: its bit and the bytes made
// before it, as zlib finds them.
struct Boundary {
  uint64_t bit;
  size_t made;
};
Bytes BlockyStream(const Bytes& data, std::vector<Boundary>* boundaries) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&s, data.size()) + 4096);
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  const size_t step = data.size() / 8;
  for (size_t at = 0; at < data.size(); at += step) {
    s.next_in = const_cast<Bytef*>(data.data() + at);
    s.avail_in = static_cast<uInt>(std::min(step, data.size() - at));
    // A stretch of stored blocks.
    const int level = at / step == 3 ? 0 : 6;
    if (at / step == 3 || at / step == 4) {
      EXPECT_EQ(deflateParams(&s, level, Z_DEFAULT_STRATEGY), Z_OK);
    }
    const bool last = at + step >= data.size();
    EXPECT_NE(deflate(&s, last ? Z_FINISH : (at / step) % 2 ? Z_SYNC_FLUSH : Z_NO_FLUSH),
              Z_STREAM_ERROR);
  }
  out.resize(s.total_out);
  deflateEnd(&s);

  z_stream i{};
  EXPECT_EQ(inflateInit2(&i, -MAX_WBITS), Z_OK);
  Bytes made(data.size() + 1);
  i.next_out = made.data();
  i.avail_out = static_cast<uInt>(made.size());
  for (size_t fed = 0; fed < out.size();) {
    i.next_in = const_cast<Bytef*>(out.data() + fed);
    i.avail_in = 1;
    const int ret = inflate(&i, Z_BLOCK);
    fed += 1 - i.avail_in;
    if (ret == Z_STREAM_END) break;
    EXPECT_EQ(ret, Z_OK);
    const uint64_t bit = fed * 8 - static_cast<unsigned>(i.data_type & 63);
    if ((i.data_type & 128) && !(i.data_type & 64) && bit > 0 &&
        (boundaries->empty() || boundaries->back().bit != bit))
      boundaries->push_back({bit, i.total_out});
  }
  inflateEnd(&i);
  return out;
}

// The reading thread of the parallel decoder stops its decoder exactly where a
// piece decoded apart begins, and starts it again where one ends: a real block
// boundary is found whatever bit it falls on, a place that is none is refused
// and the decoding goes on as if never tried, and a stream started at a
// boundary with its window makes the rest of the bytes.
TEST(RawInflaterTest, StopsExactlyAtABlockBoundaryAndStartsAtOne) {
  const Bytes data = WordText(2000000, 5);
  std::vector<Boundary> boundaries;
  const Bytes packed = BlockyStream(data, &boundaries);
  ASSERT_GE(boundaries.size(), 10u);
  RawInflater inflater;
  ASSERT_TRUE(inflater.ready());
  unsigned storedSeen = 0;
  for (const Boundary& b : boundaries) {
    const size_t byte = static_cast<size_t>(b.bit / 8);
    const unsigned bitCount = static_cast<unsigned>(b.bit % 8);
    const uint8_t bits = byte < packed.size() ? packed[byte] : 0;
    // A stored block's header ends on a byte: its length field is there.
    const unsigned type = byte + 1 < packed.size()
                              ? ((packed[byte] | packed[byte + 1] << 8) >> bitCount) & 7
                              : 1;
    const bool stored = type == 0;
    const size_t lengthAt = static_cast<size_t>((b.bit + 3 + 7) / 8);
    struct Try {
      uint64_t bit;
      bool storedLength;
      bool there;
    };
    std::vector<Try> tries = {{b.bit + 1, false, false}, {b.bit - 1, false, false},
                              {b.bit + 40, false, false}, {b.bit, false, true}};
    if (stored) {
      ++storedSeen;
      tries.insert(tries.begin(), {lengthAt * 8 + 8, true, false});
      tries.push_back({lengthAt * 8, true, true});
    }
    for (const Try& t : tries) {
      inflater.StartAt(nullptr, 0, 0, 0);
      Bytes out;
      Bytes buffer(65536);
      const size_t upTo = static_cast<size_t>(t.bit / 8);
      for (size_t fed = 0; fed < upTo;) {
        std::ptrdiff_t used = 0;
        size_t produced = 0;
        ASSERT_EQ(inflater.Step(packed.data() + fed, std::min<size_t>(upTo - fed, 70001), &used,
                                buffer.data(), buffer.size(), &produced),
                  RawInflater::kMore);
        fed += static_cast<size_t>(used);
        out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
      }
      std::vector<uint8_t> tail;
      const bool there = inflater.EndsAtBlock(packed[upTo], static_cast<unsigned>(t.bit % 8),
                                              t.storedLength, tail);
      ASSERT_EQ(there, t.there) << "bit " << t.bit << (t.storedLength ? " (length)" : "");
      if (there) {
        out.insert(out.end(), tail.begin(), tail.end());
        ASSERT_EQ(out.size(), b.made);
        ASSERT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
        continue;
      }
      // Refused: the decoder goes on to the stream's end as if never stopped.
      size_t fed = upTo;
      RawInflater::Status status = RawInflater::kMore;
      while (status == RawInflater::kMore) {
        std::ptrdiff_t used = 0;
        size_t produced = 0;
        status = inflater.Step(packed.data() + fed, packed.size() - fed, &used, buffer.data(),
                               buffer.size(), &produced);
        fed = static_cast<size_t>(static_cast<std::ptrdiff_t>(fed) + used);
        out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
      }
      ASSERT_EQ(status, RawInflater::kEnd);
      ASSERT_TRUE(out == data) << "bit " << t.bit;
    }
    // Started at the boundary with its window, the rest of the bytes.
    const size_t window = std::min<size_t>(b.made, 32768);
    const unsigned primed = bitCount != 0 ? 8 - bitCount : 0;
    ASSERT_TRUE(inflater.StartAt(data.data() + b.made - window, window,
                                 static_cast<uint8_t>(bits >> bitCount), primed));
    Bytes rest(data.size() - b.made + 1);
    const size_t from = bitCount ? byte + 1 : byte;
    std::ptrdiff_t used = 0;
    size_t produced = 0;
    ASSERT_EQ(inflater.Step(packed.data() + from, packed.size() - from, &used, rest.data(),
                            rest.size(), &produced),
              RawInflater::kEnd);
    ASSERT_EQ(produced, data.size() - b.made);
    ASSERT_TRUE(std::equal(rest.begin(), rest.begin() + produced, data.begin() + b.made));
  }
  EXPECT_GE(storedSeen, 3u);
}

}  // namespace
