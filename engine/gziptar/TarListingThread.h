// A tar's listing read on a thread of its own: entries come to the caller's
// thread in order, a batch at a time, so the caller makes its rows (and talks to
// its host) while the next headers are read. A few batches are ever held,
// whatever the archive's size.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GtKit.h"

class TarListingThread {
 public:
  struct Row {
    gtkit::TarInfo entry;
    int percent = 0;  // how far into the file reading stood at this entry
  };

  explicit TarListingThread(std::string path);
  ~TarListingThread();  // stops the reading and waits for it
  TarListingThread(const TarListingThread&) = delete;
  TarListingThread& operator=(const TarListingThread&) = delete;

  // The next entry, or null after the last: then Finish gives the run's result.
  // The row stays the caller's until the next call.
  Row* Next();
  // The kit's result of the information run and the entries it counted; stops
  // the reading first when rows are still unread (the result is then a stop).
  int Finish(int64_t* count);

 private:
  static constexpr size_t kBatchRows = 1024;
  static constexpr size_t kBatches = 4;
  struct Batch {
    std::vector<Row> rows = std::vector<Row>(kBatchRows);
    size_t used = 0;
  };

  void Read();
  static int TakeEntry(const gtkit::TarInfo& entry, int percent, void* self);
  // Reading thread: the batch to fill next, or null when the reader is to stop.
  Batch* FreeBatch();
  void Hand();
  void Stop();

  std::string path_;
  Batch batches_[kBatches];
  std::mutex mutex_;
  std::condition_variable changed_;
  // Batches go round in order: the reader fills batch handed_ % kBatches, the
  // caller reads batch taken_ % kBatches.
  size_t handed_ = 0;  // batches handed to the caller so far
  size_t taken_ = 0;   // batches the caller is done with
  bool stop_ = false;
  bool ended_ = false;
  Batch* filling_ = nullptr;  // the reader's
  Batch* reading_ = nullptr;  // the caller's batch
  size_t readAt_ = 0;
  int result_ = 0;
  int64_t count_ = 0;
  std::exception_ptr failure_;
  std::thread thread_;
};
