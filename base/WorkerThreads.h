// A few threads for the work of an archive run that may go on apart from the
// thread that keeps every conversation with the host in entry order (decoding
// and writing files). With one usable core the jobs run at once on the caller.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// The cores this process may run on (taskset, containers), not all the machine's;
// at least one.
unsigned UsableCores();

class WorkerThreads {
 public:
  // `spare`: cores left to busy threads of the caller's own, while two or
  // more are left for the workers. `lower`: nice steps the workers run below
  // the caller's threads, so one whose pace is the run's runs as it wakes.
  explicit WorkerThreads(unsigned spare = 0, int lower = 0);
  ~WorkerThreads();  // finishes the queued jobs, then joins
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  std::future<int> Submit(std::function<int()> job);
  // Ahead of every job still waiting: for one the caller is about to wait on.
  std::future<int> SubmitFirst(std::function<int()> job);
  // Runs the oldest job still queued on the calling thread, so a thread that
  // must wait for a job works meanwhile rather than sleep (on a busy machine a
  // sleeping thread waits long to run again). False when none is queued.
  bool RunQueued();
  // Jobs worth keeping in flight so no worker waits for the next one.
  size_t window() const { return threads_.empty() ? 1 : 2 * threads_.size(); }

 private:
  void Work();
  std::future<int> Queue(std::function<int()> job, bool first);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<int()>> queue_;
  bool quit_ = false;
  int lower_ = 0;
  std::vector<std::thread> threads_;
};
