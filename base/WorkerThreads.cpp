/*
 * Runs jobs that return an int on a small thread pool fed from a deque under one mutex. Queue
 * wraps each job in a packaged_task and pushes it to the back, or to the front for SubmitFirst.
 * Workers and RunQueued both take jobs from the front. With no threads each job runs at once on
 * the caller, and the destructor lets the workers drain the queue before it joins them.
 */
#include "WorkerThreads.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <exception>

unsigned UsableCores() {
  cpu_set_t set;
  unsigned cores = 0;
  // The affinity mask counts only the cores this process may use; hardware_concurrency is the
  // fallback when that call fails.
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return std::max(cores, 1u);
}

WorkerThreads::WorkerThreads(unsigned spare, int lower) : lower_(lower) {
  const unsigned usable = UsableCores();
  // Capped at 8. With 6 usable and 2 spare it gets 4; with 3 usable and 2 spare it keeps all 3,
  // since fewer than two would be left.
  const unsigned cores = std::min(usable >= spare + 2 ? usable - spare : usable, 8u);
  // One worker would gain nothing over the caller, so none start.
  if (cores < 2) return;
  // Short of memory or of threads, the pool works with the threads it could
  // start (none: each job runs in the caller); it never ends the process.
  try {
    threads_.reserve(cores);
    for (unsigned i = 0; i < cores; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::exception&) {
  }
}

WorkerThreads::~WorkerThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  ready_.notify_all();
  // Workers exit only once the queue is empty, so joining waits for every queued job.
  for (std::thread& thread : threads_) thread.join();
}

std::future<int> WorkerThreads::Submit(std::function<int()> job) {
  return Queue(std::move(job), false);
}

std::future<int> WorkerThreads::SubmitFirst(std::function<int()> job) {
  return Queue(std::move(job), true);
}

std::future<int> WorkerThreads::Queue(std::function<int()> job, bool first) {
  std::packaged_task<int()> task(std::move(job));
  std::future<int> done = task.get_future();
  if (threads_.empty()) {
    // The future is ready before it is returned.
    task();
    return done;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (first)
      queue_.push_front(std::move(task));
    else
      queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return done;
}

bool WorkerThreads::RunQueued() {
  std::packaged_task<int()> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    task = std::move(queue_.front());
    queue_.pop_front();
  }
  task();
  return true;
}

void WorkerThreads::Work() {
  // On Linux a thread's nice value is its own.
  if (lower_ > 0) setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + lower_);
  while (true) {
    std::packaged_task<int()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      // The queue is empty here only after quit_ is set.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}
