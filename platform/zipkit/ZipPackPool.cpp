#include "ZipPackPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ZipKit.h"

namespace {

constexpr auto kHeartbeat = std::chrono::milliseconds(100);

// One job's state as a worker leaves it for the calling thread.
struct Slot {
  std::atomic<uint64_t> done{0};
  std::atomic<bool> finished{false};
  int rc = ZK_OK;  // written before `finished`
  PackedEntry entry;
};

}  // namespace

struct ZipPackPool::Run {
  const std::vector<ZipPackJob>& jobs;
  const PackSettings& settings;
  std::vector<Slot> slots;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t generation = 0;  // counts changes, under `mutex`

  Run(const std::vector<ZipPackJob>& j, const PackSettings& s) : jobs(j), settings(s), slots(j.size()) {}

  void Notify() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++generation;
    }
    changed.notify_one();
  }

  struct Progress {
    Run* run;
    Slot* slot;
    static bool Callback(uint64_t done, void* state) {
      auto& p = *static_cast<Progress*>(state);
      p.slot->done.store(done, std::memory_order_relaxed);
      p.run->Notify();
      return !p.run->stop.load(std::memory_order_relaxed);
    }
  };

  void Work(ZipEntryPacker& packer, unsigned id) {
    for (;;) {
      const size_t i = next.fetch_add(1);
      if (i >= jobs.size() || stop.load()) break;
      Slot& slot = slots[i];
      Progress progress{this, &slot};
      slot.rc = packer.Pack(jobs[i].path, jobs[i].size, jobs[i].mtime, settings, &Progress::Callback,
                            &progress, &slot.entry);
      slot.entry.packer = id;
      slot.finished.store(true, std::memory_order_release);
      Notify();
    }
  }
};

ZipPackPool::ZipPackPool(std::string folder, unsigned workers)
    : folder_(std::move(folder)), workers_(std::max(1u, workers)) {}

ZipPackPool::~ZipPackPool() = default;

int ZipPackPool::PackOnCallingThread(const std::vector<ZipPackJob>& jobs, const PackSettings& settings,
                                     Relay relay, void* userData, std::vector<PackedEntry>* packed) {
  if (packers_.empty()) packers_.push_back(std::make_unique<ZipEntryPacker>(folder_));
  struct Direct {
    Relay relay;
    void* userData;
    size_t index;
    static bool Callback(uint64_t done, void* state) {
      auto& d = *static_cast<Direct*>(state);
      return d.relay(d.index, done, d.userData);
    }
  };
  for (size_t i = 0; i < jobs.size(); ++i) {
    Direct direct{relay, userData, i};
    const int rc = packers_[0]->Pack(jobs[i].path, jobs[i].size, jobs[i].mtime, settings, &Direct::Callback,
                                     &direct, &(*packed)[i]);
    if (rc != ZK_OK) return rc;
  }
  return ZK_OK;
}

int ZipPackPool::PackAll(const std::vector<ZipPackJob>& jobs, const PackSettings& settings, Relay relay,
                         void* userData, std::vector<PackedEntry>* packed) {
  packed->assign(jobs.size(), PackedEntry());
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(workers_, jobs.size()));
  if (threads <= 1) return PackOnCallingThread(jobs, settings, relay, userData, packed);

  const size_t base = packers_.size();
  for (unsigned t = 0; t < threads; ++t) packers_.push_back(std::make_unique<ZipEntryPacker>(folder_));
  Run run(jobs, settings);
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&run, this, base, t] { run.Work(*packers_[base + t], static_cast<unsigned>(base + t)); });

  // Progress reaches the host file by file in job order, as on one thread.
  int rc = ZK_OK;
  uint64_t seen = 0;
  for (size_t i = 0; i < jobs.size() && rc == ZK_OK; ++i) {
    Slot& slot = run.slots[i];
    uint64_t relayed = 0;
    bool quiet = false;
    for (;;) {
      const bool finished = slot.finished.load(std::memory_order_acquire);
      const uint64_t done = slot.done.load(std::memory_order_relaxed);
      // A quiet spell is relayed too, so the host's window stays alive while
      // every worker is inside one long block.
      if (done != relayed || quiet) {
        relayed = done;
        if (!relay(i, done, userData)) {
          rc = ZK_APP_CANCELLED;
          break;
        }
      }
      if (finished) {
        rc = slot.rc;
        break;
      }
      std::unique_lock<std::mutex> lock(run.mutex);
      quiet = !run.changed.wait_for(lock, kHeartbeat, [&] { return run.generation != seen; });
      seen = run.generation;
    }
  }
  run.stop.store(true);
  for (auto& thread : pool) thread.join();
  if (rc != ZK_OK) return rc;
  for (size_t i = 0; i < jobs.size(); ++i) (*packed)[i] = run.slots[i].entry;
  return ZK_OK;
}

zip_source_t* ZipPackPool::CreateSource(const PackedEntry& entry, zip_error_t* error) {
  return packers_[entry.packer]->CreateSource(entry, error);
}
