#include "ZipPackPool.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ChangeWhileRead.h"
#include "MemoryShortage.h"
#include "ZipKit.h"
#include "ZipPackedSource.h"

namespace {

constexpr auto kHeartbeat = std::chrono::milliseconds(100);

// One piece of work: a file packed whole (or streamed), or one piece of a file
// packed in pieces.
struct Task {
  size_t job;
  size_t piece;  // SIZE_MAX: the whole file
};

// One job's state as a worker leaves it for the calling thread.
struct Slot {
  std::atomic<uint64_t> done{0};
  std::atomic<bool> finished{false};
  int rc = ZK_OK;  // written before `finished`
  PackedEntry entry;
  // A file packed in pieces: each piece written by the worker that packed it,
  // read by the one that packs the last.
  std::vector<PackedPiece> pieces;
  std::vector<int> pieceRc;
  std::atomic<size_t> piecesLeft{0};
  bool discard = false;  // its pieces are not used: their room is given back
};

// A packer's result, or the code of what it threw: on a worker an exception
// would end the program.
template <typename Pack>
int Caught(Pack&& pack) {
  try {
    return pack();
  } catch (const std::exception& e) {
    const int shortage = ShortageCode(e);
    return shortage != 0 ? shortage : ZK_UNEXPECTED;
  }
}

size_t PieceCount(const ZipPackJob& job, const PackSettings& settings) {
  if (!ZipEntryPacker::PacksInPieces(job.size(), settings)) return 0;
  return static_cast<size_t>((job.size() + ZipEntryPacker::kPieceSize - 1) / ZipEntryPacker::kPieceSize);
}

uint64_t PieceFrom(size_t piece) { return static_cast<uint64_t>(piece) * ZipEntryPacker::kPieceSize; }

uint64_t PieceLength(const ZipPackJob& job, size_t piece) {
  return std::min(ZipEntryPacker::kPieceSize, job.size() - PieceFrom(piece));
}

// The entry of a file whose pieces are all packed. False when the file shrank
// while it was read: it is then packed anew in one stream.
bool JoinPieces(const ZipPackJob& job, const PackSettings& settings, std::vector<PackedPiece>& pieces,
                PackedEntry* entry, bool* discard) {
  *entry = PackedEntry();
  entry->mtime = job.listed.st_mtime;
  entry->level = settings.level;
  *discard = true;
  uint64_t packedSize = 0;
  uint32_t crc = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].size != PieceLength(job, i)) return false;
    packedSize += pieces[i].packedSize;
    crc = static_cast<uint32_t>(crc32_combine(crc, pieces[i].crc, static_cast<z_off_t>(pieces[i].size)));
  }
  // Every piece was whole; whether the file grew or was rewritten while they
  // were read is told by what it is now.
  if (const int fd = open(job.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
    entry->changed = ChangeWhileRead(fd, job.listed, job.size());
    close(fd);
  }
  // Not smaller: stored, as a file packed whole would be.
  if (packedSize >= job.size()) return true;
  *discard = false;
  entry->method = ZIP_CM_DEFLATE;
  entry->packedSize = packedSize;
  entry->size = job.size();
  entry->crc = crc;
  entry->pieces = std::move(pieces);
  return true;
}

}  // namespace

struct ZipPackPool::Run {
  const std::vector<ZipPackJob>& jobs;
  const PackSettings& settings;
  std::vector<Slot> slots;
  std::vector<Task> tasks;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t generation = 0;     // counts changes of the awaited job, under `mutex`
  size_t awaited = SIZE_MAX;   // the job the calling thread waits for, under `mutex`
  bool released = false;       // the spill files are read no more, under `mutex`
  std::condition_variable releasing;

  Run(const std::vector<ZipPackJob>& j, const PackSettings& s) : jobs(j), settings(s), slots(j.size()) {
    for (size_t i = 0; i < jobs.size(); ++i) {
      const size_t pieces = PieceCount(jobs[i], settings);
      if (pieces == 0) {
        tasks.push_back({i, SIZE_MAX});
        continue;
      }
      slots[i].pieces.resize(pieces);
      slots[i].pieceRc.assign(pieces, ZK_OK);
      slots[i].piecesLeft.store(pieces);
      for (size_t p = 0; p < pieces; ++p) tasks.push_back({i, p});
    }
  }

  // Wakes the calling thread only for the job it waits for: it reads the
  // state of any other job when it comes to it, and every needless wake-up
  // takes a core from a worker.
  void Notify(size_t job) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (job != awaited) return;
      ++generation;
    }
    changed.notify_one();
  }

  struct Progress {
    Run* run;
    size_t job;
    static bool Callback(uint64_t done, void* state) {
      auto& p = *static_cast<Progress*>(state);
      p.run->slots[p.job].done.store(done, std::memory_order_relaxed);
      p.run->Notify(p.job);
      return !p.run->stop.load(std::memory_order_relaxed);
    }
  };

  void Finish(size_t job) {
    slots[job].finished.store(true, std::memory_order_release);
    Notify(job);
  }

  void PackWhole(ZipEntryPacker& packer, unsigned id, size_t i) {
    Slot& slot = slots[i];
    Progress progress{this, i};
    slot.rc = Caught(
        [&] { return packer.Pack(jobs[i].path, jobs[i].listed, settings, &Progress::Callback, &progress, &slot.entry); });
    // On disk before the calling thread reads it.
    if (slot.rc == ZK_OK) slot.rc = packer.FlushSpill();
    slot.entry.packer = id;
  }

  void PackPiece(ZipEntryPacker& packer, unsigned id, const Task& task) {
    Slot& slot = slots[task.job];
    const ZipPackJob& job = jobs[task.job];
    PackedPiece& piece = slot.pieces[task.piece];
    slot.pieceRc[task.piece] = Caught([&] {
      return packer.PackPiece(job.path, PieceFrom(task.piece), PieceLength(job, task.piece),
                              task.piece + 1 == slot.pieces.size(), settings.level, &piece);
    });
    if (slot.pieceRc[task.piece] == ZK_OK) slot.pieceRc[task.piece] = packer.FlushSpill();
    piece.packer = id;
    slot.done.fetch_add(piece.size, std::memory_order_relaxed);
    // The worker that packs the last piece makes the entry.
    if (slot.piecesLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) {
      Notify(task.job);
      return;
    }
    const auto failed = std::find_if(slot.pieceRc.begin(), slot.pieceRc.end(), [](int rc) { return rc != ZK_OK; });
    if (failed != slot.pieceRc.end()) {
      slot.rc = *failed;
    } else if (!JoinPieces(job, settings, slot.pieces, &slot.entry, &slot.discard)) {
      slot.done.store(0, std::memory_order_relaxed);
      PackWhole(packer, id, task.job);
    }
    Finish(task.job);
  }

  // Packs tasks until none is left, then keeps the spill file for the writer;
  // the packer goes on this thread once it is released, so the workers
  // close their files at once while the archive reaches the disk.
  void Work(std::unique_ptr<ZipEntryPacker>& packer, unsigned id) {
    for (;;) {
      const size_t t = next.fetch_add(1);
      if (t >= tasks.size() || stop.load()) break;
      const Task& task = tasks[t];
      if (task.piece != SIZE_MAX) {
        PackPiece(*packer, id, task);
      } else {
        PackWhole(*packer, id, task.job);
        Finish(task.job);
      }
    }
    packer->LetGoOfWorkingMemory();
    {
      std::unique_lock<std::mutex> lock(mutex);
      releasing.wait(lock, [this] { return released; });
    }
    packer.reset();
  }

  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    releasing.notify_all();
  }
};

ZipPackPool::ZipPackPool(std::string folder, unsigned workers)
    : folder_(std::move(folder)), workers_(std::max(1u, workers)) {}

ZipPackPool::~ZipPackPool() {
  StopWorkers();
  Release();
  for (auto& thread : threads_) thread.join();
}

void ZipPackPool::StopWorkers() {
  if (run_ != nullptr) run_->stop.store(true);
}

void ZipPackPool::Release() {
  if (run_ != nullptr) run_->Release();
}

int ZipPackPool::PackOnCallingThread(Relay relay, void* userData) {
  if (packers_.empty()) packers_.push_back(std::make_unique<ZipEntryPacker>(folder_));
  ZipEntryPacker& packer = *packers_[0];
  struct Direct {
    Relay relay;
    void* userData;
    size_t index;
    static bool Callback(uint64_t done, void* state) {
      auto& d = *static_cast<Direct*>(state);
      return d.relay(d.index, done, d.userData);
    }
  };
  packed_.assign(jobs_.size(), PackedEntry());
  for (size_t i = 0; i < jobs_.size(); ++i) {
    Direct direct{relay, userData, i};
    const ZipPackJob& job = jobs_[i];
    // The same pieces as on several workers, so the archive is the same.
    std::vector<PackedPiece> pieces(PieceCount(job, settings_));
    uint64_t done = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
      if (int rc = packer.PackPiece(job.path, PieceFrom(p), PieceLength(job, p), p + 1 == pieces.size(),
                                    settings_.level, &pieces[p]);
          rc != ZK_OK) {
        failedJob_ = i;
        return rc;
      }
      done += pieces[p].size;
      if (!relay(i, done, userData)) return ZK_APP_CANCELLED;
    }
    bool discard = false;
    const bool joined = !pieces.empty() && JoinPieces(job, settings_, pieces, &packed_[i], &discard);
    if (discard) {
      if (int rc = packer.FlushSpill(); rc != ZK_OK) return rc;
      for (const PackedPiece& piece : pieces) packer.Discard(piece.offset, piece.packedSize);
    }
    if (joined) continue;
    if (int rc = packer.Pack(job.path, job.listed, settings_, &Direct::Callback, &direct, &packed_[i]);
        rc != ZK_OK) {
      failedJob_ = i;
      return rc;
    }
  }
  return packer.FlushSpill();
}

int ZipPackPool::Start(std::vector<ZipPackJob> jobs, const PackSettings& settings, Relay relay, void* userData) {
  jobs_ = std::move(jobs);
  settings_ = settings;
  relay_ = relay;
  userData_ = userData;
  auto run = std::make_unique<Run>(jobs_, settings_);
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(workers_, run->tasks.size()));
  if (threads <= 1) return PackOnCallingThread(relay, userData);

  run_ = std::move(run);
  const size_t base = packers_.size();
  for (unsigned t = 0; t < threads; ++t) packers_.push_back(std::make_unique<ZipEntryPacker>(folder_));
  // Short of memory or of threads, the workers that started share the work;
  // with none it is packed here.
  try {
    threads_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
      threads_.emplace_back([this, base, t] { run_->Work(packers_[base + t], static_cast<unsigned>(base + t)); });
  } catch (const std::exception& e) {
    if (ShortageCode(e) == 0) throw;
  }
  if (threads_.empty()) {
    run_.reset();
    packers_.resize(base);
    return PackOnCallingThread(relay, userData);
  }
  return ZK_OK;
}

int ZipPackPool::Take(size_t index, PackedEntry* entry) {
  if (run_ == nullptr) {
    *entry = std::move(packed_[index]);
    return ZK_OK;
  }
  // Progress reaches the host file by file in job order, as on one thread.
  Run& run = *run_;
  Slot& slot = run.slots[index];
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.awaited = index;
  }
  int rc = ZK_OK;
  uint64_t relayed = 0;
  bool quiet = false;
  for (;;) {
    const bool finished = slot.finished.load(std::memory_order_acquire);
    const uint64_t done = slot.done.load(std::memory_order_relaxed);
    // A quiet spell is relayed too, so the host's window stays alive while
    // every worker is inside one long block.
    if (done != relayed || quiet) {
      relayed = done;
      if (!relay_(index, done, userData_)) {
        rc = ZK_APP_CANCELLED;
        break;
      }
    }
    if (finished) {
      rc = slot.rc;
      break;
    }
    std::unique_lock<std::mutex> lock(run.mutex);
    quiet = !run.changed.wait_for(lock, kHeartbeat, [&] { return run.generation != seen_; });
    seen_ = run.generation;
  }
  if (rc != ZK_OK) {
    StopWorkers();
    return rc;
  }
  // Every worker writes out its packed bytes before it finishes a job.
  if (slot.discard)
    for (const PackedPiece& piece : slot.pieces) packers_[piece.packer]->Discard(piece.offset, piece.packedSize);
  *entry = std::move(slot.entry);
  if (index + 1 == jobs_.size()) StopWorkers();
  return ZK_OK;
}

ZipPackedSource* ZipPackPool::SourceOf(const PackedEntry& entry) {
  std::vector<ZipPackedSource::Range> ranges;
  if (entry.pieces.empty()) ranges.push_back({packers_[entry.packer]->spillFd(), entry.offset, entry.packedSize});
  for (const PackedPiece& piece : entry.pieces)
    ranges.push_back({packers_[piece.packer]->spillFd(), piece.offset, piece.packedSize});
  sources_.push_back(std::make_unique<ZipPackedSource>(entry, std::move(ranges)));
  return sources_.back().get();
}
