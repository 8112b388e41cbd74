#include "DiscardedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <thread>

void CloseDiscardedFile(int fd) {
  if (fd < 0) return;
  // Below this the disk has little to finish even at a slow stick's pace (a
  // few MB a second): not worth a thread. Megabytes in flight held a Stop for
  // seconds there.
  constexpr int64_t kBig = int64_t{256} << 10;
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
