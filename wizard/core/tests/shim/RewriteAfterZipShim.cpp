// Preloaded into a program under test: once the archive named by
// BRONTAL_TEST_REWRITE_AFTER gets its final name, the file named by
// BRONTAL_TEST_REWRITE_FILE is rewritten with other bytes of the same size and
// given back its times, as a save that keeps the time (touch -r, cp -p) does
// between zipping and deleting.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Rewrite(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return;
  const int fd = ::open(path, O_RDWR);
  if (fd < 0) return;
  std::vector<char> bytes(static_cast<size_t>(st.st_size));
  if (::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
    for (char& c : bytes) c = static_cast<char>(c ^ 0x20);
    if (::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ::futimens(fd, times);
    }
  }
  ::close(fd);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  const int rc = real(from, to);
  const char* archive = std::getenv("BRONTAL_TEST_REWRITE_AFTER");
  const char* file = std::getenv("BRONTAL_TEST_REWRITE_FILE");
  if (rc == 0 && archive != nullptr && file != nullptr && std::strcmp(to, archive) == 0) Rewrite(file);
  return rc;
}
