#include "ParallelInflater.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "MarkerInflater.h"
#include "RawInflater.h"
#include "WorkerThreads.h"

namespace rawinflate {
namespace {

// A worker reads its piece and kMargin past it, for the block that crosses the
// piece's end (a longer one ends the piece early), and makes at most 14 bytes
// (7 marked symbols) per packed byte of it; a piece that would make more ends
// early and the rest is decoded here. With 1 MiB pieces a piece in flight
// holds under 16 MB, and there is one for each busy thread, plus one.
constexpr size_t kBytesPerPackedByte = 14;
constexpr size_t kIoSize = 256 * 1024;
constexpr uint64_t kMargin = 256 * 1024;

PieceRoom RoomFor(uint64_t pieceSize) {
  return {static_cast<size_t>(kBytesPerPackedByte * pieceSize) + kIoSize};
}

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

  // `crc`, when given, is that of the bytes, found where they were made.
  int Hand(const uint8_t* data, size_t size, const uint32_t* crc = nullptr) {
    if (size == 0) return 0;
    crc_ = crc != nullptr ? static_cast<uint32_t>(crc32_combine64(crc_, *crc, static_cast<z_off64_t>(size)))
                          : RawInflater::Crc32(crc_, data, size);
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
  // Room for bytes made from marked symbols before they are handed on.
  uint8_t* scratch() { return scratch_; }
  uint32_t crc() const { return crc_; }
  uint64_t size() const { return size_; }

 private:
  const std::function<int(const uint8_t*, size_t)>& sink_;
  uint32_t crc_ = 0;
  uint64_t size_ = 0;
  uint8_t window_[kWindowSize];
  size_t windowSize_ = 0;
  uint8_t scratch_[kIoSize];
};

enum class SegmentEnd { kStop, kStreamEnd, kBad, kSinkStopped };

// Counts the workers' finished tasks, so the reading thread, while it waits for
// the piece it needs, passes windows on and starts pieces as others finish.
class Progress {
 public:
  void Tick() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  uint64_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }
  // A task's future is ready only after its last tick: the wait is short.
  void WaitPast(uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::microseconds(500), [&] { return count_ != seen; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t count_ = 0;
};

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
  // kAsked: the window at `askedStart` is given to a piece still decoding,
  // whose worker fills the head itself if the piece starts there.
  enum State { kQueued, kRunning, kTaken, kNone, kAsked };
  uint64_t index = 0;
  uint64_t base = 0;  // the file offset of the worker's first byte
  uint64_t stop = 0;  // the file bit the piece should end at or after, at a block's end
  // Decoded from a known block start, `startBit` bits past `base`: the
  // stream's, or where the piece before is known to end when the start found
  // was another; with the window too (`knownSize` bytes of it) when that is known.
  bool exact = false;
  bool decodeKnown = false;
  uint64_t startBit = 0;
  size_t knownSize = kWindowSize;
  std::atomic<int> state{kQueued};
  std::future<int> done;
  bool ok = false;
  MarkedPiece piece;
  // Kept from job to job with the piece's buffers: fresh pages cost more than
  // decoding into pages already there.
  std::unique_ptr<uint8_t[], Unmap> in;
  // The head's markers filled by a worker from the piece before's last 32 KiB,
  // taken only if that is the window when the piece is handed on.
  std::atomic<int> fillState{kNone};
  uint64_t askedStart = 0;
  std::future<int> filled;
  bool headFilled = false;
  uint32_t headCrc = 0;
  bool windowKnown = false;  // the real window, found along pieces that follow each other
  uint8_t window[kWindowSize];
  // The window of the piece after, made before the head is filled in place
  // (its symbols are gone then): the next piece need not wait for the fill.
  bool afterKnown = false;
  uint8_t after[kWindowSize];
  // Set by the decoding worker once the piece and `after` are whole, before it
  // fills the head: the pieces after it need not wait for that.
  std::atomic<bool> afterShown{false};
  // The writer behind the sink may hold the piece's bytes until it has written this many spans.
  uint64_t keptUntil = 0;
};

void RunJob(Job* j, int fd, uint64_t fileSize, uint64_t pieceSize, uint64_t margin,
            PieceRoom room, const std::atomic<bool>& cancel) {
  const size_t size =
      static_cast<size_t>(std::min<uint64_t>(fileSize - j->base, j->stop / 8 - j->base + margin));
  if (MapBytes(size, j->in) == nullptr || !ReadAll(fd, j->in.get(), size, j->base)) return;
  const uint64_t stopBit = j->stop - j->base * 8;
  if (!j->exact) {
    const uint64_t searchTo = std::min<uint64_t>(size, pieceSize) * 8;
    j->ok = DecodeMarkedPiece(j->in.get(), size, 0, searchTo, stopBit, room, cancel, j->piece);
  } else if (j->decodeKnown) {
    j->ok = DecodeKnownPiece(j->in.get(), size, j->startBit, stopBit,
                             j->window + kWindowSize - j->knownSize, j->knownSize, room, j->piece);
  } else {
    j->ok = DecodeMarkedPiece(j->in.get(), size, j->startBit, j->startBit + 1, stopBit, room,
                              cancel, j->piece, true);
  }
}

// The last 32 KiB a decoded piece makes, its markers filled from its own window:
// the window of the piece after it. Made before the head is filled in place.
// False when the piece makes less.
bool WindowAfter(const Job& job, uint8_t* window) {
  const MarkedPiece& piece = job.piece;
  if (piece.headSize + piece.tailSize < kWindowSize) return false;
  const size_t fromTail = std::min(piece.tailSize, kWindowSize);
  const size_t fromHead = kWindowSize - fromTail;
  ResolveMarkers(piece.symbols() + piece.headSize - fromHead, fromHead, job.window, window);
  std::memcpy(window + fromHead, piece.bytes() + piece.tailSize - fromTail, fromTail);
  return true;
}

// Makes the head's bytes where its symbols were (byte i over the first half of
// symbol i, which is read before), from a whole window; their CRC-32.
uint32_t FillHead(MarkedPiece& piece, const uint8_t* window) {
  uint16_t* symbols = piece.head + kWindowSize;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(symbols);
  ResolveMarkers(symbols, piece.headSize, window, bytes);
  return RawInflater::Crc32(0, bytes, piece.headSize);
}

// Fills the piece's markers from the window it follows and hands its bytes on.
// False when a marker reaches before the stream's start.
bool HandPiece(const MarkedPiece& piece, Output& output, int* sinkCode) {
  uint8_t window[kWindowSize];
  const size_t known = output.windowSize();
  std::memcpy(window + kWindowSize - known, output.window(), known);
  const size_t firstKnown = kWindowSize - known;
  if (piece.headSize > 0) {
    uint8_t* bytes = output.scratch();
    for (size_t at = 0; at < piece.headSize; at += kIoSize) {
      const size_t n = std::min(kIoSize, piece.headSize - at);
      const uint16_t* from = piece.symbols() + at;
      if (firstKnown == 0) {
        ResolveMarkers(from, n, window, bytes);
        if ((*sinkCode = output.Hand(bytes, n)) != 0) return true;
        continue;
      }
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
      if ((*sinkCode = output.Hand(bytes, n)) != 0) return true;
    }
  }
  *sinkCode = output.Hand(piece.bytes(), piece.tailSize, &piece.tailCrc);
  return true;
}

bool Matches(const Job& job, uint64_t bit) {
  const uint64_t base = job.base * 8;
  return bit >= base + job.piece.startBit && bit <= base + job.piece.latestStartBit;
}

// The machine's cores that no other thread keeps busy right now, this one's
// own included, at most `usable`: the kernel's count of threads ready to run.
unsigned IdleCores(unsigned usable) {
  const int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return usable;
  std::string text;
  char buffer[16384];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  const size_t at = text.find("\nprocs_running ");
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (at == std::string::npos || online <= 0) return usable;
  const long running = std::strtol(text.c_str() + at + 15, nullptr, 10);
  const long idle = online - std::max(0L, running - 1);
  return static_cast<unsigned>(std::clamp<long>(idle, 1, usable));
}

}  // namespace

uint64_t ParallelInflateMinimum() {
  const unsigned cores = UsableCores();
  const char* asked = std::getenv("BRONTAL_PARALLEL_INFLATE");
  if (asked != nullptr && std::strcmp(asked, "0") == 0) return UINT64_MAX;
  if (asked != nullptr && std::strcmp(asked, "1") == 0)
    return cores >= 2 ? kParallelAskedMinimum : UINT64_MAX;
  // Pieces cost about twice the serial decoder's time: on cores other work
  // keeps busy they lose to it, so only idle ones count.
  return cores >= kParallelCores && IdleCores(cores) >= kParallelCores ? kParallelMinimum : UINT64_MAX;
}

bool ParallelPaysFor(uint64_t pieceSize) {
  const char* asked = std::getenv("BRONTAL_PARALLEL_INFLATE");
  if (pieceSize >= kParallelPiece || (asked != nullptr && std::strcmp(asked, "1") == 0)) return true;
  return IdleCores(UsableCores()) >= kParallelCoresShrinkingMuch;
}

ParallelOutcome ParallelInflate(int fd, uint64_t start, uint64_t fileSize,
                                const std::function<int(const uint8_t*, size_t)>& sink,
                                uint64_t* position, ParallelResult& result,
                                uint64_t pieceSize, WriteBehind* behind, uint64_t roomPiece) {
  result = ParallelResult();
  if (pieceSize == 0) return ParallelOutcome::kGaveUp;
  if (start >= fileSize) return ParallelOutcome::kGaveUp;
  std::unique_ptr<Output> output(new (std::nothrow) Output(sink));
  if (output == nullptr) return ParallelOutcome::kGaveUp;
  const uint64_t pieces = (fileSize - start + pieceSize - 1) / pieceSize;
  const PieceRoom room = RoomFor(std::max(pieceSize, roomPiece));
  // Small pieces (tests) get a small margin too, so pieces that end early are
  // common; not small pieces of shrinking data, whose blocks stay long.
  const uint64_t margin = std::min(kMargin, std::max(pieceSize, roomPiece));
  // Declared before the workers: their jobs write into these until joined.
  std::atomic<bool> cancel{false};
  Progress progress;
  std::deque<std::unique_ptr<Job>> jobs;
  std::vector<std::unique_ptr<Job>> retired;
  // This thread and a writer behind set the run's pace: the writer has a core
  // of its own, and both run before the workers when they wake.
  WorkerThreads workers(behind != nullptr ? 1 : 0, 1);
  struct Cancel {
    std::atomic<bool>& flag;
    ~Cancel() { flag = true; }
  } cancelOnExit{cancel};
  // Before the pieces' memory goes, the writer behind lets go of it.
  struct Unlend {
    WriteBehind* behind;
    ~Unlend() {
      if (behind != nullptr) behind->WaitWritten(behind->Kept());
    }
  } unlendOnExit{behind};
  // One piece for each worker, and one being written behind: with the reading
  // thread's own, each busy thread's share of memory stays within 16 MB.
  const size_t inFlight = std::max<size_t>(2, workers.window() / 2 + (behind != nullptr ? 1 : 0));
  uint64_t nextIndex = 0;
  const auto ready = [](const std::future<int>& done) {
    return !done.valid() || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  const auto unused = [&](const Job& job) {
    return ready(job.done) && ready(job.filled) &&
           (behind == nullptr || behind->Written() >= job.keptUntil);
  };
  // A retired job's tasks that have not begun are told not to; it is used again
  // once both have ended (waiting here would wait for a worker to come free).
  auto retire = [&](std::unique_ptr<Job> job) {
    int queued = Job::kQueued;
    job->state.compare_exchange_strong(queued, Job::kTaken);
    queued = Job::kQueued;
    job->fillState.compare_exchange_strong(queued, Job::kTaken);
    retired.push_back(std::move(job));
  };
  // Windows go from piece to piece as soon as each is decoded, along pieces
  // each of which starts where the one before ends, beginning where this
  // thread has come to; with its window a piece's markers are filled by a
  // worker, so this thread mostly only hands bytes on. A piece that starts
  // elsewhere (a false start found, or the piece before ended early) is
  // decoded again by a worker from where it should start.
  // A piece decoded again, or filled, is soon waited for: it goes first.
  auto submitJob = [&](Job* j, bool first) {
    auto task = [j, fd, fileSize, pieceSize, margin, room, &cancel, &progress] {
      int queued = Job::kQueued;
      if (cancel || !j->state.compare_exchange_strong(queued, Job::kRunning)) return 0;
      RunJob(j, fd, fileSize, pieceSize, margin, room, cancel);
      // The window came while decoding: the head is filled here, at once,
      // rather than after the reading thread has seen the piece done.
      int asked = Job::kAsked;
      if (j->ok && j->piece.headSize > 0 &&
          j->fillState.compare_exchange_strong(asked, Job::kRunning)) {
        if (Matches(*j, j->askedStart)) {
          j->afterKnown = WindowAfter(*j, j->after);
          j->afterShown.store(true, std::memory_order_release);
          progress.Tick();
          j->headCrc = FillHead(j->piece, j->window);
          j->headFilled = true;
        } else {
          j->fillState = Job::kAsked;
        }
      }
      progress.Tick();
      return 0;
    };
    j->done = first ? workers.SubmitFirst(task) : workers.Submit(task);
  };
  auto repair = [&](Job& job, uint64_t from, const uint8_t* window) {
    job.exact = true;
    job.knownSize = kWindowSize;
    job.base = from / 8;
    job.startBit = from % 8;
    job.ok = false;
    job.state = Job::kQueued;
    job.fillState = Job::kNone;
    job.headFilled = false;
    job.afterKnown = false;
    job.afterShown = false;
    job.windowKnown = job.decodeKnown = window != nullptr;
    if (window != nullptr) std::memcpy(job.window, window, kWindowSize);
    submitJob(&job, true);
  };
  auto fillAhead = [&](uint64_t index, uint64_t from) {
    if (jobs.empty() || jobs.front()->index != index) return;
    uint64_t expect = from;
    bool windowTrue = output->windowSize() == kWindowSize;
    const uint8_t* source = output->window();
    for (size_t i = 0; i < jobs.size(); ++i) {
      Job& job = *jobs[i];
      if (!ready(job.done) &&
          !(job.afterShown.load(std::memory_order_acquire) && Matches(job, expect))) {
        int none = Job::kNone;
        if (windowTrue && !job.windowKnown && expect < job.stop) {
          std::memcpy(job.window, source, kWindowSize);
          job.askedStart = expect;
          job.windowKnown = true;
          job.fillState.compare_exchange_strong(none, Job::kAsked);
        }
        break;
      }
      if (expect >= job.stop) continue;
      if (!job.ok || !Matches(job, expect)) {
        if (!job.exact && ready(job.filled)) repair(job, expect, windowTrue ? source : nullptr);
        break;
      }
      if (!job.windowKnown && windowTrue) {
        std::memcpy(job.window, source, kWindowSize);
        job.windowKnown = true;
      }
      if (job.windowKnown && (job.fillState == Job::kNone || job.fillState == Job::kAsked)) {
        if (job.piece.headSize == 0) {
          job.fillState = Job::kTaken;
        } else {
          job.afterKnown = WindowAfter(job, job.after);
          job.fillState = Job::kQueued;
          Job* j = &job;
          job.filled = workers.SubmitFirst([j, &progress] {
            int queued = Job::kQueued;
            if (!j->fillState.compare_exchange_strong(queued, Job::kRunning)) return 0;
            j->headCrc = FillHead(j->piece, j->window);
            j->headFilled = true;
            progress.Tick();
            return 0;
          });
        }
      }
      if (job.piece.final) break;
      expect = job.base * 8 + job.piece.endBit;
      // Out of room: this thread decodes on to a block's end past the stop.
      if (expect < job.stop) break;
      // The window after it, unless the next piece has it already.
      if (i + 1 < jobs.size() && jobs[i + 1]->windowKnown) {
        windowTrue = true;
        source = jobs[i + 1]->window;
      } else if (job.piece.tailSize >= kWindowSize) {
        windowTrue = true;
        source = job.piece.bytes() + job.piece.tailSize - kWindowSize;
      } else {
        // Made whenever its fill was asked for; not when it makes less than 32 KiB.
        windowTrue = job.windowKnown && job.afterKnown;
        source = job.after;
      }
    }
  };

  // Pieces the workers made that joined, and those that did not: data the
  // workers keep failing on (fixed codes only, blocks longer than the margin)
  // is left to this thread.
  unsigned joined = 0, missed = 0;
  auto submit = [&] {
    // A few pieces first, more as they join: fresh memory is dear, and a
    // stream whose pieces keep failing is left to this thread early.
    const size_t allowed = std::min<size_t>(inFlight, 3 + 3 * size_t{joined});
    while (jobs.size() < allowed && nextIndex < pieces && missed <= joined + 4) {
      std::unique_ptr<Job> job;
      for (auto at = retired.begin(); at != retired.end(); ++at) {
        if (unused(**at)) {
          job = std::move(*at);
          retired.erase(at);
          break;
        }
      }
      // Memory stays bounded: no more jobs than in flight; wait for a retired one.
      if (job == nullptr && !retired.empty() && jobs.size() + retired.size() >= inFlight) {
        job = std::move(retired.front());
        retired.erase(retired.begin());
        job->done.wait();
        if (job->filled.valid()) job->filled.wait();
        if (behind != nullptr) behind->WaitWritten(job->keptUntil);
      }
      if (job == nullptr) job = std::make_unique<Job>();
      job->index = nextIndex;
      job->base = start + nextIndex * pieceSize;
      job->state = Job::kQueued;
      job->ok = false;
      job->fillState = Job::kNone;
      job->filled = std::future<int>();
      job->headFilled = false;
      job->afterKnown = false;
      job->afterShown = false;
      job->windowKnown = false;
      job->keptUntil = 0;
      job->stop = (start + (nextIndex + 1) * pieceSize) * 8;
      // The first piece starts where the stream does, with no window.
      job->exact = job->decodeKnown = nextIndex == 0;
      job->startBit = 0;
      job->knownSize = nextIndex == 0 ? 0 : kWindowSize;
      submitJob(job.get(), false);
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

  // Waits for a task of the piece taken off the front; meanwhile windows go on
  // to the pieces that finish, and pieces are started as others end.
  auto waitFor = [&](std::unique_ptr<Job>& job, std::future<int> Job::*task, uint64_t index,
                     uint64_t from) {
    while (true) {
      const uint64_t seen = progress.count();
      if (ready((*job).*task)) return;
      progress.WaitPast(seen);
      jobs.push_front(std::move(job));
      submit();
      fillAhead(index, from);
      job = std::move(jobs.front());
      jobs.pop_front();
    }
  };

  uint64_t bit = start * 8;
  std::unique_ptr<uint8_t[]> in;
  size_t inSize = 0;
  MarkedPiece piece;
  while (true) {
    const uint64_t index = (bit / 8 - start) / pieceSize;
    const uint64_t stopBit = index + 1 < pieces ? (start + (index + 1) * pieceSize) * 8 : UINT64_MAX;
    // Pieces the decoding has passed are of no more use.
    while (!jobs.empty() && jobs.front()->index < index) {
      retire(std::move(jobs.front()));
      jobs.pop_front();
    }
    if (bit > start * 8) nextIndex = std::max(nextIndex, index + 1);
    submit();
    fillAhead(index, bit);
    if (!jobs.empty() && jobs.front()->index == index) {
      std::unique_ptr<Job> job = std::move(jobs.front());
      jobs.pop_front();
      int queued = Job::kQueued;
      // A piece no worker has begun is decoded here, with its window known.
      const bool begun = !job->state.compare_exchange_strong(queued, Job::kTaken);
      if (begun) waitFor(job, &Job::done, index, bit);
      bool joins = begun && job->ok && Matches(*job, bit);
      if (joins) {
        // A fill no worker has begun is done here rather than waited for;
        // one a worker is doing is waited for, passing windows on meanwhile.
        // One filled by its decoding worker is whole already.
        int queuedFill = Job::kQueued;
        if (job->fillState.compare_exchange_strong(queuedFill, Job::kRunning)) {
          job->headCrc = FillHead(job->piece, job->window);
          job->headFilled = true;
        } else if (job->fillState == Job::kRunning && job->filled.valid()) {
          waitFor(job, &Job::filled, index, bit);
        }
        // Filled from a window that turned out not to be this one: its
        // symbols are gone, so the piece is decoded here.
        joins = !job->headFilled || (output->windowSize() == kWindowSize &&
                                     std::memcmp(output->window(), job->window, kWindowSize) == 0);
      }
      if (joins) {
        ++joined;
        int code = 0;
        bool handed = true;
        *position = job->base + job->piece.endBit / 8;
        if (job->headFilled || job->piece.headSize == 0) {
          // Bytes in the piece's own memory: the writer behind may keep them.
          if (behind != nullptr) behind->Lending(true);
          code = output->Hand(reinterpret_cast<const uint8_t*>(job->piece.symbols()),
                              job->piece.headSize, &job->headCrc);
          if (code == 0)
            code = output->Hand(job->piece.bytes(), job->piece.tailSize, &job->piece.tailCrc);
          if (behind != nullptr) {
            behind->Lending(false);
            job->keptUntil = behind->Kept();
          }
        } else {
          handed = HandPiece(job->piece, *output, &code);
        }
        // Retired even when the run ends here: a fill this thread did in its
        // place may still be queued, and the workers finish their queue before
        // the retired pieces go.
        bit = job->base * 8 + job->piece.endBit;
        const bool final = job->piece.final;
        if (!final && bit < job->stop) ++result.cutPieces;
        retire(std::move(job));
        if (!handed) return gaveUp();
        if (code != 0) return stopped(code);
        if (final) break;
        continue;
      }
      if (begun) ++missed;
      retire(std::move(job));
      submit();
    }
    // Here, with the window known: our own decoder first, zlib's where it
    // cannot go on (a block larger than its room, data it refuses). It stops
    // where the next piece was decoded again from, a block's start it knows.
    uint64_t stopAt = stopBit;
    if (!jobs.empty() && jobs.front()->index == index + 1 && jobs.front()->exact) {
      const uint64_t next = jobs.front()->base * 8 + jobs.front()->startBit;
      if (next > bit && next < stopAt) stopAt = next;
    }
    const uint64_t from = bit / 8;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(
        fileSize - from, (stopAt == UINT64_MAX ? 0 : stopAt / 8 - from) + margin));
    if (in == nullptr || inSize < want) {
      in.reset(new (std::nothrow) uint8_t[want]);
      inSize = in != nullptr ? want : 0;
    }
    if (in != nullptr && ReadAll(fd, in.get(), want, from) &&
        DecodeKnownPiece(in.get(), want, bit - from * 8,
                         stopAt == UINT64_MAX ? UINT64_MAX : stopAt - from * 8,
                         output->window(), output->windowSize(), room, piece)) {
      int code = 0;
      *position = from + piece.endBit / 8;
      if (!HandPiece(piece, *output, &code)) return gaveUp();
      if (code != 0) return stopped(code);
      bit = from * 8 + piece.endBit;
      if (piece.final) break;
      continue;
    }
    uint64_t endBit = 0;
    int code = 0;
    const SegmentEnd end =
        DecodeSerially(fd, fileSize, bit, stopAt, *output, position, &endBit, &code);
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
