/*
 * Copies a file that reports 0 bytes into an unnamed file and hands back the copy's descriptor.
 * NamelessFile tries O_TMPFILE first and falls back to a unique name that is unlinked at once.
 * SpoolSizelessFile probes for one byte, then copies 64 KiB blocks by offset until a read returns
 * 0.
 */
#include "SizelessFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "WholeBytes.h"

namespace {

// Without a name, so nothing is left behind; where the file system has none,
// a name made and removed at once.
int NamelessFile(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/.brontal-sizeless-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}

}  // namespace

int SpoolSizelessFile(int fd, const std::string& folder, uint64_t* size) {
  *size = 0;
  char probe;
  // A first read of 0 bytes means the file really is empty, so no copy is made.
  if (whole_bytes::ReadOnceAt(fd, &probe, 1, 0) != 1) return -1;
  const int copy = NamelessFile(folder.empty() ? std::string(".") : folder);
  if (copy < 0) return -1;
  std::vector<char> buffer(64 * 1024);
  uint64_t done = 0;
  while (true) {
    const ssize_t n = whole_bytes::ReadOnceAt(fd, buffer.data(), buffer.size(), done);
    if (n == 0) break;
    // The limit is checked before the write, so a file past 64 MiB closes the copy and gives -1.
    if (n < 0 || done + static_cast<uint64_t>(n) > kSizelessFileLimit) {
      close(copy);
      return -1;
    }
    if (!whole_bytes::WriteAt(copy, buffer.data(), static_cast<size_t>(n), done)) {
      close(copy);
      return -1;
    }
    done += static_cast<uint64_t>(n);
  }
  *size = done;
  // pwrite never moves the offset, so the copy is still at 0.
  return copy;
}
