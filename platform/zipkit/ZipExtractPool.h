// Entries decoded (and written) on worker threads while the calling thread keeps
// every conversation with the host: it relays the workers' progress, and a stop
// answered there reaches every worker at its next block.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EntryResults.h"
#include "ZipArchiveData.h"
#include "ZipDecodingStream.h"
#include "ZipKit.h"
#include "ZipPathsInFlight.h"

// Workers for a request's `workers` value (see UnzipRequest).
unsigned ZipWorkerCount(int requested);
// Whether that count was chosen (by the request or BRONTAL_ZIP_WORKERS) rather
// than taken from the machine's cores: then it bounds the run's threads.
bool ZipWorkerCountChosen(int requested);

struct ZipExtractJob {
  std::string name;       // as reported in progress
  uint64_t entry = 0;     // its place in the directory: of failures as bad, the earliest's is the result
  uint64_t size = 0;      // unpacked, for the percentage
  std::string key;        // where it lands; empty when testing
  ZipEntrySource source;  // opened where the entry is decoded
  std::unique_ptr<ZipFileSink> sink;  // null when testing
};

class ZipExtractPool {
 public:
  // With one worker every job runs at once on the calling thread. The overall
  // status tells the share of `totalBytes` decoded so far. The jobs' results go
  // to `results` on the calling thread; one that ends the run stops the pool.
  ZipExtractPool(unsigned workers, ZipStatusProc minorStatus, ZipStatusProc majorStatus,
                 EntryResults& results, uint64_t totalBytes, void* userData);
  ~ZipExtractPool();  // stops and joins the workers
  ZipExtractPool(const ZipExtractPool&) = delete;
  ZipExtractPool& operator=(const ZipExtractPool&) = delete;

  // Hands a job on; waits, relaying progress, while the workers have enough queued.
  void Submit(ZipExtractJob job);
  // Waits until no job in flight lands at, above or below `key`.
  void WaitFor(const std::string& key);
  void WaitAll();
  // Every job still running or queued stops at its next block, leaving nothing.
  void Stop();
  // Stopped, or ending for a failure every later entry would meet too (a full
  // disk, no memory): nothing more is handed on.
  bool stopped() const { return stop_.load() || endingAt_.load() != kNotEnding; }
  // Sends the overall status with `name` (kept) as the current one: always
  // when `now`, else only when the percent moved or the host has waited a while.
  void ReportTotal(const char* name, bool now);
  // Bytes of the jobs handed on so far; bytes of entries never handed on
  // (folders, skips, failures) are counted as done through CountDone.
  uint64_t submittedBytes() const { return submittedBytes_; }
  void CountDone(uint64_t bytes) { bytesDone_.fetch_add(bytes, std::memory_order_relaxed); }

 private:
  // A percentage to relay, or (done) the end of a batch's data.
  struct Progress {
    const char* name = nullptr;
    int percent = 0;
    uint64_t order = 0;
    bool done = false;
  };
  // Consecutive entries handed on together, so a hand-off costs less than the
  // work even for tiny files.
  struct Batch {
    uint64_t order = 0;
    uint64_t bytes = 0;
    uint64_t folderHolds = 0;  // runs of its files in one folder: a folder handle each
    std::vector<ZipExtractJob> jobs;
    // Written and closed, released in entry order: only the files' commits are left.
    bool released = false;
    std::vector<int> results;
  };
  // Where a batch handed on lands, until the calling thread learns it finished.
  struct Landing {
    std::vector<std::string> keys;
    bool finished = false;
  };
  int Decode(ZipExtractJob& job, uint64_t order, std::vector<Progress>* later,
             std::unique_ptr<char[]>* scratch);
  int DecodeEntry(ZipExtractJob& job, uint64_t order, std::vector<Progress>* later,
                  std::unique_ptr<char[]>* scratch);
  void MarkDone(uint64_t order, std::vector<Progress>* later);
  void Park(Batch&& batch, std::vector<Progress>* later);
  void Finish(Batch&& batch);
  bool SettleParked(std::unique_lock<std::mutex>& lock);
  // Whether a job of batch `order` is to be left: after a stop, or after the
  // batch where the run ends.
  bool Cancelled(uint64_t order) const { return stop_.load() || order > endingAt_.load(); }
  void Flush();
  void Work();
  template <class Ready> void PumpUntil(Ready ready);
  void Forget(uint64_t order);
  struct Failure {
    const char* name;
    int code;
    uint64_t entry;
  };
  void Tell(const Failure& failure);
  uint64_t FolderHolds() const { return folderHoldsSubmitted_ - folderHoldsFinished_.load(); }

  ZipStatusProc minorStatus_;
  ZipStatusProc majorStatus_;
  EntryResults& results_;
  uint64_t totalBytes_;
  void* userData_;
  std::atomic<uint64_t> bytesDone_{0};  // decoded by every worker together
  // The calling thread's own.
  std::string totalName_;
  uint64_t submittedBytes_ = 0;
  int lastTotal_ = -1;
  std::chrono::steady_clock::time_point lastTotalAt_{};
  std::atomic<bool> stop_{false};
  // The batch whose entry met a failure that ends the run, set by its worker
  // at once: later batches are left, earlier ones finish and are kept, as one
  // entry at a time would have left them.
  static constexpr uint64_t kNotEnding = UINT64_MAX;
  std::atomic<uint64_t> endingAt_{kNotEnding};
  std::atomic<uint64_t> folderHoldsFinished_{0};  // written under mutex_
  // Progress waits for the host (set and cleared under mutex_): the calling
  // thread relays it between entries, so no worker waits long for its release.
  std::atomic<bool> hostWanted_{false};
  mutable std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable hostWake_;
  // Shared, under mutex_.
  std::deque<Batch> queue_;
  std::vector<Progress> progress_;
  std::vector<Failure> failures_;  // not yet told
  std::vector<uint64_t> finished_;  // batches done with, not yet seen by the calling thread
  // Their jobs, which hold the names their progress and failures show: freed by
  // the calling thread once it has told the host, and their vectors reused.
  std::vector<std::vector<ZipExtractJob>> finishedJobs_;
  std::vector<std::vector<ZipExtractJob>> spareJobs_;
  // Batches written before the ones ahead of them finished: they wait for
  // their release here, so their worker goes on to the next batch.
  std::vector<Batch> parked_;
  // Files are committed in entry order, each once the host has had its progress
  // without stopping: a stop leaves what it would have left one entry at a time.
  uint64_t releasedBelow_ = 0;
  size_t pending_ = 0;  // batches handed on, not yet done
  bool quit_ = false;
  // The calling thread's own.
  Batch filling_;  // not yet handed on
  std::vector<std::string> fillingKeys_;
  uint64_t submitted_ = 0;  // batches handed on
  uint64_t folderHoldsSubmitted_ = 0;
  std::deque<Landing> landings_;  // from batch landingsBase_ on
  uint64_t landingsBase_ = 0;
  ZipPathsInFlight paths_;
  std::set<uint64_t> doneAhead_;
  std::vector<Progress> relaying_;
  std::vector<Failure> failing_;
  std::vector<uint64_t> forgetting_;
  std::vector<std::vector<ZipExtractJob>> freeing_;
  std::vector<uint64_t> doneNow_;
  size_t queueLimit_ = 0;
  size_t pendingLimit_ = 0;  // batches handed on and not done, parked ones included
  std::vector<Batch> discarding_;
  std::vector<std::thread> threads_;
};
