#include "ZipExtractPool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr size_t kReadChunk = 256 * 1024;
constexpr unsigned kMostWorkers = 64;
constexpr size_t kBatchEntries = 64;
constexpr uint64_t kBatchBytes = 1 << 20;
constexpr size_t kMostQueuedBatches = 12;
// Each entry handed on holds its folder open until it is done (and its file
// while a worker writes it): this keeps the handles well below the usual limit
// of 1024 however many workers.
constexpr size_t kMostOpenEntries = 512;

int Severity(int code) { return code == ZK_OK ? 0 : code == ZK_SKIPPED ? 1 : 2; }

}  // namespace

int ZipWorseResult(int current, int next) {
  return Severity(next) > Severity(current) ? next : current;
}

unsigned ZipWorkerCount(int requested) {
  if (requested > 0) return std::min<unsigned>(static_cast<unsigned>(requested), kMostWorkers);
  if (const char* text = std::getenv("BRONTAL_ZIP_WORKERS")) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > 0) return std::min<unsigned>(static_cast<unsigned>(value), kMostWorkers);
  }
  // The cores this process may run on (taskset, containers), not all the machine's.
  cpu_set_t set;
  unsigned cores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMostWorkers);
}

ZipExtractPool::ZipExtractPool(unsigned workers, ZipStatusProc minorStatus, void* userData)
    : minorStatus_(minorStatus), userData_(userData) {
  if (workers <= 1) return;
  // A short queue keeps the decoders opened ahead (and their memory) bounded.
  queueLimit_ = std::min<size_t>(2 * static_cast<size_t>(workers), kMostQueuedBatches);
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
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

void ZipExtractPool::Stop() {
  stop_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  released_.notify_all();
}

int ZipExtractPool::result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

// Reads the whole entry into its sink, reporting each new percentage.
int ZipExtractPool::Decode(ZipExtractJob& job, uint64_t order) {
  const size_t bufferSize =
      static_cast<size_t>(std::min<uint64_t>(kReadChunk, std::max<uint64_t>(job.size + 1, 4096)));
  if (stop_) return ZK_APP_CANCELLED;
  if (job.sink) {
    if (const int rc = job.sink->Open(); rc != ZK_OK) return rc;
  }
  std::unique_ptr<char[]> buffer(new char[bufferSize]);
  uint64_t done = 0;
  int lastPercent = -1;
  for (;;) {
    if (stop_) return ZK_APP_CANCELLED;
    size_t got = 0;
    int rc = job.stream->Read(buffer.get(), bufferSize, &got);
    if (rc == ZK_OK && got > 0 && job.sink) rc = job.sink->Write(buffer.get(), got);
    if (rc != ZK_OK) return rc;
    done += got;
    const int percent =
        job.size == 0 ? 100 : static_cast<int>(std::min<uint64_t>(100, done * 100 / job.size));
    if (minorStatus_ != nullptr && percent != lastPercent) {
      lastPercent = percent;
      if (threads_.empty()) {
        if (minorStatus_(job.name.c_str(), percent, userData_) != 0) Stop();
      } else {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.push_back({job.name, percent, order, false});
        // A small entry's report waits for its batch's end, saving the host a wake-up.
        if (job.size >= kBatchBytes) hostWake_.notify_one();
      }
    }
    if (got == 0) break;
  }
  return stop_ ? ZK_APP_CANCELLED : ZK_OK;
}

void ZipExtractPool::MarkDone(uint64_t order) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.push_back({std::string(), 0, order, true});
  hostWake_.notify_one();
}

bool ZipExtractPool::AwaitRelease(uint64_t order) {
  MarkDone(order);
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [&] { return stop_ || releasedBelow_ > order; });
  // Released before a stop: later batches may already be committed, so this one is too.
  return releasedBelow_ > order;
}

void ZipExtractPool::Finish(const ZipExtractJob& job, int rc) {
  if (rc != ZK_APP_CANCELLED) result_ = ZipWorseResult(result_, rc);
  if (openEntries_ > 0) --openEntries_;
  if (!job.key.empty()) inFlight_.erase(inFlight_.find(job.key));
}

void ZipExtractPool::Work() {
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
    std::vector<int> results(batch.jobs.size(), ZK_OK);
    bool anyToCommit = false;
    for (size_t i = 0; i < batch.jobs.size(); ++i) {
      ZipExtractJob& job = batch.jobs[i];
      results[i] = Decode(job, batch.order);
      job.stream.reset();
      // Closed at once, a file waiting for its turn holds no descriptor.
      if (results[i] == ZK_OK && job.sink) results[i] = job.sink->Close();
      if (results[i] != ZK_OK) job.sink.reset();
      anyToCommit |= job.sink != nullptr;
    }
    const bool release = anyToCommit ? AwaitRelease(batch.order) : (MarkDone(batch.order), true);
    for (size_t i = 0; i < batch.jobs.size(); ++i) {
      ZipExtractJob& job = batch.jobs[i];
      if (job.sink) results[i] = release ? job.sink->Commit() : ZK_APP_CANCELLED;
      // An uncommitted file is removed before anyone learns the entry is done.
      job.sink.reset();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < batch.jobs.size(); ++i) Finish(batch.jobs[i], results[i]);
      --pending_;
    }
    hostWake_.notify_one();
  }
}

// Waits on the calling thread, handing the workers' progress to the host (a
// non-zero answer stops every worker) and releasing finished files in order.
template <class Ready>
void ZipExtractPool::PumpUntil(Ready ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!progress_.empty()) {
      std::vector<Progress> batch;
      batch.swap(progress_);
      lock.unlock();
      std::vector<uint64_t> done;
      for (const auto& item : batch) {
        if (item.done) {
          done.push_back(item.order);
        } else if (!stop_ && minorStatus_(item.name.c_str(), item.percent, userData_) != 0) {
          Stop();
        }
      }
      lock.lock();
      if (!stop_) {
        doneAhead_.insert(done.begin(), done.end());
        const uint64_t before = releasedBelow_;
        while (!doneAhead_.empty() && *doneAhead_.begin() == releasedBelow_) {
          doneAhead_.erase(doneAhead_.begin());
          ++releasedBelow_;
        }
        if (releasedBelow_ != before) released_.notify_all();
      }
      continue;
    }
    if (ready()) return;
    hostWake_.wait(lock);
  }
}

bool ZipExtractPool::Touches(const std::string& key) const {
  if (inFlight_.empty()) return false;
  if (inFlight_.count(key) != 0) return true;
  // A job writing a folder's contents, or the file a folder's name would take.
  const std::string below = key + "/";
  const auto next = inFlight_.lower_bound(below);
  if (next != inFlight_.end() && next->compare(0, below.size(), below) == 0) return true;
  for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
    if (inFlight_.count(key.substr(0, slash)) != 0) return true;
  return false;
}

void ZipExtractPool::Submit(ZipExtractJob job) {
  if (threads_.empty()) {
    int rc = Decode(job, 0);
    if (rc == ZK_OK && job.sink) rc = job.sink->Commit();
    job.sink.reset();
    Finish(ZipExtractJob(), rc);
    return;
  }
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    full = openEntries_ >= kMostOpenEntries;
  }
  if (full) {
    Flush();
    PumpUntil([this] { return openEntries_ < kMostOpenEntries; });
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!job.key.empty()) inFlight_.insert(job.key);
    ++openEntries_;
  }
  filling_.bytes += job.size;
  filling_.jobs.push_back(std::move(job));
  if (filling_.jobs.size() >= kBatchEntries || filling_.bytes >= kBatchBytes) Flush();
}

void ZipExtractPool::Flush() {
  if (filling_.jobs.empty()) return;
  PumpUntil([this] { return queue_.size() < queueLimit_; });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    filling_.order = submitted_++;
    ++pending_;
    queue_.push_back(std::move(filling_));
  }
  filling_ = Batch();
  workReady_.notify_one();
}

void ZipExtractPool::WaitFor(const std::string& key) {
  if (threads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Touches(key)) return;
  }
  Flush();
  PumpUntil([&] { return !Touches(key); });
}

void ZipExtractPool::WaitAll() {
  if (threads_.empty()) return;
  Flush();
  PumpUntil([this] { return pending_ == 0; });
}
