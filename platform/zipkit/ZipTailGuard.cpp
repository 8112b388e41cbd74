#include "ZipTailGuard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "WholeBytes.h"
#include "ZipKit.h"

namespace {

constexpr size_t kCopyBlock = 256 * 1024;

int GuardWriteCode(int error) { return ZipKitCodeOfWriteError(error); }

// The saved bytes go back first, into room the file already has; only then is
// it cut, so a full disk cannot stop the restore half way.
// Its time goes back too, so that every program sees the archive unchanged.
// Only system calls, so the keeper may run it after the fork. 0, else the errno.
int PutBack(int archive, int saved, uint64_t from, uint64_t oldEnd, const struct timespec& modified, char* buffer) {
  uint64_t to = from;
  const int copied = whole_bytes::CopyRange(
      0, oldEnd - from, std::span(reinterpret_cast<uint8_t*>(buffer), kCopyBlock),
      [saved](uint64_t at, uint8_t* data, size_t n) { return whole_bytes::ReadExactlyAt(saved, data, n, at); },
      [archive, &to](const uint8_t* data, size_t n) {
        if (!whole_bytes::WriteAt(archive, data, n, to)) return errno;
        to += n;
        return 0;
      });
  if (copied != 0) return copied;
  if (ftruncate(archive, static_cast<off_t>(oldEnd)) != 0) return errno;
  const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
  futimens(archive, times);
  return fsync(archive) != 0 ? errno : 0;
}

[[noreturn]] void Keep(int socketFd, int archive, const ZipAppendJournal& journal, uint64_t from,
                       uint64_t oldEnd, const struct timespec& modified, char* buffer, const char* leftover) {
  // Only the writer's end of its life concerns the keeper: the signals a
  // session or a terminal sends the writer's group do not end it half way.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(sig, &ignore, nullptr);
  char word = 0;
  if (whole_bytes::ReadOnce(socketFd, &word, 1) == 1) _exit(0);
  // The writer is gone, and with it every thread that wrote. Put back for
  // certain, the journal is needed no more; else it stays for the next look.
  if (PutBack(archive, journal.fd(), from, oldEnd, modified, buffer) == 0) journal.Remove();
  if (leftover[0] != '\0') unlink(leftover);
  _exit(0);
}

}  // namespace

ZipTailGuard::~ZipTailGuard() {
  if (active_) Restore();
  EndKeeper();
}

int ZipTailGuard::Begin(int archiveFd, uint64_t from, uint64_t oldEnd, const std::string& archivePath,
                        const std::string& leftover, const ZipAppendBytes& written) {
  archiveFd_ = archiveFd;
  from_ = from;
  oldEnd_ = oldEnd;
  leftover_ = leftover;
  buffer_ = std::make_unique<char[]>(kCopyBlock);
  struct stat st;
  if (fstat(archiveFd_, &st) != 0) return GuardWriteCode(errno);
  modified_ = st.st_mtim;
  if (const int error = journal_.Write(archivePath, archiveFd_, from_, oldEnd_, written, buffer_.get(), kCopyBlock);
      error != 0)
    return error == EEXIST ? ZK_NAME_IN_THE_WAY : GuardWriteCode(error);
  int fds[2];
  // A socket, not a pipe: a word sent to a keeper that is gone raises no SIGPIPE.
  // Refused for want of files or processes (EMFILE, EAGAIN) is told as that, not as memory.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    const int error = errno;
    journal_.Remove();
    return GuardWriteCode(error);
  }
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    close(fds[0]);
    close(fds[1]);
    journal_.Remove();
    return GuardWriteCode(error);
  }
  if (pid == 0) {
    close(fds[1]);
    // A session of its own: a kill of the writer's process group spares it.
    setsid();
    Keep(fds[0], archiveFd_, journal_, from_, oldEnd_, modified_, buffer_.get(), leftover_.c_str());
  }
  close(fds[0]);
  keeper_ = pid;
  socketFd_ = fds[1];
  active_ = true;
  return ZK_OK;
}

void ZipTailGuard::Commit() {
  active_ = false;
  EndKeeper();
  journal_.Remove();
}

int ZipTailGuard::Restore() {
  if (!active_) return ZK_OK;
  const int error = PutBack(archiveFd_, journal_.fd(), from_, oldEnd_, modified_, buffer_.get());
  // Put back, or not: the keeper could do no better now. Not put back, the
  // journal stays for the next look.
  active_ = false;
  EndKeeper();
  if (error == 0) journal_.Remove();
  return error == 0 ? ZK_OK : GuardWriteCode(error);
}

void ZipTailGuard::EndKeeper() {
  if (keeper_ < 0) return;
  const char done = 'c';
  ssize_t n;
  do n = send(socketFd_, &done, 1, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  close(socketFd_);
  socketFd_ = -1;
  // Reaped here, unless the host reaps its children itself.
  while (waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
  }
  keeper_ = -1;
}
