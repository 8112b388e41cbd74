#include "ZipExtractPool.h"

#include "MemoryShortage.h"

#include <algorithm>
#include <exception>
#include <cstdlib>

#include "WorkerThreads.h"
#include "ZipParallelDecode.h"

namespace {

constexpr size_t kReadChunk = 256 * 1024;
constexpr auto kHeartbeat = std::chrono::milliseconds(100);
constexpr unsigned kMostWorkers = 64;
// Consecutive entries mostly share a folder. Files made in one folder wait for
// each other (the folder is locked while a name is added), so a batch takes a
// folder's files whole, up to the longest batch, and the workers make files
// each in its own folder; past the shortest batch a new folder starts a new one.
constexpr size_t kBatchEntries = 64;
constexpr size_t kLongestFileBatch = 256;
// A test writes nothing: its batches are longer, so tiny entries cost fewer
// hand-offs (each can wake a thread).
constexpr size_t kTestBatchEntries = 256;
constexpr uint64_t kBatchBytes = 1 << 20;
constexpr size_t kMostQueuedBatches = 12;
// Batches handed on and not done, those waiting for their release included:
// bounds the entries held while an early one takes long.
constexpr size_t kMostPendingBatches = 48;
// Each file handed on holds its folder open until it is done (and itself only
// while a worker writes it); consecutive files in one folder share the folder's
// handle. Counting a handle for each run of files in one folder keeps the
// handles well below the usual limit of 1024 however many workers, and lets
// batches of whole folders keep every worker busy. A test holds none: its
// queue alone bounds it.
constexpr size_t kMostFolderHolds = 512;

// Whether two target paths (relative, "/"-separated) lie in one folder.
bool SameFolder(const std::string& a, const std::string& b) {
  const size_t slash = a.rfind('/');
  const size_t length = slash == std::string::npos ? 0 : slash + 1;
  return b.size() > length && b.compare(0, length, a, 0, length) == 0 && b.find('/', length) == std::string::npos;
}

}  // namespace

namespace {

// BRONTAL_ZIP_WORKERS when it holds a count, else 0.
long WorkersFromEnvironment() {
  const char* text = std::getenv("BRONTAL_ZIP_WORKERS");
  const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return value > 0 ? value : 0;
}

}  // namespace

unsigned ZipWorkerCount(int requested) {
  if (requested > 0) return std::min<unsigned>(static_cast<unsigned>(requested), kMostWorkers);
  if (const long value = WorkersFromEnvironment(); value > 0)
    return std::min<unsigned>(static_cast<unsigned>(value), kMostWorkers);
  return std::min(UsableCores(), kMostWorkers);
}

bool ZipWorkerCountChosen(int requested) { return requested > 0 || WorkersFromEnvironment() > 0; }

ZipExtractPool::ZipExtractPool(unsigned workers, ZipStatusProc minorStatus, ZipStatusProc majorStatus,
                               EntryResults& results, uint64_t totalBytes, void* userData)
    : minorStatus_(minorStatus),
      majorStatus_(majorStatus),
      results_(results),
      totalBytes_(totalBytes),
      userData_(userData) {
  if (workers <= 1) return;
  // A short queue keeps the entries opened ahead (and their memory) bounded.
  queueLimit_ = std::min<size_t>(2 * static_cast<size_t>(workers), kMostQueuedBatches);
  pendingLimit_ = std::max<size_t>(kMostPendingBatches, queueLimit_ + workers);
  // Short of memory or of threads, the pool works with the threads it could
  // start (none: every batch on the calling thread).
  try {
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::exception&) {
  }
}

ZipExtractPool::~ZipExtractPool() {
  if (threads_.empty()) return;
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  workReady_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ZipExtractPool::Stop() { stop_ = true; }

// On the calling thread, whichever batch finished first: the tally keeps the
// earliest entry's result of those as bad.
void ZipExtractPool::Tell(const Failure& failure) {
  // A run ending where a worker found it keeps the batches before that one.
  if (!results_.NoteAt(failure.entry, failure.name, failure.code) && endingAt_.load() == kNotEnding) Stop();
}

void ZipExtractPool::ReportTotal(const char* name, bool now) {
  if (name != nullptr) totalName_.assign(name);
  if (majorStatus_ == nullptr || stop_) return;
  const uint64_t done = bytesDone_.load(std::memory_order_relaxed);
  const int percent = totalBytes_ == 0 ? 0 : static_cast<int>(std::min<uint64_t>(100, done * 100 / totalBytes_));
  const auto clock = std::chrono::steady_clock::now();
  if (!now && percent == lastTotal_ && clock - lastTotalAt_ < kHeartbeat) return;
  lastTotal_ = percent;
  lastTotalAt_ = clock;
  if (majorStatus_(totalName_.c_str(), percent, userData_) != 0) Stop();
}

// Reads the whole entry into its sink, reporting each new percentage: at once
// for a big entry, with its batch's end (in `later`) for a small one, which
// saves a lock and the host a wake-up per entry. An entry that may be decoded
// on every core is tried so first; if that road gives up, its stream passes
// over the bytes already written.
int ZipExtractPool::Decode(ZipExtractJob& job, uint64_t order, std::vector<Progress>* later,
                           std::unique_ptr<char[]>* scratch) {
  // Memory that runs out in an entry fails that entry (and so the run) with its
  // code; on a worker it would otherwise end the program.
  try {
    return DecodeEntry(job, order, later, scratch);
  } catch (const std::exception& e) {
    const int shortage = ShortageCode(e);
    return shortage != 0 ? shortage : ZK_UNEXPECTED;
  }
}

int ZipExtractPool::DecodeEntry(ZipExtractJob& job, uint64_t order, std::vector<Progress>* later,
                                std::unique_ptr<char[]>* scratch) {
  if (Cancelled(order)) return ZK_APP_CANCELLED;
  if (job.sink) {
    if (const int rc = job.sink->Open(); rc != ZK_OK) return rc;
  }
  uint64_t done = 0;
  int lastPercent = -1;
  const auto hand = [&](const void* data, size_t got) -> int {
    if (Cancelled(order)) return ZK_APP_CANCELLED;
    if (got > 0 && job.sink) {
      if (const int rc = job.sink->Write(data, got); rc != ZK_OK) return rc;
    }
    done += got;
    bytesDone_.fetch_add(got, std::memory_order_relaxed);
    const int percent =
        job.size == 0 ? 100 : static_cast<int>(std::min<uint64_t>(100, done * 100 / job.size));
    if (minorStatus_ != nullptr && percent != lastPercent) {
      lastPercent = percent;
      if (threads_.empty()) {
        if (minorStatus_(job.name.c_str(), percent, userData_) != 0) Stop();
        ReportTotal(nullptr, false);
      } else if (job.size < kBatchBytes) {
        later->push_back({job.name.c_str(), percent, order, false});
      } else {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.push_back({job.name.c_str(), percent, order, false});
        hostWanted_ = true;
        hostWake_.notify_one();
      }
    }
    return ZK_OK;
  };
  uint64_t passOver = 0;
  if (const ZipParallelData* parallel = job.source.parallel()) {
    int rc = ZK_OK;
    if (DecodeZipInParallel(*parallel, hand, &rc, &passOver))
      return rc == ZK_OK && Cancelled(order) ? ZK_APP_CANCELLED : rc;
  }

  // A worker keeps one full-size buffer for all its entries; the calling thread
  // takes one fitting each entry.
  const size_t bufferSize =
      scratch != nullptr
          ? kReadChunk
          : static_cast<size_t>(std::min<uint64_t>(kReadChunk, std::max<uint64_t>(job.size + 1, 4096)));
  const std::unique_ptr<ZipEntryStream> stream = job.source.Open();
  std::unique_ptr<char[]> own;
  if (scratch != nullptr && !*scratch) scratch->reset(new char[kReadChunk]);
  if (scratch == nullptr) own.reset(new char[bufferSize]);
  char* const buffer = scratch != nullptr ? scratch->get() : own.get();
  for (;;) {
    if (Cancelled(order)) return ZK_APP_CANCELLED;
    size_t got = 0;
    int rc = stream->Read(buffer, bufferSize, &got);
    if (rc != ZK_OK) return rc;
    const size_t skip = static_cast<size_t>(std::min<uint64_t>(passOver, got));
    passOver -= skip;
    if (skip < got || got == 0) rc = hand(buffer + skip, got - skip);
    if (rc != ZK_OK) return rc;
    if (got == 0) break;
  }
  return Cancelled(order) ? ZK_APP_CANCELLED : ZK_OK;
}

void ZipExtractPool::MarkDone(uint64_t order, std::vector<Progress>* later) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.insert(progress_.end(), later->begin(), later->end());
  later->clear();
  progress_.push_back({nullptr, 0, order, true});
  hostWanted_ = true;
  hostWake_.notify_one();
}

// A batch whose files wait for their release: its worker goes on meanwhile,
// and the calling thread hands it back once every batch before it is done.
void ZipExtractPool::Park(Batch&& batch, std::vector<Progress>* later) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.insert(progress_.end(), later->begin(), later->end());
  later->clear();
  progress_.push_back({nullptr, 0, batch.order, true});
  parked_.push_back(std::move(batch));
  hostWanted_ = true;
  hostWake_.notify_one();
}

void ZipExtractPool::Finish(Batch&& batch) {
  for (size_t i = 0; i < batch.jobs.size(); ++i) {
    ZipExtractJob& job = batch.jobs[i];
    if (job.sink) batch.results[i] = batch.released ? job.sink->Commit() : ZK_APP_CANCELLED;
    // An uncommitted file is removed before anyone learns the entry is done.
    job.sink.reset();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < batch.results.size(); ++i) {
      const int code = batch.results[i];
      if (code == ZK_OK || code == ZK_APP_CANCELLED) continue;
      failures_.push_back({batch.jobs[i].name.c_str(), code, batch.jobs[i].entry});
    }
    folderHoldsFinished_ += batch.folderHolds;
    finished_.push_back(batch.order);
    finishedJobs_.push_back(std::move(batch.jobs));
    --pending_;
  }
  hostWake_.notify_one();
}

void ZipExtractPool::Work() {
  std::vector<Progress> later;
  std::unique_ptr<char[]> scratch;
  for (;;) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workReady_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (queue_.empty()) return;
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    hostWake_.notify_one();  // room in the queue
    if (batch.released) {
      Finish(std::move(batch));
      continue;
    }
    batch.results.assign(batch.jobs.size(), ZK_OK);
    bool anyToCommit = false, ending = false;
    for (size_t i = 0; i < batch.jobs.size(); ++i) {
      ZipExtractJob& job = batch.jobs[i];
      batch.results[i] = ending ? ZK_APP_CANCELLED : Decode(job, batch.order, &later, &scratch);
      // Every later entry would fail too: the other workers leave theirs now.
      if (batch.results[i] != ZK_APP_CANCELLED && batch.results[i] != ZK_CANCELLED &&
          EntryResults::EndsRun(batch.results[i])) {
        ending = true;
        for (uint64_t at = endingAt_.load(); batch.order < at && !endingAt_.compare_exchange_weak(at, batch.order);) {
        }
      }
      job.source = ZipEntrySource();
      // Closed at once, a file waiting for its turn holds no descriptor.
      if (batch.results[i] == ZK_OK && job.sink) batch.results[i] = job.sink->Close();
      if (batch.results[i] != ZK_OK) job.sink.reset();
      anyToCommit |= job.sink != nullptr;
    }
    if (anyToCommit) {
      Park(std::move(batch), &later);
      continue;
    }
    MarkDone(batch.order, &later);
    batch.released = true;
    Finish(std::move(batch));
  }
}

// With `lock` held: parked batches now released go back to the workers, first
// in the queue, to commit their files; after a stop the others are discarded
// here. Released before a stop, later batches may already be
// committed, so a released batch is committed whatever comes after.
bool ZipExtractPool::SettleParked(std::unique_lock<std::mutex>& lock) {
  if (parked_.empty()) return false;
  bool handed = false;
  for (auto it = parked_.begin(); it != parked_.end();) {
    if (it->order < releasedBelow_) {
      it->released = true;
      queue_.push_front(std::move(*it));
      handed = true;
    } else if (Cancelled(it->order)) {
      discarding_.push_back(std::move(*it));
    } else {
      ++it;
      continue;
    }
    it = parked_.erase(it);
  }
  if (handed) workReady_.notify_all();
  if (discarding_.empty()) return handed;
  lock.unlock();
  for (Batch& batch : discarding_) Finish(std::move(batch));
  discarding_.clear();
  lock.lock();
  return true;
}

// Waits on the calling thread, handing the workers' progress to the host (a
// non-zero answer stops every worker), releasing finished files in order and
// forgetting where finished batches landed.
template <class Ready>
void ZipExtractPool::PumpUntil(Ready ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!progress_.empty() || !finished_.empty()) {
      relaying_.swap(progress_);
      forgetting_.swap(finished_);
      freeing_.swap(finishedJobs_);
      failing_.swap(failures_);
      hostWanted_ = false;
      lock.unlock();
      for (const auto& item : relaying_) {
        if (item.done) {
          doneNow_.push_back(item.order);
        } else if (!stop_ && minorStatus_(item.name, item.percent, userData_) != 0) {
          Stop();
        }
      }
      relaying_.clear();
      for (const Failure& failure : failing_) Tell(failure);
      failing_.clear();
      ReportTotal(nullptr, false);
      for (const uint64_t order : forgetting_) Forget(order);
      forgetting_.clear();
      for (auto& jobs : freeing_) jobs.clear();
      lock.lock();
      for (auto& jobs : freeing_) spareJobs_.push_back(std::move(jobs));
      freeing_.clear();
      if (!stop_) {
        doneAhead_.insert(doneNow_.begin(), doneNow_.end());
        while (!doneAhead_.empty() && *doneAhead_.begin() == releasedBelow_ && releasedBelow_ <= endingAt_) {
          doneAhead_.erase(doneAhead_.begin());
          ++releasedBelow_;
        }
      }
      doneNow_.clear();
      SettleParked(lock);
      continue;
    }
    if (stopped() && SettleParked(lock)) continue;
    if (ready()) return;
    // A long quiet spell (one big entry between two percents) still reaches
    // the host, whose window repaints on each report.
    if (hostWake_.wait_for(lock, kHeartbeat) == std::cv_status::timeout) {
      lock.unlock();
      ReportTotal(nullptr, false);
      lock.lock();
    }
  }
}

void ZipExtractPool::Forget(uint64_t order) {
  Landing& landing = landings_[order - landingsBase_];
  for (const auto& key : landing.keys) paths_.Remove(key);
  landing.finished = true;
  while (!landings_.empty() && landings_.front().finished) {
    landings_.pop_front();
    ++landingsBase_;
  }
}

void ZipExtractPool::Submit(ZipExtractJob job) {
  submittedBytes_ += job.size;
  if (threads_.empty()) {
    int rc = Decode(job, 0, nullptr, nullptr);
    job.source = ZipEntrySource();
    if (rc == ZK_OK && job.sink) rc = job.sink->Commit();
    job.sink.reset();
    if (rc != ZK_APP_CANCELLED) Tell({job.name.c_str(), rc, job.entry});
    return;
  }
  if (hostWanted_.load(std::memory_order_relaxed)) PumpUntil([] { return true; });
  const bool file = job.sink != nullptr;
  if (file && FolderHolds() >= kMostFolderHolds) {
    Flush();
    PumpUntil([this] { return FolderHolds() < kMostFolderHolds; });
  }
  const bool newFolder = fillingKeys_.empty() || job.key.empty() || !SameFolder(fillingKeys_.back(), job.key);
  if (newFolder && filling_.jobs.size() >= kBatchEntries && !job.key.empty()) Flush();
  if (file && (newFolder || filling_.jobs.empty())) {
    ++filling_.folderHolds;
    ++folderHoldsSubmitted_;
  }
  if (!job.key.empty()) {
    paths_.Add(job.key);
    fillingKeys_.push_back(std::move(job.key));
  }
  filling_.bytes += job.size;
  const size_t longest = file ? kLongestFileBatch : kTestBatchEntries;
  if (filling_.jobs.capacity() == 0) filling_.jobs.reserve(longest);
  filling_.jobs.push_back(std::move(job));
  if (filling_.jobs.size() >= longest || filling_.bytes >= kBatchBytes) Flush();
}

void ZipExtractPool::Flush() {
  if (filling_.jobs.empty()) return;
  PumpUntil([this] { return queue_.size() < queueLimit_ && pending_ < pendingLimit_; });
  std::vector<ZipExtractJob> spare;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    filling_.order = submitted_++;
    ++pending_;
    queue_.push_back(std::move(filling_));
    if (!spareJobs_.empty()) {
      spare = std::move(spareJobs_.back());
      spareJobs_.pop_back();
    }
  }
  workReady_.notify_one();
  landings_.push_back({std::move(fillingKeys_), false});
  fillingKeys_.clear();
  filling_ = Batch();
  filling_.jobs = std::move(spare);
}

void ZipExtractPool::WaitFor(const std::string& key) {
  if (threads_.empty() || !paths_.Touches(key)) return;
  Flush();
  PumpUntil([&] { return !paths_.Touches(key); });
}

void ZipExtractPool::WaitAll() {
  if (threads_.empty()) return;
  Flush();
  PumpUntil([this] { return pending_ == 0; });
}
