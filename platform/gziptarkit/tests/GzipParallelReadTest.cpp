// A long gzip member read on every core gives the bytes and the result the
// serial reading gives, whole or damaged, one member or several, and lists as
// the whole of its members.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ByteText.h"
#include "GzipReader.h"
#include "ResultCodes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One gzip member; `flushEvery` > 0 ends a block with an empty stored one that often.
Bytes GzipMember(const Bytes& data, int level, size_t flushEvery = 0) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&s, data.size()) + 4096 + data.size() / 1000);
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  size_t at = 0;
  const size_t step = flushEvery > 0 ? flushEvery : data.size() + 1;
  do {
    const size_t n = std::min(step, data.size() - at);
    s.next_in = const_cast<Bytef*>(data.data() + at);
    s.avail_in = static_cast<uInt>(n);
    at += n;
    deflate(&s, at == data.size() ? Z_FINISH : Z_SYNC_FLUSH);
  } while (at < data.size());
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

struct Reading {
  int rc = 0;
  Bytes out;
  // What a listing finds: every member's data as one file.
  int wholeRc = 0;
  uint64_t wholeSize = 0;
  uint32_t wholeCrc = 0;
  unsigned members = 0;
};

Reading Read(const Bytes& file, bool parallel, bool list = false) {
  // Tests of this file may run at once, each in a process of its own.
  const std::string path =
      ::testing::TempDir() + "/parallel-read-" + std::to_string(getpid()) + ".gz";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  setenv("BRONTAL_PARALLEL_INFLATE", parallel ? "1" : "0", 1);
  Reading reading;
  gtkit::GzipReader reader;
  EXPECT_EQ(reader.Open(path), AR_OK);
  reading.rc = reader.InflateAll([&](const uint8_t* data, size_t size) {
    reading.out.insert(reading.out.end(), data, data + size);
    return static_cast<int>(AR_OK);
  });
  if (list)
    reading.wholeRc =
        reader.WholeContent(&reading.wholeSize, &reading.wholeCrc, &reading.members);
  unsetenv("BRONTAL_PARALLEL_INFLATE");
  unlink(path.c_str());
  return reading;
}

// Long enough packed (over 8 MiB) for the parallel road.
Bytes LongMember(uint32_t seed, size_t flushEvery = 0) {
  return GzipMember(EntryLinesThenNoise(10 << 20, 7 << 20, seed), 6, flushEvery);
}

TEST(GzipParallelReadTest, LongMembersReadAsSerially) {
  const Bytes single = LongMember(1);
  Bytes several = LongMember(2, 100000);
  // Empty, one byte, long, and long but of noise (left to one thread).
  for (const Bytes& small : {GzipMember({}, 6), GzipMember({'x'}, 9), LongMember(3),
                             GzipMember(EntryLinesThenNoise(0, 9 << 20, 5), 6)})
    several.insert(several.end(), small.begin(), small.end());
  for (const Bytes* file : {&single, static_cast<const Bytes*>(&several)}) {
    const Reading serial = Read(*file, false);
    ASSERT_EQ(serial.rc, AR_OK);
    const Reading parallel = Read(*file, true, true);
    EXPECT_EQ(parallel.rc, AR_OK);
    EXPECT_TRUE(parallel.out == serial.out);
    EXPECT_EQ(parallel.wholeRc, AR_OK);
    EXPECT_EQ(parallel.wholeSize, serial.out.size());
    EXPECT_EQ(parallel.wholeCrc,
              crc32(0, serial.out.data(), static_cast<uInt>(serial.out.size())));
    EXPECT_EQ(parallel.members, file == &single ? 1u : 5u);
  }
}

TEST(GzipParallelReadTest, ADamagedByteFailsAsSerially) {
  const Bytes whole = LongMember(4);
  // In the first piece, in a later one, in random data, in the CRC and the size.
  const size_t places[] = {5000, whole.size() / 3, whole.size() - 200000, whole.size() - 6,
                           whole.size() - 2};
  for (size_t at : places) {
    SCOPED_TRACE(at);
    Bytes damaged = whole;
    damaged[at] ^= 0x10;
    const Reading serial = Read(damaged, false);
    EXPECT_NE(serial.rc, AR_OK);
    EXPECT_EQ(Read(damaged, true).rc, serial.rc);
  }
  Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  EXPECT_EQ(Read(cut, true).rc, Read(cut, false).rc);
}

}  // namespace
