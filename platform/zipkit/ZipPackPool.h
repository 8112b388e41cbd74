// Files packed for an add on worker threads, each with its own packer, while
// the calling thread keeps every conversation with the host: it relays each
// file's progress in the order the files are added, and a stop answered there
// reaches every worker at its next block. A large file is cut into pieces that
// any worker packs, so one big file does not leave the others idle. The calling
// thread takes each file as soon as it is packed, so the archive is written
// while the later files are still being packed.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZipEntryPacker.h"

class ZipPackedSource;

struct ZipPackJob {
  std::string path;
  struct stat listed {};  // as the add listed the file: the entry's size and time
  uint64_t size() const { return static_cast<uint64_t>(listed.st_size); }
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

  // Starts packing every job; Take gives the results in job order. With one
  // worker the jobs are packed here, and the first failing one gives the result.
  int Start(std::vector<ZipPackJob> jobs, const PackSettings& settings, Relay relay, void* userData);
  // The job whose packing here made Start fail, else SIZE_MAX.
  size_t failedJob() const { return failedJob_; }

  // Job `index` as packed, waiting for it on the calling thread and relaying
  // its progress; jobs are taken in order. A failure stops every worker.
  int Take(size_t index, PackedEntry* entry);

  // A packed entry's bytes as a libzip source; the pool must outlive it.
  ZipPackedSource* SourceOf(const PackedEntry& entry);

  // The archive is written: no source is read again. Each worker closes its
  // spill file and frees its packer on its own thread, without waiting.
  void Release();

 private:
  struct Run;
  int PackOnCallingThread(Relay relay, void* userData);
  void StopWorkers();
  std::string folder_;
  unsigned workers_;
  std::vector<ZipPackJob> jobs_;
  PackSettings settings_;
  Relay relay_ = nullptr;
  void* userData_ = nullptr;
  std::vector<PackedEntry> packed_;  // packed on the calling thread
  std::unique_ptr<Run> run_;
  std::vector<std::thread> threads_;
  uint64_t seen_ = 0;  // the last change of the run the calling thread saw
  std::vector<std::unique_ptr<ZipEntryPacker>> packers_;
  std::vector<std::unique_ptr<ZipPackedSource>> sources_;
  size_t failedJob_ = SIZE_MAX;  // see failedJob()
};
