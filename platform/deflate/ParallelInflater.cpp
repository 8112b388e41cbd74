#include "ParallelInflater.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MarkerInflater.h"
#include "RawInflater.h"
#include "WholeBytes.h"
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

bool ReadAll(int fd, uint8_t* to, size_t size, uint64_t at) { return whole_bytes::ReadExactlyAt(fd, to, size, at) == 0; }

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

// Input the reading thread's decoder takes at a time, between looks at the pieces.
constexpr size_t kSerialStep = 64 * 1024;

struct Job {
  // kAsked: the window at `askedStart` is given to a piece still decoding,
  // whose worker fills the head itself if the piece starts there.
  enum State { kQueued, kRunning, kTaken, kNone, kAsked };
  uint64_t index = 0;
  uint64_t base = 0;  // the file offset of the worker's first byte
  uint64_t stop = 0;  // the file bit the piece should end at or after, at a block's end
  std::atomic<int> state{kQueued};
  // Set once the reading thread has gone past the piece's start, and at the
  // run's end: the worker stops.
  std::atomic<bool> dropped{false};
  std::future<int> done;
  bool ok = false;
  MarkedPiece piece;
  // Kept from job to job with the piece's buffers: fresh pages cost more than
  // decoding into pages already there.
  std::unique_ptr<uint8_t[], Unmap> in;
  // The head's markers filled by the worker from the piece before's last 32 KiB,
  // taken only if that is the window when the piece is handed on.
  std::atomic<int> fillState{kNone};
  uint64_t askedStart = 0;
  bool headFilled = false;
  uint32_t headCrc = 0;
  bool windowKnown = false;  // the real window, found along pieces that follow each other
  uint8_t window[kWindowSize];
  // The window of the piece after, made before the head is filled in place
  // (its symbols are gone then).
  bool afterKnown = false;
  uint8_t after[kWindowSize];
  // Set by the decoding worker once the piece and `after` are whole, before it
  // fills the head: the pieces after it need not wait for that.
  std::atomic<bool> afterShown{false};
  // The writer behind the sink may hold the piece's bytes until it has written this many spans.
  uint64_t keptUntil = 0;
  // How long its worker took, from the start of its task to its end.
  double seconds = 0;
  size_t inSize = 0;  // bytes read into `in`
  // Decoded twice: the first pass's ending, and the second pass, with the
  // window known, into the piece's memory (`second` as `state`).
  RingEnding ending;
  std::atomic<int> second{kNone};
  std::future<int> secondDone;
  bool secondOk = false;
  uint32_t secondCrc = 0;
  const uint8_t* made = nullptr;  // ending.size bytes once secondOk
  std::unique_ptr<RawInflater> inflater;
  std::vector<uint8_t> tail;

  // A stored block's header is all zero bits up to the byte its length field
  // starts at, so where such a start lies is known only to that byte.
  bool StoredStart() const { return piece.latestStartBit != piece.startBit; }
  uint64_t StartBit() const { return base * 8 + piece.startBit; }
  // The byte the reading thread's decoder takes input up to, before it is
  // stopped there: the start's, or the stored block's length field's.
  uint64_t StopByte() const {
    return StoredStart() ? (base * 8 + piece.latestStartBit + 3) / 8 : StartBit() / 8;
  }
};

void RunJob(Job* j, int fd, uint64_t fileSize, uint64_t pieceSize, uint64_t margin,
            PieceRoom room, bool twice) {
  const size_t size =
      static_cast<size_t>(std::min<uint64_t>(fileSize - j->base, j->stop / 8 - j->base + margin));
  j->inSize = size;
  if (MapBytes(size, j->in) == nullptr || !ReadAll(fd, j->in.get(), size, j->base)) return;
  const uint64_t stopBit = j->stop - j->base * 8;
  const uint64_t searchTo = std::min<uint64_t>(size, pieceSize) * 8;
  j->ok = twice ? DecodeRingPiece(j->in.get(), size, 0, searchTo, stopBit, room, j->dropped,
                                  j->piece, j->ending)
                : DecodeMarkedPiece(j->in.get(), size, 0, searchTo, stopBit, room, j->dropped,
                                    j->piece);
}

// Input the second pass takes at a time, between looks at whether the piece
// is still wanted.
constexpr size_t kSecondStep = 1u << 20;
// Output it makes at a time: its CRC-32 is taken while the bytes are still in
// the core's cache, not read back from memory once the piece is whole.
constexpr size_t kSecondOut = 256u << 10;

// The piece decoded again, from its window, by the one-thread decoder into
// the piece's memory: whole only when that decoder ends exactly where the
// first pass did (at a block's end, or the stream's), with as many bytes.
bool DecodeAgain(Job* j, PieceRoom room) {
  const MarkedPiece& piece = j->piece;
  if (j->inflater == nullptr) j->inflater.reset(new (std::nothrow) RawInflater);
  if (j->inflater == nullptr || !j->inflater->ready()) return false;
  RawInflater& inflater = *j->inflater;
  const size_t size = static_cast<size_t>(j->ending.size);
  // Mapped for the whole room, not this piece's size: a job used again for a
  // piece a little larger would map and fault in every page afresh.
  uint8_t* out = MapBytes(std::max(size, room.bytes), j->piece.memory);
  if (out == nullptr) return false;
  const uint8_t* in = j->in.get();
  const size_t startByte = static_cast<size_t>(piece.startBit / 8);
  const unsigned used = static_cast<unsigned>(piece.startBit % 8);
  if (startByte >= j->inSize ||
      !inflater.StartAt(j->window, kWindowSize, static_cast<uint8_t>(in[startByte] >> used),
                        used != 0 ? 8 - used : 0))
    return false;
  const size_t endByte = static_cast<size_t>(piece.final ? (piece.endBit + 7) / 8 : piece.endBit / 8);
  const unsigned endBits = static_cast<unsigned>(piece.endBit % 8);
  if (endByte > j->inSize || (!piece.final && endBits != 0 && endByte >= j->inSize)) return false;
  std::ptrdiff_t at = static_cast<std::ptrdiff_t>(startByte + (used != 0 ? 1 : 0));
  size_t made = 0;
  uint32_t crc = 0;
  RawInflater::Status status = RawInflater::kMore;
  while (true) {
    if (j->dropped.load(std::memory_order_relaxed)) return false;
    const size_t n = std::min(kSecondStep, endByte - static_cast<size_t>(at));
    std::ptrdiff_t taken = 0;
    size_t produced = 0;
    status = inflater.Step(in + at, n, &taken, out + made, std::min(kSecondOut, size - made),
                           &produced);
    crc = RawInflater::Crc32(crc, out + made, produced);
    at += taken;
    made += produced;
    if (status != RawInflater::kMore || (taken == 0 && produced == 0)) break;
  }
  if (piece.final) {
    if (status != RawInflater::kEnd || static_cast<size_t>(at) != endByte || made != size)
      return false;
  } else {
    if (status != RawInflater::kMore || static_cast<size_t>(at) != endByte) return false;
    const uint8_t last = endBits != 0 ? in[endByte] : 0;
    if (!inflater.EndsAtBlock(last, endBits, false, j->tail) || j->tail.size() != size - made)
      return false;
    std::memcpy(out + made, j->tail.data(), j->tail.size());
    crc = RawInflater::Crc32(crc, out + made, j->tail.size());
  }
  j->made = out;
  j->secondCrc = crc;
  return true;
}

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
// own and `ours` more of this process's included, at most `usable`: the
// kernel's count of threads ready to run.
unsigned IdleCores(unsigned usable, unsigned ours = 0) {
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
  const long idle = online - std::max(0L, running - 1 - static_cast<long>(ours));
  return static_cast<unsigned>(std::clamp<long>(idle, 1, usable));
}

// Whether BRONTAL_PARALLEL_INFLATE is `value`.
bool Asked(const char* value) {
  const char* asked = std::getenv("BRONTAL_PARALLEL_INFLATE");
  return asked != nullptr && std::strcmp(asked, value) == 0;
}

}  // namespace

uint64_t ParallelInflateMinimum() {
  const unsigned cores = UsableCores();
  if (Asked("0")) return UINT64_MAX;
  if (Asked("1")) return cores >= 2 ? kParallelAskedMinimum : UINT64_MAX;
  const bool idle = cores >= kParallelCores && IdleCores(cores) >= kParallelCores;
  return idle ? kParallelMinimum : UINT64_MAX;
}

bool ParallelPaysFor(uint64_t pieceSize, bool writerBehind) {
  if (Asked("1")) return true;
  const unsigned idle = IdleCores(UsableCores());
  // Decoded twice: on eight quiet cores a 10x member tested in 0.68 of one
  // thread's time; with fewer idle cores or a writer behind, no faster.
  if (PieceWayFor(pieceSize) == PieceWay::kTwice) return !writerBehind && idle >= kTwiceWorkers + 1;
  return idle >= kParallelCores;
}

namespace {

// The workers and the pieces they decode into. A worker on a busy machine
// may take a while to come to a stop: at a run's end its crew is left to a
// thread of its own that waits for them, so the run does not. While a crew
// lingers so, the next run goes without.
struct Crew {
  std::deque<std::unique_ptr<Job>> jobs;
  std::vector<std::unique_ptr<Job>> retired;
  // The workers' own handle on the file, which the caller may close once the
  // run is over.
  struct File {
    int fd = -1;
    ~File() {
      if (fd >= 0) close(fd);
    }
  } file;
  std::unique_ptr<WorkerThreads> workers;  // last: joined before the jobs go

  static std::atomic<bool>& Lingering() {
    static std::atomic<bool> lingering{false};
    return lingering;
  }

  // Workers for the cores no other work keeps busy now, less this thread's
  // and a writer's behind it: this thread decodes at the one-thread
  // decoder's pace whatever else the machine runs, and more threads than
  // cores would only share its core. Should other work come meanwhile, a
  // worker sharing this thread's core takes a tenth of it. Every usable core
  // when asked, the workers then setting the pace.
  static constexpr int kWorkersLower = 10;
  static std::unique_ptr<Crew> Gather(int fd, bool writerBehind) {
    std::unique_ptr<Crew> crew(new (std::nothrow) Crew);
    if (crew == nullptr || Lingering().load()) return crew;
    crew->file.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (crew->file.fd < 0) return crew;
    const unsigned usable = UsableCores();
    const unsigned own = writerBehind ? 2 : 1;
    if (Asked("1")) {
      crew->workers.reset(new (std::nothrow) WorkerThreads(writerBehind ? 1 : 0, 1));
    } else if (const unsigned idle = IdleCores(usable); idle >= own + 2) {
      crew->workers.reset(new (std::nothrow) WorkerThreads(usable - (idle - own), kWorkersLower));
    }
    return crew;
  }

  // `wait`: the workers are waited for here.
  static void Leave(std::unique_ptr<Crew> crew, bool wait) {
    if (crew == nullptr) return;
    // Pieces no worker is decoding give their memory back at once.
    auto let = [](std::unique_ptr<Job>& job) {
      job->dropped = true;
      const auto over = [](std::atomic<int>& state, std::future<int>& done) {
        int queued = Job::kQueued;
        const bool begun = !state.compare_exchange_strong(queued, Job::kTaken);
        return !begun || !done.valid() ||
               done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      };
      const bool first = over(job->state, job->done);
      if (over(job->second, job->secondDone) && first) {
        job->piece.memory.reset();
        job->in.reset();
        job->ending.ring.reset();
      }
    };
    for (auto& job : crew->jobs) let(job);
    for (auto& job : crew->retired) let(job);
    if (crew->workers == nullptr || wait) return;
    Lingering() = true;
    try {
      std::thread([lingering = std::move(crew)]() mutable {
        lingering.reset();
        Lingering() = false;
      }).detach();
    } catch (const std::exception&) {
      Lingering() = false;  // waited for here, as the crew goes
    }
  }
};

// One run of ParallelInflate: the reading thread's decoder, the crew of
// workers and the pieces they decode ahead of it. The reading thread goes
// from block start to block start: at each it takes the piece ready there
// (JoinPiece), or else decodes on itself (StartSerial, DecodeSerially) until
// it comes to the start of a piece that is ready (StopAt).
class ParallelRun {
 public:
  ParallelRun(int fd, uint64_t start, uint64_t fileSize,
              const std::function<int(const uint8_t*, size_t)>& sink, uint64_t* position,
              ParallelResult& result, uint64_t pieceSize, WriteBehind* behind, uint64_t roomPiece,
              PieceWay way)
      : fd_(fd), start_(start), fileSize_(fileSize), sink_(sink), position_(position),
        result_(result), pieceSize_(pieceSize), behind_(behind), roomPiece_(roomPiece),
        twice_(way == PieceWay::kTwice) {}

  ParallelOutcome Run() {
    if (const auto refused = Prepare()) return *refused;
    // Asked for, the next run has its workers too.
    struct Leave {
      std::unique_ptr<Crew>& crew;
      bool wait;
      ~Leave() { Crew::Leave(std::move(crew), wait); }
    } leaveOnExit{crew_, piecesFirst_};
    // Before the pieces' memory goes, the writer behind lets go of it.
    struct Unlend {
      WriteBehind* behind;
      ~Unlend() {
        if (behind != nullptr) behind->WaitWritten(behind->Kept());
      }
    } unlendOnExit{behind_};
    while (true) {
      const std::optional<ParallelOutcome> outcome =
          serialOn_ ? DecodeSerially() : FromBlockStart();
      if (outcome) return *outcome;
    }
  }

 private:
  // The buffers, the decoder and the crew; an outcome when the run cannot start.
  std::optional<ParallelOutcome> Prepare() {
    result_ = ParallelResult();
    if (pieceSize_ == 0) return ParallelOutcome::kGaveUp;
    room_ = RoomFor(std::max(pieceSize_, roomPiece_));
    // Decoded twice, a piece keeps a byte where a marked one keeps a symbol of
    // two: one twice as long fits the same room, and costs half the searches
    // for a start.
    if (twice_) pieceSize_ *= 2;
    if (start_ >= fileSize_) return ParallelOutcome::kGaveUp;
    output_.reset(new (std::nothrow) Output(sink_));
    in_.reset(new (std::nothrow) uint8_t[kSerialStep]);
    out_.reset(new (std::nothrow) uint8_t[kIoSize]);
    serial_.emplace();
    if (output_ == nullptr || in_ == nullptr || out_ == nullptr || !serial_->ready())
      return ParallelOutcome::kGaveUp;
    pieces_ = (fileSize_ - start_ + pieceSize_ - 1) / pieceSize_;
    // Small pieces (tests) get a small margin too, so pieces that end early are
    // common; not small pieces of shrinking data, whose blocks stay long.
    margin_ = std::min(kMargin, std::max(pieceSize_, roomPiece_));
    // This thread decodes on its own, and takes what the workers made when it
    // comes to it: it never waits for them.
    crew_ = Crew::Gather(fd_, behind_ != nullptr);
    if (crew_ == nullptr) return ParallelOutcome::kGaveUp;
    helped_ = crew_->workers != nullptr && crew_->workers->window() > 1;
    piecesFirst_ = helped_ && Asked("1");
    // One piece for each worker, and one being written behind: with the reading
    // thread's own, each busy thread's share of memory stays within 16 MB.
    inFlight_ = std::max<size_t>(
        2, (helped_ ? crew_->workers->window() / 2 : 0) + (behind_ != nullptr ? 1 : 0));
    bit_ = start_ * 8;
    lastLook_ = std::chrono::steady_clock::now();
    return std::nullopt;
  }

  std::deque<std::unique_ptr<Job>>& jobs() { return crew_->jobs; }
  std::vector<std::unique_ptr<Job>>& retired() { return crew_->retired; }

  static bool Ready(const std::future<int>& done) {
    return !done.valid() || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  bool Unused(const Job& job) const {
    return Ready(job.done) && Ready(job.secondDone) &&
           (behind_ == nullptr || behind_->Written() >= job.keptUntil);
  }

  // Decoded twice, a piece's bytes are there once its second pass is done.
  static bool MadeAgain(const Job& job) {
    return job.ok && job.secondDone.valid() && Ready(job.secondDone) && job.secondOk;
  }

  // The first piece ahead is decoded and starts where the output has come to.
  bool FrontPieceHere() {
    return !jobs().empty() && Ready(jobs().front()->done) && jobs().front()->ok &&
           Matches(*jobs().front(), bit_);
  }

  // Pieces ahead of this thread are given out far enough ahead that it does
  // not overtake them while they are decoded: as many as it decodes itself
  // in the time a worker takes for one, by what each has taken so far.
  void NoteWorker(const Job& job) {
    if (!job.ok) return;
    pieceSeconds_ = pieceSeconds_ == 0 ? job.seconds : (3 * pieceSeconds_ + job.seconds) / 4;
  }

  uint64_t Lead() const {
    // Windows pass along pieces that follow each other from this thread's.
    if (twice_) return 1;
    if (pieceSeconds_ == 0 || serialSeconds_ == 0 || serialBytes_ < pieceSize_) return 1;
    const double pieces = pieceSeconds_ * static_cast<double>(serialBytes_) / serialSeconds_ /
                          static_cast<double>(pieceSize_);
    return static_cast<uint64_t>(std::min<double>(pieces, 4.0 * static_cast<double>(inFlight_)));
  }

  // A retired job's task that has not begun is told not to, one running to
  // stop; it is used again once it has ended (never waited for here).
  void Retire(std::unique_ptr<Job> job) {
    if (Ready(job->done)) NoteWorker(*job);
    int queued = Job::kQueued;
    job->state.compare_exchange_strong(queued, Job::kTaken);
    queued = Job::kQueued;
    job->second.compare_exchange_strong(queued, Job::kTaken);
    job->dropped = true;
    retired().push_back(std::move(job));
  }

  // The task holds the job and copies of what it reads, never the run: a
  // crew may outlive it.
  void SubmitJob(Job* j) {
    j->done = crew_->workers->Submit([j, fd = crew_->file.fd, fileSize = fileSize_,
                                      pieceSize = pieceSize_, margin = margin_, room = room_,
                                      twice = twice_] {
      int queued = Job::kQueued;
      if (j->dropped || !j->state.compare_exchange_strong(queued, Job::kRunning)) return 0;
      const auto began = std::chrono::steady_clock::now();
      RunJob(j, fd, fileSize, pieceSize, margin, room, twice);
      // The window came while decoding: the head is filled here, at once.
      int asked = Job::kAsked;
      if (j->ok && j->piece.headSize > 0 &&
          j->fillState.compare_exchange_strong(asked, Job::kRunning)) {
        if (Matches(*j, j->askedStart)) {
          j->afterKnown = WindowAfter(*j, j->after);
          j->afterShown.store(true, std::memory_order_release);
          j->headCrc = FillHead(j->piece, j->window);
          j->headFilled = true;
        } else {
          j->fillState = Job::kAsked;
        }
      }
      j->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      return 0;
    });
  }

  // Windows go from piece to piece as soon as each is decoded, along pieces
  // each of which starts where the one before ends, beginning where the
  // output has come to; the first piece on the way still decoding is given
  // its window, so its worker fills its markers.
  void PassWindows(uint64_t from) {
    uint64_t expect = from;
    bool windowTrue = output_->windowSize() == kWindowSize;
    const uint8_t* source = output_->window();
    for (size_t i = 0; i < jobs().size(); ++i) {
      Job& job = *jobs()[i];
      if (!Ready(job.done) &&
          !(job.afterShown.load(std::memory_order_acquire) && Matches(job, expect))) {
        int none = Job::kNone;
        if (windowTrue && !job.windowKnown && expect < job.stop) {
          std::memcpy(job.window, source, kWindowSize);
          job.askedStart = expect;
          job.windowKnown = true;
          job.fillState.compare_exchange_strong(none, Job::kAsked);
        }
        return;
      }
      if (!job.ok || !Matches(job, expect) || job.piece.final) return;
      if (!job.windowKnown && windowTrue) {
        std::memcpy(job.window, source, kWindowSize);
        job.windowKnown = true;
      }
      if (job.windowKnown && !job.afterKnown && !job.headFilled &&
          job.fillState != Job::kRunning)
        job.afterKnown = WindowAfter(job, job.after);
      expect = job.base * 8 + job.piece.endBit;
      // Out of room: the reading thread decodes on to a block's end past the stop.
      if (expect < job.stop) return;
      if (i + 1 < jobs().size() && jobs()[i + 1]->windowKnown) {
        windowTrue = true;
        source = jobs()[i + 1]->window;
      } else if (job.piece.tailSize >= kWindowSize) {
        windowTrue = true;
        source = job.piece.bytes() + job.piece.tailSize - kWindowSize;
      } else {
        windowTrue = job.windowKnown && job.afterKnown;
        source = job.after;
      }
    }
  }

  // Second passes go ahead of first passes still queued: they are what the
  // output waits for, and a piece this thread comes to before its second pass
  // has run is decoded here instead.
  void SubmitSecond(Job* j) {
    int none = Job::kNone;
    if (!j->second.compare_exchange_strong(none, Job::kQueued)) return;
    j->secondDone = crew_->workers->SubmitFirst([j, room = room_] {
      int queued = Job::kQueued;
      if (j->dropped || !j->second.compare_exchange_strong(queued, Job::kRunning)) return 0;
      j->secondOk = DecodeAgain(j, room);
      return 0;
    });
  }

  // Decoded twice: windows go from piece to piece as soon as each has had its
  // first pass, along pieces each of which starts where the one before ends;
  // `window`, when given, is the one at `from`, where the output has come to
  // or where this thread's own decoding began. A piece whose window is known
  // has its second pass, but for the one at `from`, which this thread decodes
  // itself. A window with no markers left is known whatever the window before.
  void Chain(uint64_t from, const uint8_t* window) {
    uint64_t expect = from;
    const uint8_t* source = window;
    secondPasses_.clear();
    for (const auto& held : jobs()) {
      Job& job = *held;
      if (!Ready(job.done) || !job.ok) {
        source = nullptr;
        expect = UINT64_MAX;
        continue;
      }
      const bool follows = Matches(job, expect);
      if (!job.windowKnown && source != nullptr && follows) {
        std::memcpy(job.window, source, kWindowSize);
        job.windowKnown = true;
      }
      if (job.windowKnown && job.second == Job::kNone &&
          (piecesFirst_ || !(window != nullptr && Matches(job, from))))
        secondPasses_.push_back(&job);
      source = nullptr;
      expect = job.base * 8 + job.piece.endBit;
      if (job.piece.final || expect < job.stop) continue;
      if (!job.afterKnown && (job.windowKnown || !job.ending.marked)) {
        ResolveMarkers(job.ending.window, kWindowSize, job.window, job.after);
        job.afterKnown = true;
      }
      if (job.afterKnown) source = job.after;
    }
    // Each goes to the queue's front: the nearest piece last, to run first.
    for (auto at = secondPasses_.rbegin(); at != secondPasses_.rend(); ++at) SubmitSecond(*at);
  }

  // Other work that comes while the member is decoded is looked for now and
  // then: with fewer than kParallelCores cores left to this thread and its
  // workers, no more pieces are given out until there are again.
  bool StillIdle() {
    if (piecesFirst_) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < std::chrono::milliseconds(20)) return idleNow_;
    lastLook_ = now;
    unsigned busy = 0;
    for (const auto& job : jobs()) busy += job->state == Job::kRunning && !Ready(job->done);
    for (const auto& job : retired()) busy += job->state == Job::kRunning && !Ready(job->done);
    idleNow_ = IdleCores(UsableCores(), busy) >=
               (twice_ ? kTwiceWorkers + (behind_ != nullptr ? 2 : 1) : kParallelCores);
    return idleNow_;
  }

  // Pieces from `from` on, as memory allows: no more than in flight, and a
  // retired one used again only once its worker has let go of it.
  void Submit(uint64_t from) {
    if (!helped_) return;
    nextIndex_ = std::max(nextIndex_, from + Lead());
    // A few pieces first, more as they join: fresh memory is dear, and a
    // stream whose pieces keep failing, or a machine whose cores are all
    // busy, leaves the stream to this thread.
    const size_t allowed = std::min<size_t>(inFlight_, 3 + 3 * size_t{joined_});
    if (jobs().size() < allowed && !StillIdle()) return;
    while (jobs().size() < allowed && nextIndex_ < pieces_ && missed_ <= joined_ + 4 &&
           overtaken_ <= 2 * joined_ + 8) {
      std::unique_ptr<Job> job;
      for (auto at = retired().begin(); at != retired().end(); ++at) {
        if (Unused(**at)) {
          job = std::move(*at);
          retired().erase(at);
          break;
        }
      }
      if (job == nullptr && jobs().size() + retired().size() >= inFlight_) return;
      if (job == nullptr) job = std::make_unique<Job>();
      job->index = nextIndex_;
      job->base = start_ + nextIndex_ * pieceSize_;
      job->state = Job::kQueued;
      job->dropped = false;
      job->ok = false;
      job->fillState = Job::kNone;
      job->headFilled = false;
      job->afterKnown = false;
      job->afterShown = false;
      job->windowKnown = false;
      job->keptUntil = 0;
      job->seconds = 0;
      job->second = Job::kNone;
      job->secondDone = std::future<int>();
      job->secondOk = false;
      job->made = nullptr;
      job->stop = (start_ + (nextIndex_ + 1) * pieceSize_) * 8;
      SubmitJob(job.get());
      jobs().push_back(std::move(job));
      ++nextIndex_;
    }
  }

  // Pieces whose start the decoding has gone past are of no more use: `at` is
  // the bit handed on up to, or with `feeding`, the byte the decoder has taken
  // input up to (a piece may still start in it).
  void RetirePassed(uint64_t at, bool feeding) {
    while (!jobs().empty()) {
      Job& job = *jobs().front();
      bool passed;
      if (!Ready(job.done)) {
        passed = (job.base + pieceSize_) * 8 <= (feeding ? at * 8 : at);
        if (passed) ++overtaken_;
      } else if (!job.ok) {
        passed = true;
        ++missed_;
      } else {
        passed = feeding ? job.StopByte() < at : job.base * 8 + job.piece.latestStartBit < at;
      }
      if (!passed) return;
      Retire(std::move(jobs().front()));
      jobs().pop_front();
    }
  }

  ParallelOutcome GaveUp() {
    result_.size = output_->size();
    return ParallelOutcome::kGaveUp;
  }

  ParallelOutcome Stopped(int code) {
    result_.sinkCode = code;
    result_.size = output_->size();
    return ParallelOutcome::kStopped;
  }

  // At a block start `bit_` with the decoder off: the piece ready here is
  // handed on, or else this thread decodes on from here.
  std::optional<ParallelOutcome> FromBlockStart() {
    RetirePassed(bit_, false);
    Submit((bit_ / 8 - start_) / pieceSize_ + 1);
    const bool windowWhole = output_->windowSize() == kWindowSize;
    if (twice_)
      Chain(bit_, windowWhole ? output_->window() : nullptr);
    else
      PassWindows(bit_);
    if (FrontPieceHere() && (!twice_ || MadeAgain(*jobs().front()))) {
      std::unique_ptr<Job> job = std::move(jobs().front());
      jobs().pop_front();
      // Filled, or decoded again, from a window that turned out not to be
      // this one: the piece is decoded here.
      const bool joins = (!twice_ && !job->headFilled) ||
                         (windowWhole && job->windowKnown &&
                          std::memcmp(output_->window(), job->window, kWindowSize) == 0);
      if (joins) return JoinPiece(std::move(job));
      ++missed_;
      Retire(std::move(job));
    } else if (twice_ && piecesFirst_ && FrontPieceHere() && jobs().front()->secondDone.valid() &&
               !Ready(jobs().front()->secondDone)) {
      // Asked for every core: the second pass is waited for, the windows
      // of pieces whose first pass ends meanwhile passed on as they come.
      jobs().front()->secondDone.wait_for(std::chrono::microseconds(500));
      return std::nullopt;
    } else if (twice_ && FrontPieceHere()) {
      // Its second pass not done: this thread decodes the piece itself (it
      // never waits), and a pass under way stops as the piece is retired.
      // Taking the rest of its bytes should it end first measured no faster.
      Job& job = *jobs().front();
      int waiting = Job::kNone;
      job.second.compare_exchange_strong(waiting, Job::kTaken);
      waiting = Job::kQueued;
      job.second.compare_exchange_strong(waiting, Job::kTaken);
    }
    return StartSerial();
  }

  // Hands on the bytes of a piece a worker made, which starts at `bit_`.
  std::optional<ParallelOutcome> JoinPiece(std::unique_ptr<Job> job) {
    ++joined_;
    ++result_.joinedPieces;
    int code = 0;
    bool handed = true;
    *position_ = job->base + job->piece.endBit / 8;
    if (twice_ || job->headFilled || job->piece.headSize == 0) {
      // Bytes in the piece's own memory: the writer behind may keep them.
      if (behind_ != nullptr) behind_->Lending(true);
      if (twice_) {
        code = output_->Hand(job->made, job->ending.size, &job->secondCrc);
      } else {
        code = output_->Hand(reinterpret_cast<const uint8_t*>(job->piece.symbols()),
                             job->piece.headSize, &job->headCrc);
        if (code == 0)
          code = output_->Hand(job->piece.bytes(), job->piece.tailSize, &job->piece.tailCrc);
      }
      if (behind_ != nullptr) {
        behind_->Lending(false);
        job->keptUntil = behind_->Kept();
      }
    } else {
      handed = HandPiece(job->piece, *output_, &code);
    }
    bit_ = job->base * 8 + job->piece.endBit;
    const bool final = job->piece.final;
    if (!final && bit_ < job->stop) ++result_.cutPieces;
    Retire(std::move(job));
    if (!handed) return GaveUp();
    if (code != 0) return Stopped(code);
    if (final) return Finished();
    return std::nullopt;
  }

  // No piece is ready at `bit_`: this thread's decoder starts there.
  std::optional<ParallelOutcome> StartSerial() {
    const bool windowWhole = output_->windowSize() == kWindowSize;
    const uint64_t byte = bit_ / 8;
    const unsigned used = static_cast<unsigned>(bit_ % 8);
    uint8_t first = 0;
    if (used != 0 && (byte >= fileSize_ || !ReadAll(fd_, &first, 1, byte))) return GaveUp();
    if (!serial_->StartAt(output_->window(), output_->windowSize(),
                          static_cast<uint8_t>(first >> used), used != 0 ? 8 - used : 0))
      return GaveUp();
    fed_ = used != 0 ? byte + 1 : byte;
    serialFrom_ = bit_;
    serialWindowKnown_ = false;
    if (twice_ && windowWhole) {
      if (serialWindow_ == nullptr) serialWindow_.reset(new (std::nothrow) uint8_t[kWindowSize]);
      if (serialWindow_ != nullptr) {
        std::memcpy(serialWindow_.get(), output_->window(), kWindowSize);
        serialWindowKnown_ = true;
      }
    }
    serialOn_ = true;
    return std::nullopt;
  }

  // With the decoder on: it decodes on, up to the start of the nearest piece
  // ahead that is ready, where it is stopped.
  std::optional<ParallelOutcome> DecodeSerially() {
    RetirePassed(fed_, true);
    Submit((fed_ - start_) / pieceSize_ + 1);
    if (twice_)
      Chain(serialWindowKnown_ ? serialFrom_ : UINT64_MAX,
            serialWindowKnown_ ? serialWindow_.get() : nullptr);
    // Asked for every core, the pieces set the pace: one still decoding is
    // waited for rather than decoded here.
    uint64_t waitAt = UINT64_MAX;
    if (piecesFirst_ && !jobs().empty() && !Ready(jobs().front()->done)) {
      if (fed_ >= jobs().front()->base)
        jobs().front()->done.wait();
      else
        waitAt = jobs().front()->base;
    }
    // The nearest piece ahead that is ready is where the decoder stops.
    Job* target = nullptr;
    for (const auto& job : jobs()) {
      // Decoded twice, not the piece this thread decodes itself.
      if (Ready(job->done) && job->ok && job->StopByte() >= fed_ &&
          !(twice_ && Matches(*job, serialFrom_))) {
        target = job.get();
        break;
      }
    }
    uint64_t limit = std::min<uint64_t>({fileSize_, fed_ + kSerialStep, waitAt});
    if (target != nullptr) limit = std::min(limit, target->StopByte());
    if (limit > fed_) {
      if (const auto outcome = DecodeTo(limit)) return outcome;
    }
    if (target == nullptr || fed_ != target->StopByte()) return std::nullopt;
    return StopAt(target);
  }

  // The decoder takes the input up to the file offset `limit`, handing on what it makes.
  std::optional<ParallelOutcome> DecodeTo(uint64_t limit) {
    const size_t n = static_cast<size_t>(limit - fed_);
    const auto began = std::chrono::steady_clock::now();
    if (!ReadAll(fd_, in_.get(), n, fed_)) return GaveUp();
    std::ptrdiff_t taken = 0;
    while (true) {
      std::ptrdiff_t used = 0;
      size_t produced = 0;
      const RawInflater::Status status = serial_->Step(
          in_.get() + taken, n - static_cast<size_t>(taken), &used, out_.get(), kIoSize, &produced);
      taken += used;
      *position_ = fed_ + static_cast<uint64_t>(std::max<std::ptrdiff_t>(taken, 0));
      if (produced > 0) {
        const int code = output_->Hand(out_.get(), produced);
        if (code != 0) return Stopped(code);
      }
      if (status == RawInflater::kEnd) {
        // `taken` may reach back before this step's input, never before the stream.
        result_.end = static_cast<uint64_t>(static_cast<int64_t>(fed_) + taken);
        result_.crc = output_->crc();
        result_.size = output_->size();
        return ParallelOutcome::kDone;
      }
      if (status != RawInflater::kMore) return GaveUp();
      if (static_cast<size_t>(taken) >= n && produced < kIoSize) break;
    }
    serialSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    serialBytes_ += n;
    fed_ = limit;
    if (limit == fileSize_) return GaveUp();  // the data ends before its last block
    return std::nullopt;
  }

  // The decoder has taken the input up to where `target` starts: stopped
  // there if a block starts there, else the piece is of no use.
  std::optional<ParallelOutcome> StopAt(Job* target) {
    const bool stored = target->StoredStart();
    const unsigned bits = stored ? 0 : static_cast<unsigned>(target->StartBit() % 8);
    uint8_t last = 0;
    if (bits != 0 && !ReadAll(fd_, &last, 1, fed_)) return GaveUp();
    if (serial_->EndsAtBlock(last, bits, stored, tail_)) {
      const int code = output_->Hand(tail_.data(), tail_.size());
      if (code != 0) return Stopped(code);
      bit_ = stored ? target->base * 8 + target->piece.latestStartBit : target->StartBit();
      serialOn_ = false;
      return std::nullopt;
    }
    // A false start the worker took for a block's.
    ++missed_;
    for (auto at = jobs().begin(); at != jobs().end(); ++at) {
      if (at->get() == target) {
        std::unique_ptr<Job> job = std::move(*at);
        jobs().erase(at);
        Retire(std::move(job));
        break;
      }
    }
    return std::nullopt;
  }

  // The last block handed on, at `bit_`.
  ParallelOutcome Finished() {
    result_.end = (bit_ + 7) / 8;
    result_.crc = output_->crc();
    result_.size = output_->size();
    return ParallelOutcome::kDone;
  }

  // What the caller gives.
  const int fd_;
  const uint64_t start_;
  const uint64_t fileSize_;
  const std::function<int(const uint8_t*, size_t)>& sink_;
  uint64_t* const position_;
  ParallelResult& result_;
  uint64_t pieceSize_;
  WriteBehind* const behind_;
  const uint64_t roomPiece_;
  const bool twice_;

  // Set as the run starts.
  PieceRoom room_{};
  std::unique_ptr<Output> output_;
  std::unique_ptr<uint8_t[]> in_;
  std::unique_ptr<uint8_t[]> out_;
  std::optional<RawInflater> serial_;
  uint64_t pieces_ = 0;
  uint64_t margin_ = 0;
  std::unique_ptr<Crew> crew_;
  bool helped_ = false;
  bool piecesFirst_ = false;
  size_t inFlight_ = 2;

  uint64_t nextIndex_ = 1;
  // A worker's time for a piece, the last pieces' average, and this thread's
  // own time and input, for Lead().
  double pieceSeconds_ = 0;
  double serialSeconds_ = 0;
  uint64_t serialBytes_ = 0;
  // Decoded twice: the pieces whose second pass Chain() submits.
  std::vector<Job*> secondPasses_;
  // Pieces the workers made that joined, those that did not, and those this
  // thread overtook: data the workers keep failing on (fixed codes only,
  // blocks longer than the margin), and workers that other work has come to
  // slow down, leave the stream to this thread.
  unsigned joined_ = 0, missed_ = 0, overtaken_ = 0;
  std::chrono::steady_clock::time_point lastLook_;
  bool idleNow_ = true;

  // `bit_`: where the bytes handed on end, a block's start. With the decoder
  // on, `fed_`: the file offset of the next byte it takes.
  uint64_t bit_ = 0;
  bool serialOn_ = false;
  uint64_t fed_ = 0;
  uint64_t serialFrom_ = UINT64_MAX;  // the bit the decoder started at
  // Decoded twice: the window there, for the piece that starts there should
  // its first pass end while this thread decodes it, so the pieces after it
  // have their windows then, not once this thread has come to them.
  std::unique_ptr<uint8_t[]> serialWindow_;
  bool serialWindowKnown_ = false;
  std::vector<uint8_t> tail_;
};

}  // namespace

ParallelOutcome ParallelInflate(int fd, uint64_t start, uint64_t fileSize,
                                const std::function<int(const uint8_t*, size_t)>& sink,
                                uint64_t* position, ParallelResult& result,
                                uint64_t pieceSize, WriteBehind* behind, uint64_t roomPiece,
                                PieceWay way) {
  return ParallelRun(fd, start, fileSize, sink, position, result, pieceSize, behind, roomPiece, way)
      .Run();
}

}  // namespace rawinflate
