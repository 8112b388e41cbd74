// Mutated Deflate streams decoded in small pieces on every core: the bytes handed
// on are always the one-thread decoder's (zlib's, for a stream zlib takes), and
// the stream is taken as whole only when zlib takes it.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ParallelInflater.h"
#include "RawInflater.h"

namespace {

std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, bool* whole, uint64_t* used) {
  z_stream s{};
  inflateInit2(&s, -MAX_WBITS);
  std::vector<uint8_t> out, buffer(1 << 16);
  s.next_in = const_cast<Bytef*>(data);
  s.avail_in = static_cast<uInt>(size);
  int ret = Z_OK;
  while (ret == Z_OK && out.size() < (64u << 20)) {
    s.next_out = buffer.data();
    s.avail_out = static_cast<uInt>(buffer.size());
    ret = inflate(&s, Z_NO_FLUSH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - s.avail_out));
  }
  *whole = ret == Z_STREAM_END;
  *used = s.total_in;
  inflateEnd(&s);
  return out;
}

// What the one-thread decoder hands on for the stream, up to `limit` bytes. On
// a stream zlib refuses, it may make a few bytes more than zlib before it stops
// (ISA-L checks a block's codes as it uses them); the gzip road is exact to it.
std::vector<uint8_t> OneThread(const uint8_t* data, size_t size, size_t limit) {
  RawInflater inflater;
  inflater.Reset();
  std::vector<uint8_t> out, buffer(1 << 16);
  size_t taken = 0;
  while (out.size() < limit) {
    std::ptrdiff_t used = 0;
    size_t produced = 0;
    const RawInflater::Status status =
        inflater.Step(data + taken, size - taken, &used, buffer.data(), buffer.size(), &produced);
    out.insert(out.end(), buffer.data(), buffer.data() + produced);
    if (used > 0) taken += static_cast<size_t>(used);
    if (status != RawInflater::kMore || (used <= 0 && produced == 0)) break;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte sets the piece size, small enough that most streams have several.
  const uint64_t pieceSize = 16 * (1 + uint64_t{data[0]});
  ++data;
  --size;
  bool whole = false;
  uint64_t used = 0;
  const std::vector<uint8_t> expected = Inflate(data, size, &whole, &used);
  if (expected.size() >= (64u << 20)) return 0;

  const int fd = memfd_create("stream", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  std::vector<uint8_t> out;
  uint64_t position = 0;
  rawinflate::ParallelResult result;
  // Every piece a worker can make is made by one, however busy the machine.
  setenv("BRONTAL_PARALLEL_INFLATE", "1", 1);
  const rawinflate::ParallelOutcome outcome = rawinflate::ParallelInflate(
      fd, 0, size,
      [&](const uint8_t* bytes, size_t n) {
        out.insert(out.end(), bytes, bytes + n);
        return 0;
      },
      &position, result, pieceSize);
  close(fd);
  const std::vector<uint8_t> reference = whole ? expected : OneThread(data, size, out.size());
  if (out.size() > reference.size() ||
      (!out.empty() && std::memcmp(out.data(), reference.data(), out.size()) != 0))
    abort();
  if (outcome == rawinflate::ParallelOutcome::kDone &&
      (!whole || out.size() != expected.size() || result.end != used ||
       result.crc != crc32(0, out.data(), static_cast<uInt>(out.size()))))
    abort();
  return 0;
}
