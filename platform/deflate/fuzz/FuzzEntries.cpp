// Mutated Deflate streams decoded in small pieces on every core: the bytes handed
// on are always the one-thread decoder's, which makes the same bytes however its
// input and output are cut and agrees with zlib's, and the stream is taken as
// whole only when zlib takes it.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzEntries.h"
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

// What the one-thread decoder hands on for the stream, up to `limit` bytes, fed
// `inStep` bytes at a time into `outStep` bytes of room that hold `stale`
// before each step (a decoder that counted bytes it never wrote shows them);
// `*bad` when it found bad data rather than running out of input.
std::vector<uint8_t> OneThread(const uint8_t* data, size_t size, size_t limit, size_t inStep,
                               size_t outStep, uint8_t stale, bool* bad) {
  RawInflater inflater;
  inflater.Reset();
  std::vector<uint8_t> out, buffer(outStep);
  size_t taken = 0;
  while (out.size() < limit) {
    std::fill(buffer.begin(), buffer.end(), stale);
    std::ptrdiff_t used = 0;
    size_t produced = 0;
    const size_t n = std::min(inStep, size - taken);
    const RawInflater::Status status =
        inflater.Step(data + taken, n, &used, buffer.data(), buffer.size(), &produced);
    out.insert(out.end(), buffer.data(), buffer.data() + produced);
    if (used > 0) taken += static_cast<size_t>(used);
    *bad = status == RawInflater::kBadData;
    if (status != RawInflater::kMore || (used <= 0 && produced == 0 && taken == size)) break;
  }
  return out;
}

}  // namespace

void FuzzParallelInflateOnce(const uint8_t* data, size_t size) {
  if (size < 2) return;
  // The first byte sets the piece size, small enough that most streams have several.
  const uint64_t pieceSize = 16 * (1 + uint64_t{data[0]});
  ++data;
  --size;
  bool whole = false;
  uint64_t used = 0;
  const std::vector<uint8_t> expected = Inflate(data, size, &whole, &used);
  if (expected.size() >= (64u << 20)) return;

  const int fd = memfd_create("stream", MFD_CLOEXEC);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  // Every piece a worker can make is made by one, however busy the machine;
  // each stream is decoded both ways.
  const char* asked = getenv("BRONTAL_PARALLEL_INFLATE");
  const std::string before = asked != nullptr ? asked : "";
  setenv("BRONTAL_PARALLEL_INFLATE", "1", 1);
  struct Run {
    std::vector<uint8_t> out;
    rawinflate::ParallelResult result;
    rawinflate::ParallelOutcome outcome;
  } runs[2];
  const rawinflate::PieceWay ways[2] = {rawinflate::PieceWay::kMarked, rawinflate::PieceWay::kTwice};
  for (int i = 0; i < 2; ++i) {
    uint64_t position = 0;
    std::vector<uint8_t>& out = runs[i].out;
    runs[i].outcome = rawinflate::ParallelInflate(
        fd, 0, size,
        [&](const uint8_t* bytes, size_t n) {
          out.insert(out.end(), bytes, bytes + n);
          return 0;
        },
        &position, runs[i].result, pieceSize, nullptr, 0, ways[i]);
  }
  close(fd);
  if (asked != nullptr)
    setenv("BRONTAL_PARALLEL_INFLATE", before.c_str(), 1);
  else
    unsetenv("BRONTAL_PARALLEL_INFLATE");
  // The one-thread decoder's bytes depend on the input alone, and are zlib's as
  // far as both go (it may check a block's codes later than zlib does). Only
  // where the input runs out may the last symbols come out or not, as the
  // bits for a pair of them are there or not.
  const size_t limit = expected.size() + (1u << 20);
  bool bad = false, badCut = false;
  std::vector<uint8_t> reference = OneThread(data, size, limit, size, 1 << 16, 0x00, &bad);
  const size_t inStep = 1 + data[size / 2] % 4096, outStep = 1 + data[size - 1] * 97u;
  std::vector<uint8_t> cut = OneThread(data, size, limit, inStep, outStep, 0xEE, &badCut);
  if (bad != badCut || (bad && cut != reference)) abort();
  if (cut.size() > reference.size()) std::swap(cut, reference);
  if (!cut.empty() && std::memcmp(cut.data(), reference.data(), cut.size()) != 0) abort();
  const size_t common = std::min(reference.size(), expected.size());
  if (common > 0 && std::memcmp(reference.data(), expected.data(), common) != 0) abort();
  if (whole && reference != expected) abort();
  for (const Run& run : runs) {
    const std::vector<uint8_t>& out = run.out;
    if (out.size() > reference.size() ||
        (!out.empty() && std::memcmp(out.data(), reference.data(), out.size()) != 0))
      abort();
    if (run.outcome == rawinflate::ParallelOutcome::kDone &&
        (!whole || out.size() != expected.size() || run.result.end != used ||
         run.result.crc != crc32(0, out.data(), static_cast<uInt>(out.size()))))
      abort();
  }
}
