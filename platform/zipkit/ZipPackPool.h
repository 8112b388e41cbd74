// Files packed for an add on worker threads, each with its own packer, while
// the calling thread keeps every conversation with the host: it relays each
// file's progress in the order the files are added, and a stop answered there
// reaches every worker at its next block. A large file is cut into pieces that
// any worker packs, so one big file does not leave the others idle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZipEntryPacker.h"

class ZipPackedSource;

struct ZipPackJob {
  std::string path;
  uint64_t size = 0;
  time_t mtime = 0;
};

class ZipPackPool {
 public:
  // `folder`: where spill files are made; at most `workers` threads.
  ZipPackPool(std::string folder, unsigned workers);
  ~ZipPackPool();
  ZipPackPool(const ZipPackPool&) = delete;
  ZipPackPool& operator=(const ZipPackPool&) = delete;

  // Bytes of job `index` read so far, on the calling thread; false stops.
  using Relay = bool (*)(size_t index, uint64_t done, void* userData);

  // Packs every job into `packed` (same order). The first failing job in job
  // order gives the result, as if they had run one after another.
  int PackAll(const std::vector<ZipPackJob>& jobs, const PackSettings& settings, Relay relay,
              void* userData, std::vector<PackedEntry>* packed);

  // A libzip source over a packed entry; the pool must outlive it.
  zip_source_t* CreateSource(const PackedEntry& entry, zip_error_t* error);

 private:
  struct Run;
  int PackOnCallingThread(const std::vector<ZipPackJob>& jobs, const PackSettings& settings, Relay relay,
                          void* userData, std::vector<PackedEntry>* packed);
  std::string folder_;
  unsigned workers_;
  std::vector<std::unique_ptr<ZipEntryPacker>> packers_;
  std::vector<std::unique_ptr<ZipPackedSource>> sources_;
};
