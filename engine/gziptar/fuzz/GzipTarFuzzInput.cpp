#include "GzipTarFuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GzipTarKit.h"
#include "ResultCodes.h"
#include "TarReader.h"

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

// The listing's header walker gives what libarchive gives, entry for entry, and
// ends with the same code (an archive libarchive cannot open fails at the first entry).
void RequireWalkerAgrees(const std::string& path) {
  gtkit::TarReader walked, alone;
  const int walkedOpen = walked.Open(path, gtkit::TarReader::Reading::Listing);
  const int aloneOpen = alone.Open(path, gtkit::TarReader::Reading::HeadersOnly);
  gtkit::TarListedEntry a, b;
  while (true) {
    const int walkedRc = walkedOpen != AR_OK ? walkedOpen : walked.NextListed(&a);
    const int aloneRc = aloneOpen != AR_OK ? aloneOpen : alone.NextListed(&b);
    Require(walkedRc == aloneRc);
    if (walkedRc != AR_OK) break;
    Require(a.name == b.name && a.time == b.time && a.mode == b.mode && a.size == b.size &&
            a.checksum == b.checksum && a.isFolder == b.isFolder);
  }
  Require(walked.damaged() == alone.damaged());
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
    RequireWalkerAgrees(path);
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
