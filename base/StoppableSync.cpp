/*
 * Runs fsync on a detached thread and polls a stop callback meanwhile. The thread and the caller
 * share a SyncState through a shared_ptr, so when the caller returns ECANCELED the state stays
 * alive for the thread to finish writing into.
 */
#include "StoppableSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

int Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

struct SyncState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  int result = 0;
};

}  // namespace

int SyncUnlessStopped(int fd, const std::function<bool()>& keepGoing) {
  // Without a callback, a duplicate descriptor or a thread, the sync runs inline and cannot be
  // stopped.
  if (!keepGoing) return Sync(fd);
  // The thread syncs a descriptor of its own, so the caller may close its one.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return Sync(fd);
  auto state = std::make_shared<SyncState>();
  try {
    std::thread([state, own] {
      const int result = Sync(own);
      ::close(own);
      std::lock_guard lock(state->mutex);
      state->result = result;
      state->done = true;
      state->ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    ::close(own);
    return Sync(fd);
  }
  std::unique_lock lock(state->mutex);
  // The lock is dropped around keepGoing so the thread can post its result meanwhile; a sync that
  // ended during that call wins over a stop.
  while (!state->ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return state->done; })) {
    lock.unlock();
    const bool goOn = keepGoing();
    lock.lock();
    if (!goOn && !state->done) return ECANCELED;
  }
  return state->result;
}
