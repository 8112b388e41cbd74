#include "ProcessUmask.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

mode_t ReadUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  // Kernels before 4.7 do not show it; read early enough that no thread makes files yet.
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

}  // namespace

mode_t ProcessUmask() {
  static const mode_t mask = ReadUmask();
  return mask;
}
