#include "DiscardedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <thread>

void CloseDiscardedFile(int fd) {
  if (fd < 0) return;
  // Below this the disk has little to finish: not worth a thread.
  constexpr int64_t kBig = int64_t{8} << 20;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size >= kBig) {
    try {
      std::thread([fd] { close(fd); }).detach();
      return;
    } catch (const std::system_error&) {
    }
  }
  close(fd);
}
