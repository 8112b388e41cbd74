/*
 * Provides the two archive sources. The file source opens a path read-only, accepts only a regular
 * file, and records its size, permission bits and an identity string. File reads remember the
 * first system error. The memory source copies from a span and clamps reads at its end.
 */
#include "LhaSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "WholeBytes.h"

LhaFileSource::~LhaFileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool LhaFileSource::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe is refused, not waited on
  if (fd_ < 0) return false;
  struct stat st {};
  // A descriptor that opened but is not a regular file stays in fd_, and the destructor closes it.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size_ = static_cast<uint64_t>(st.st_size);
  mode_ = st.st_mode & 07777;
  identity_ = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
              std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
              std::to_string(st.st_mtim.tv_nsec) + ":" + path;
  return true;
}

int64_t LhaFileSource::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  const ssize_t n = whole_bytes::ReadAt(fd_, buffer, size, offset);
  if (n < 0) {
    int none = 0;
    // The exchange only succeeds while the stored value is still 0, so the errno of the first
    // failed read is kept and later ones are dropped.
    readError_.compare_exchange_strong(none, errno, std::memory_order_relaxed);
  }
  return n;
}

int64_t LhaMemorySource::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  if (offset >= bytes_.size()) return 0;
  const size_t n = std::min<uint64_t>(size, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, n);
  return static_cast<int64_t>(n);
}
