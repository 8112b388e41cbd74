#include "ParallelInflater.h"

#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

#include "MarkerInflater.h"
#include "WorkerThreads.h"

namespace rawinflate {
namespace {

// A worker also reads as much again past its piece, for the block that crosses
// the piece's end. With at most 6 symbols (12 bytes) per packed byte made, a
// worker holds under 16 MB; more output than that (very repetitive data) sends
// the piece to the serial road.
constexpr size_t kSymbolsPerByte = 6;
constexpr size_t kIoSize = 256 * 1024;

bool ReadAll(int fd, uint8_t* to, size_t size, uint64_t at) {
  while (size > 0) {
    const ssize_t n = pread(fd, to, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    size -= static_cast<size_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return true;
}

// Hands bytes on in order, keeping their CRC-32, their count and the last 32 KiB.
class Output {
 public:
  explicit Output(const std::function<int(const uint8_t*, size_t)>& sink) : sink_(sink) {}

  int Hand(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    crc_ = crc32_z(crc_, data, size);
    size_ += size;
    if (size >= kWindowSize) {
      std::memcpy(window_, data + size - kWindowSize, kWindowSize);
      windowSize_ = kWindowSize;
    } else {
      const size_t keep = std::min(windowSize_, kWindowSize - size);
      std::memmove(window_, window_ + windowSize_ - keep, keep);
      std::memcpy(window_ + keep, data, size);
      windowSize_ = keep + size;
    }
    return sink_(data, size);
  }

  const uint8_t* window() const { return window_; }
  size_t windowSize() const { return windowSize_; }
  uint32_t crc() const { return static_cast<uint32_t>(crc_); }
  uint64_t size() const { return size_; }

 private:
  const std::function<int(const uint8_t*, size_t)>& sink_;
  uLong crc_ = crc32(0, nullptr, 0);
  uint64_t size_ = 0;
  uint8_t window_[kWindowSize];
  size_t windowSize_ = 0;
};

enum class SegmentEnd { kStop, kStreamEnd, kBad, kSinkStopped };

// Decodes from `startBit` of the file, the window known, until a block ends at or
// after `stopBit` or the stream ends; `*endBit` is then where.
SegmentEnd DecodeSerially(int fd, uint64_t fileSize, uint64_t startBit, uint64_t stopBit,
                          Output& output, uint64_t* position, uint64_t* endBit, int* sinkCode) {
  z_stream s{};
  if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return SegmentEnd::kBad;
  struct End {
    z_stream* s;
    ~End() { inflateEnd(s); }
  } end{&s};
  if (output.windowSize() > 0 &&
      inflateSetDictionary(&s, output.window(), static_cast<uInt>(output.windowSize())) != Z_OK)
    return SegmentEnd::kBad;
  uint64_t fed = startBit / 8;
  const unsigned offset = static_cast<unsigned>(startBit % 8);
  if (offset != 0) {
    uint8_t first = 0;
    if (fed >= fileSize || !ReadAll(fd, &first, 1, fed)) return SegmentEnd::kBad;
    inflatePrime(&s, static_cast<int>(8 - offset), first >> offset);
    ++fed;
  }
  std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[kIoSize]);
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[kIoSize]);
  if (in == nullptr || out == nullptr) return SegmentEnd::kBad;
  while (true) {
    if (s.avail_in == 0 && fed < fileSize) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kIoSize, fileSize - fed));
      if (!ReadAll(fd, in.get(), n, fed)) return SegmentEnd::kBad;
      s.next_in = in.get();
      s.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    s.next_out = out.get();
    s.avail_out = static_cast<uInt>(kIoSize);
    // Z_BLOCK returns at each block's end, where the stop is looked for.
    const int ret = inflate(&s, Z_BLOCK);
    const uint64_t at = (fed - s.avail_in) * 8 - static_cast<unsigned>(s.data_type & 63);
    *position = fed - s.avail_in;
    const size_t produced = kIoSize - s.avail_out;
    if (produced > 0 && (*sinkCode = output.Hand(out.get(), produced)) != 0)
      return SegmentEnd::kSinkStopped;
    // Z_BLOCK stops after the last block before looking at what follows it.
    if (ret == Z_STREAM_END || (ret == Z_OK && (s.data_type & 128) && (s.data_type & 64))) {
      *endBit = at;
      return SegmentEnd::kStreamEnd;
    }
    if (ret != Z_OK && !(ret == Z_BUF_ERROR && s.avail_in == 0 && fed < fileSize))
      return SegmentEnd::kBad;
    if ((s.data_type & 128) && at >= stopBit && at > startBit) {
      *endBit = at;
      return SegmentEnd::kStop;
    }
  }
}

struct Job {
  uint64_t index = 0;
  uint64_t base = 0;  // the file offset of the worker's first byte
  std::future<int> done;
  bool ok = false;
  MarkedPiece piece;
};

// Fills the piece's markers from the window it follows and hands its bytes on.
// False when a marker reaches before the stream's start.
bool HandPiece(const MarkedPiece& piece, Output& output, int* sinkCode) {
  uint8_t window[kWindowSize];
  const size_t known = output.windowSize();
  std::memcpy(window + kWindowSize - known, output.window(), known);
  const size_t firstKnown = kWindowSize - known;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kIoSize]);
  if (bytes == nullptr) return false;
  for (size_t at = 0; at < piece.size; at += kIoSize) {
    const size_t n = std::min(kIoSize, piece.size - at);
    const uint16_t* from = piece.out.get() + at;
    for (size_t i = 0; i < n; ++i) {
      const uint16_t v = from[i];
      if (v < 256) {
        bytes[i] = static_cast<uint8_t>(v);
        continue;
      }
      const size_t w = v - kMarker;
      if (w < firstKnown) return false;
      bytes[i] = window[w];
    }
    if ((*sinkCode = output.Hand(bytes.get(), n)) != 0) return true;
  }
  return true;
}

bool Matches(const Job& job, uint64_t bit) {
  const uint64_t base = job.base * 8;
  return bit >= base + job.piece.startBit && bit <= base + job.piece.latestStartBit;
}

}  // namespace

bool ParallelInflateAvailable() {
  // Off unless asked for: it does not yet beat the serial decoder (see bench/).
  const char* asked = std::getenv("BRONTAL_PARALLEL_INFLATE");
  if (asked == nullptr || std::strcmp(asked, "1") != 0) return false;
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

ParallelOutcome ParallelInflate(int fd, uint64_t start, uint64_t fileSize,
                                const std::function<int(const uint8_t*, size_t)>& sink,
                                uint64_t* position, ParallelResult& result,
                                uint64_t pieceSize) {
  result = ParallelResult();
  if (pieceSize == 0) return ParallelOutcome::kGaveUp;
  if (start >= fileSize) return ParallelOutcome::kGaveUp;
  std::unique_ptr<Output> output(new (std::nothrow) Output(sink));
  if (output == nullptr) return ParallelOutcome::kGaveUp;
  const uint64_t pieces = (fileSize - start + pieceSize - 1) / pieceSize;
  // Declared before the workers: their jobs write into these until joined.
  std::atomic<bool> cancel{false};
  std::deque<std::unique_ptr<Job>> jobs;
  WorkerThreads workers;
  struct Cancel {
    std::atomic<bool>& flag;
    ~Cancel() { flag = true; }
  } cancelOnExit{cancel};
  const size_t inFlight = std::max<size_t>(1, workers.window() / 2);
  uint64_t nextIndex = 1;
  auto submit = [&] {
    while (jobs.size() < inFlight && nextIndex < pieces) {
      auto job = std::make_unique<Job>();
      job->index = nextIndex;
      job->base = start + nextIndex * pieceSize;
      Job* j = job.get();
      j->done = workers.Submit([j, fd, fileSize, pieceSize, &cancel] {
        if (cancel) return 0;
        const size_t size =
            static_cast<size_t>(std::min<uint64_t>(fileSize - j->base, 2 * pieceSize));
        std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[size]);
        if (in == nullptr || !ReadAll(fd, in.get(), size, j->base)) return 0;
        const uint64_t searchTo = std::min<uint64_t>(size, pieceSize) * 8;
        j->ok = DecodeMarkedPiece(in.get(), size, 0, searchTo, pieceSize * 8, kSymbolsPerByte * pieceSize, cancel,
                                  j->piece);
        if (!j->ok) j->piece.out.reset();
        return 0;
      });
      jobs.push_back(std::move(job));
      ++nextIndex;
    }
  };

  auto gaveUp = [&] {
    result.size = output->size();
    return ParallelOutcome::kGaveUp;
  };
  auto stopped = [&](int code) {
    result.sinkCode = code;
    result.size = output->size();
    return ParallelOutcome::kStopped;
  };

  uint64_t bit = start * 8;
  while (true) {
    const uint64_t index = (bit / 8 - start) / pieceSize;
    const uint64_t stopBit = index + 1 < pieces ? (start + (index + 1) * pieceSize) * 8 : UINT64_MAX;
    // Pieces the decoding has passed are of no more use.
    while (!jobs.empty() && jobs.front()->index < index) {
      jobs.front()->done.wait();
      jobs.pop_front();
    }
    nextIndex = std::max(nextIndex, index + 1);
    submit();
    if (!jobs.empty() && jobs.front()->index == index) {
      std::unique_ptr<Job> job = std::move(jobs.front());
      jobs.pop_front();
      job->done.wait();
      submit();
      if (job->ok && Matches(*job, bit)) {
        int code = 0;
        *position = job->base + job->piece.endBit / 8;
        if (!HandPiece(job->piece, *output, &code)) return gaveUp();
        if (code != 0) return stopped(code);
        bit = job->base * 8 + job->piece.endBit;
        if (job->piece.final) break;
        continue;
      }
    }
    uint64_t endBit = 0;
    int code = 0;
    const SegmentEnd end =
        DecodeSerially(fd, fileSize, bit, stopBit, *output, position, &endBit, &code);
    if (end == SegmentEnd::kSinkStopped) return stopped(code);
    if (end == SegmentEnd::kBad) return gaveUp();
    bit = endBit;
    if (end == SegmentEnd::kStreamEnd) break;
  }
  result.end = (bit + 7) / 8;
  result.crc = output->crc();
  result.size = output->size();
  return ParallelOutcome::kDone;
}

}  // namespace rawinflate
