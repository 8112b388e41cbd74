#include "GzipTarFuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GtKit.h"
#include "ResultCodes.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

int Run(const std::string& path, int function, bool test, std::vector<gtkit::TarInfo>* entries,
        gtkit::GzipInfo* info) {
  gtkit::ExtractCommand command;
  command.function = function;
  command.archivePath = path;
  command.fileSpec = "*";
  command.test = test;
  command.tarEntries = entries;
  command.gzipInfo = info;
  return gtkit::RunExtractCommand(command);
}

}  // namespace

void GzipTarFuzzOneInput(std::span<const uint8_t> data) {
  // The kit reads files by name: the input is a file in memory.
  const int fd = memfd_create("gziptar-fuzz", MFD_CLOEXEC);
  if (fd < 0) return;
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (written == data.size()) {
    std::vector<gtkit::TarInfo> entries;
    Run(path, gtkit::kTarInformation, false, &entries, nullptr);
    Run(path, gtkit::kTarExtract, true, nullptr, nullptr);
    gtkit::GzipInfo info;
    if (Run(path, gtkit::kGzipInformation, false, nullptr, &info) == AR_OK) {
      const int gzipTested = Run(path, gtkit::kGzipExtract, true, nullptr, nullptr);
      // Data the listing calls damaged never tests clean.
      if (info.damaged) Require(gzipTested != AR_OK);
    }
  }
  close(fd);
}
