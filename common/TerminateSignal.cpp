#include "TerminateSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

std::atomic<bool> g_requested{false};
std::atomic<void (*)(int)> g_inHandler{nullptr};
int g_pipe[2] = {-1, -1};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<void (*)(int)>::is_always_lock_free);

void OnTerminateSignal(int signal) {
  const int savedErrno = errno;
  g_requested.store(true);
  if (void (*extra)(int) = g_inHandler.load()) extra(signal);
  // Non-blocking: a full pipe already says what one more byte would.
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

void InstallTerminateSignals(void (*inHandler)(int)) {
  if (inHandler != nullptr) g_inHandler.store(inHandler);
  if (g_pipe[0] >= 0) return;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = &OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  // Past the file size limit a write fails with EFBIG, told as "File too large"
  // for that file, rather than ending the program with a cut file.
  signal(SIGXFSZ, SIG_IGN);
}

bool TerminateRequested() { return g_requested.load(); }

int TerminateWakeUpFd() { return g_pipe[0]; }

void DrainTerminateWakeUp() {
  if (g_pipe[0] < 0) return;
  char bytes[64];
  while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void ResetTerminateRequest() {
  DrainTerminateWakeUp();
  g_requested.store(false);
}
