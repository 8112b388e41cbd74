// The parallel decoder makes exactly zlib's bytes for every kind of block and
// encoder setting, ends where the Deflate data ends, and on damaged data hands
// on only bytes zlib also makes before it fails.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <cstdint>
#include <vector>

#include "ByteText.h"
#include "MarkerInflater.h"
#include "ParallelInflater.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like lines from a small vocabulary with numbers, so matches are many
// but not endless, then `noise` bytes of random data.
Bytes TextThenNoise(size_t text, size_t noise, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "folder ", "entry ", "header ", "stream ",
                                       "cabinet ", "member ", "block\n", "data ", "name ",
                                       "size ",    "time ",   "crc ",   "path/", "level "};
  Bytes out;
  out.reserve(text + noise + 64);
  ByteText words(out);
  while (out.size() < text) {
    seed = seed * 1103515245u + 12345u;
    words << kWords[(seed >> 16) % 15];
    if ((seed & 7) == 0) words << seed % 100000;
  }
  out.resize(text + noise);
  FillNoise(out, text, seed);
  return out;
}

// A raw Deflate stream; `flushEvery` > 0 ends a block with an empty stored one
// that often, as rsyncable and multi-threaded encoders do.
Bytes DeflateWith(const Bytes& data, int level, int strategy, size_t flushEvery = 0) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
  Bytes out(deflateBound(&s, data.size()) + 4096 + data.size() / 1000);
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  size_t at = 0;
  const size_t step = flushEvery > 0 ? flushEvery : data.size();
  while (true) {
    const size_t n = std::min(step, data.size() - at);
    s.next_in = const_cast<Bytef*>(data.data() + at);
    s.avail_in = static_cast<uInt>(n);
    at += n;
    const bool last = at == data.size();
    const int ret = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (last) {
      EXPECT_EQ(ret, Z_STREAM_END);
      break;
    }
  }
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// zlib's own decoding, as far as it goes.
Bytes Inflate(const Bytes& packed, bool* whole) {
  z_stream s{};
  inflateInit2(&s, -MAX_WBITS);
  Bytes out;
  Bytes buffer(1 << 16);
  s.next_in = const_cast<Bytef*>(packed.data());
  s.avail_in = static_cast<uInt>(packed.size());
  int ret = Z_OK;
  while (ret == Z_OK) {
    s.next_out = buffer.data();
    s.avail_out = static_cast<uInt>(buffer.size());
    ret = inflate(&s, Z_NO_FLUSH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - s.avail_out));
  }
  *whole = ret == Z_STREAM_END;
  inflateEnd(&s);
  return out;
}

int FileOf(const Bytes& bytes) {
  const int fd = memfd_create("stream", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return fd;
}

constexpr uint8_t kTrailerByte = 0xee;

struct ParallelRun {
  rawinflate::ParallelOutcome outcome;
  rawinflate::ParallelResult result;
  Bytes out;
};

// The stream follows `prefix` bytes of other data in the file, as in a gzip file.
ParallelRun Parallel(const Bytes& packed, uint64_t pieceSize, size_t prefix = 0, uint64_t roomPiece = 0,
                     rawinflate::PieceWay way = rawinflate::PieceWay::kMarked) {
  Bytes file(prefix, 0x1f);
  file.insert(file.end(), packed.begin(), packed.end());
  file.insert(file.end(), 8, kTrailerByte);  // a trailer's place
  const int fd = FileOf(file);
  ParallelRun run;
  uint64_t position = 0;
  // Every piece a worker can make is made by one, however busy the machine.
  setenv("BRONTAL_PARALLEL_INFLATE", "1", 1);
  run.outcome = rawinflate::ParallelInflate(
      fd, prefix, file.size(),
      [&](const uint8_t* data, size_t size) {
        run.out.insert(run.out.end(), data, data + size);
        return 0;
      },
      &position, run.result, pieceSize, nullptr, roomPiece, way);
  close(fd);
  return run;
}

constexpr rawinflate::PieceWay kWays[] = {rawinflate::PieceWay::kMarked,
                                          rawinflate::PieceWay::kTwice};

struct Case {
  const char* name;
  size_t text, noise;
  int level, strategy;
  size_t flushEvery;
};

TEST(ParallelInflaterTest, MakesZlibsBytesForEveryKindOfStream) {
  const Case cases[] = {
      {"level 1", 6 << 20, 0, 1, Z_DEFAULT_STRATEGY, 0},
      {"level 6 with noise", 4 << 20, 2 << 20, 6, Z_DEFAULT_STRATEGY, 0},
      {"level 9", 5 << 20, 0, 9, Z_DEFAULT_STRATEGY, 0},
      {"stored blocks", 1 << 20, 1 << 20, 0, Z_DEFAULT_STRATEGY, 0},
      {"fixed blocks", 3 << 20, 0, 6, Z_FIXED, 0},
      {"Huffman only", 2 << 20, 0, 6, Z_HUFFMAN_ONLY, 0},
      {"run lengths", 3 << 20, 0, 6, Z_RLE, 0},
      {"flushed every 64 KiB", 5 << 20, 512 << 10, 6, Z_DEFAULT_STRATEGY, 64 << 10},
      {"flushed at odd places", 3 << 20, 0, 3, Z_DEFAULT_STRATEGY, 12345},
  };
  uint32_t seed = 7;
  for (const Case& c : cases) {
    const Bytes data = TextThenNoise(c.text, c.noise, ++seed);
    const Bytes packed = DeflateWith(data, c.level, c.strategy, c.flushEvery);
    for (const auto way : kWays) {
      SCOPED_TRACE(testing::Message() << c.name << ", way " << static_cast<int>(way));
      // Pieces decoded twice are twice as long: the same pieces both ways.
      const uint64_t piece = way == rawinflate::PieceWay::kTwice ? 128 << 10 : 256 << 10;
      const ParallelRun run = Parallel(packed, piece, 10 + seed, 0, way);
      ASSERT_EQ(run.outcome, rawinflate::ParallelOutcome::kDone);
      EXPECT_TRUE(run.out == data);
      EXPECT_EQ(run.result.size, data.size());
      EXPECT_EQ(run.result.end, 10 + seed + packed.size());
      EXPECT_EQ(run.result.crc, crc32(0, data.data(), static_cast<uInt>(data.size())));
      // Workers look for dynamic and stored blocks only.
      if (c.strategy != Z_FIXED) {
        EXPECT_GT(run.result.joinedPieces, 0u);
      }
    }
  }
}

// Data that grows far more than five times (a log) goes in pieces as much
// smaller, each fitting whole in a whole piece's room: its markers last to the
// piece's end, and a piece cut short is decoded on the reading thread.
// Log lines whose times and figures differ, as a server's do (about 10x).
Bytes LogLines(size_t size) {
  Bytes data;
  data.reserve(size + 128);
  ByteText lines(data);
  const char* const kWhat[] = {"GET /index.html", "POST /api/items", "cache miss", "cache hit"};
  uint32_t random = 1, t = 0;
  while (data.size() < size) {
    random = random * 1103515245u + 12345u;
    t += (random >> 16) % 40;
    lines << "2026-12-14T" << t / 60000 % 60 << ":" << t / 1000 % 60 << "." << t % 1000
          << " app[1234]: " << kWhat[(random >> 8) % 4] << " " << (random >> 20) % 20 << " ms\n";
  }
  return data;
}

TEST(ParallelInflaterTest, DataThatGrowsManyTimesGoesInSmallerPiecesThatFitTheirRoom) {
  const Bytes data = LogLines(24u << 20);
  const Bytes packed = DeflateWith(data, 6, Z_DEFAULT_STRATEGY);
  ASSERT_GT(data.size() / packed.size(), 6u);
  const uint64_t piece = rawinflate::ParallelPieceFor(packed.size(), data.size());
  EXPECT_LT(piece, rawinflate::kParallelPiece);
  EXPECT_GE(piece * data.size() / packed.size(), rawinflate::kParallelPieceMakes * 9 / 10);
  EXPECT_EQ(rawinflate::PieceWayFor(piece), rawinflate::PieceWay::kTwice);
  for (const auto way : kWays) {
    SCOPED_TRACE(static_cast<int>(way));
    const ParallelRun run = Parallel(packed, piece, 3, rawinflate::kParallelPiece, way);
    ASSERT_EQ(run.outcome, rawinflate::ParallelOutcome::kDone);
    EXPECT_EQ(run.result.cutPieces, 0u);
    EXPECT_GT(run.result.joinedPieces, 0u);
    EXPECT_TRUE(run.out == data);
    EXPECT_EQ(run.result.crc, crc32(0, data.data(), static_cast<uInt>(data.size())));
  }
}

// A multi-threaded encoder's member: blocks ended by empty stored ones, each
// with the window of the one before (fixture recipe in fixtures/README.md).
TEST(ParallelInflaterTest, MakesZlibsBytesForAPigzMember) {
  const Bytes gz = WholeFileBytes(std::string(BRONTAL_SOURCE_ROOT) + "/platform/deflate/tests/fixtures/pigz-text.gz");
  ASSERT_GT(gz.size(), 18u);
  constexpr size_t kHeader = 10;  // no name, no extra field
  const Bytes packed(gz.begin() + kHeader, gz.end() - 8);
  bool whole = false;
  const Bytes expected = Inflate(packed, &whole);
  ASSERT_TRUE(whole);
  for (uint64_t piece : {uint64_t{16} << 10, uint64_t{100} << 10}) {
    const ParallelRun run = Parallel(packed, piece);
    ASSERT_EQ(run.outcome, rawinflate::ParallelOutcome::kDone);
    EXPECT_TRUE(run.out == expected);
    EXPECT_EQ(run.result.end, packed.size());
  }
}

TEST(ParallelInflaterTest, TinyAndEmptyStreamsAndPiecesSmallerThanABlock) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{100000}}) {
    const Bytes data = TextThenNoise(size, 0, 3);
    for (uint64_t piece : {uint64_t{1}, uint64_t{100}, uint64_t{4096}}) {
      const ParallelRun run = Parallel(DeflateWith(data, 6, Z_DEFAULT_STRATEGY), piece);
      ASSERT_EQ(run.outcome, rawinflate::ParallelOutcome::kDone) << size << " " << piece;
      EXPECT_TRUE(run.out == data);
    }
  }
}

// A piece decoded with its window unknown becomes the stream's bytes once its
// markers are filled from the real window.
TEST(ParallelInflaterTest, MarkersStandForTheWindowsBytes) {
  // Random bytes between two texts: the markers the first text carries along
  // end there, and the second text is made as plain bytes.
  Bytes data = TextThenNoise(2 << 20, 256 << 10, 11);
  const Bytes more = TextThenNoise(1 << 20, 0, 12);
  data.insert(data.end(), more.begin(), more.end());
  const Bytes packed = DeflateWith(data, 6, Z_DEFAULT_STRATEGY);
  const size_t from = packed.size() / 4;
  std::atomic<bool> cancel{false};
  rawinflate::MarkedPiece piece;
  ASSERT_TRUE(rawinflate::DecodeMarkedPiece(packed.data() + from, packed.size() - from, 0,
                                            (packed.size() - from) * 8, UINT64_MAX,
                                            {2 * data.size()}, cancel, piece));
  EXPECT_TRUE(piece.final);
  const size_t size = piece.headSize + piece.tailSize;
  ASSERT_LE(size, data.size());
  const size_t offset = data.size() - size;
  ASSERT_GE(offset, rawinflate::kWindowSize);
  size_t markers = 0;
  for (size_t i = 0; i < piece.headSize; ++i) {
    const uint16_t v = piece.symbols()[i];
    const uint8_t byte =
        v < 256 ? static_cast<uint8_t>(v) : data[offset - rawinflate::kWindowSize + (v - rawinflate::kMarker)];
    markers += v >= 256;
    ASSERT_EQ(byte, data[offset + i]) << i;
  }
  EXPECT_GT(markers, 0u);
  // Filled from the window, into bytes of their own or in place over the
  // symbols (as a head is), from any symbol and of any length.
  const uint8_t* window = data.data() + offset - rawinflate::kWindowSize;
  for (const size_t start : {size_t{0}, size_t{1}, size_t{31}, size_t{1000}}) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33},
                               size_t{4097}, piece.headSize - start}) {
      SCOPED_TRACE(std::to_string(start) + " " + std::to_string(count));
      Bytes bytes(count);
      rawinflate::ResolveMarkers(piece.symbols() + start, count, window, bytes.data());
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin() + offset + start));
      std::vector<uint16_t> symbols(piece.symbols() + start, piece.symbols() + start + count);
      auto* inPlace = reinterpret_cast<uint8_t*>(symbols.data());
      rawinflate::ResolveMarkers(symbols.data(), count, window, inPlace);
      EXPECT_TRUE(std::equal(inPlace, inPlace + count, data.begin() + offset + start));
    }
  }
  // Once 32 KiB hold no marker, the rest is plain bytes with their CRC.
  ASSERT_GT(piece.tailSize, 0u);
  const uint8_t* tail = data.data() + offset + piece.headSize;
  EXPECT_TRUE(std::equal(tail, tail + piece.tailSize, piece.bytes()));
  EXPECT_EQ(piece.tailCrc, crc32(0, tail, static_cast<uInt>(piece.tailSize)));
}

// A piece decoded in a ring, which keeps only its last symbols, ends where
// the same piece decoded whole does, makes as much and leaves the window the
// data has there: also when its input runs out inside a block that took the
// ring round (log blocks make more than a ring holds), so the blocks before
// are decoded again.
TEST(ParallelInflaterTest, ARingEndsWhereTheWholePieceDoesWithItsWindow) {
  const Bytes data = LogLines(6u << 20);
  const Bytes packed = DeflateWith(data, 6, Z_DEFAULT_STRATEGY);
  const size_t from = packed.size() / 5;
  for (size_t cut = packed.size() / 2; cut <= packed.size(); cut += cut < packed.size() ? 17389 : 1) {
    cut = std::min(cut, packed.size());
    SCOPED_TRACE(cut);
    const uint8_t* in = packed.data() + from;
    const size_t size = cut - from;
    std::atomic<bool> cancel{false};
    rawinflate::MarkedPiece whole, bounds;
    rawinflate::RingEnding ending;
    ASSERT_TRUE(rawinflate::DecodeMarkedPiece(in, size, 0, size * 8, UINT64_MAX, {4 * data.size()},
                                              cancel, whole));
    ASSERT_TRUE(rawinflate::DecodeRingPiece(in, size, 0, size * 8, UINT64_MAX, {4 * data.size()},
                                            cancel, bounds, ending));
    EXPECT_EQ(bounds.startBit, whole.startBit);
    EXPECT_EQ(bounds.endBit, whole.endBit);
    EXPECT_EQ(bounds.final, cut == packed.size());
    EXPECT_EQ(bounds.final, whole.final);
    const size_t made = whole.headSize + whole.tailSize;
    ASSERT_EQ(ending.size, made);
    ASSERT_GT(made, 1u << 20);
    // The same last symbols as the whole piece's, markers and all.
    ASSERT_EQ(whole.tailSize, 0u);
    EXPECT_TRUE(ending.marked);
    EXPECT_TRUE(std::equal(ending.window, ending.window + rawinflate::kWindowSize,
                           whole.symbols() + made - rawinflate::kWindowSize));
    if (cut != packed.size()) continue;
    // Filled from the data before the piece, the stream's last 32 KiB.
    Bytes window(rawinflate::kWindowSize);
    rawinflate::ResolveMarkers(ending.window, rawinflate::kWindowSize,
                               data.data() + data.size() - made - rawinflate::kWindowSize,
                               window.data());
    EXPECT_TRUE(std::equal(window.begin(), window.end(), data.end() - rawinflate::kWindowSize));
  }
}

// Whatever byte is damaged, the bytes handed on are zlib's, and the stream is
// taken as whole only when zlib takes it.
TEST(ParallelInflaterTest, DamagedStreamsHandOnOnlyZlibsBytes) {
  const Bytes data = TextThenNoise(3 << 20, 256 << 10, 5);
  const Bytes packed = DeflateWith(data, 6, Z_DEFAULT_STRATEGY);
  uint32_t seed = 1;
  for (int trial = 0; trial < 12; ++trial) {
    seed = seed * 1103515245u + 12345u;
    Bytes damaged = packed;
    const size_t at = (seed >> 4) % damaged.size();
    damaged[at] ^= static_cast<uint8_t>(1u << (seed % 8));
    if (trial == 11) damaged.resize(at);  // cut short
    // zlib reads on into what follows the stream in the file, as the decoder does.
    Bytes file = damaged;
    file.insert(file.end(), 8, kTrailerByte);
    bool whole = false;
    const Bytes expected = Inflate(file, &whole);
    for (const auto way : kWays) {
      const ParallelRun run = Parallel(damaged, 128 << 10, 0, 0, way);
      SCOPED_TRACE(testing::Message() << "trial " << trial << " at " << at << " whole " << whole
                                      << " way " << static_cast<int>(way));
      ASSERT_LE(run.out.size(), expected.size());
      EXPECT_TRUE(std::equal(run.out.begin(), run.out.end(), expected.begin()));
      if (run.outcome == rawinflate::ParallelOutcome::kDone) {
        EXPECT_TRUE(whole);
        EXPECT_EQ(run.out.size(), expected.size());
      } else {
        EXPECT_EQ(run.outcome, rawinflate::ParallelOutcome::kGaveUp);
      }
    }
  }
}

}  // namespace
