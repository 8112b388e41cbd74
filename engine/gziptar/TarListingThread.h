// A tar's listing read on a thread of its own: entries come to the caller's
// thread in order, a batch at a time, so the caller makes its rows (and talks to
// its host) while the next headers are read. A few batches are ever held,
// whatever the archive's size, and their room goes back to the system at the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "GzipTarKit.h"

class TarListingThread {
 public:
  // One entry as read. Its texts stay until the next call of Next.
  struct Row {
    std::string_view name;      // as stored, a folder ending in "/"
    std::string_view dateText;  // "MM/DD/YY hh:mm:ss", local time
    uint64_t size = 0;
    uint32_t mode = 0;
    uint32_t checksum = 0;
    bool isFolder = false;
    int percent = 0;  // how far into the file reading stood at this entry
  };

  explicit TarListingThread(std::string path);
  ~TarListingThread();  // stops the reading and waits for it
  TarListingThread(const TarListingThread&) = delete;
  TarListingThread& operator=(const TarListingThread&) = delete;

  // The next entry, or null after the last: then Finish gives the run's result.
  const Row* Next();
  // The kit's result of the information run and the entries it counted; stops
  // the reading first when entries are still unread (the result is then a stop).
  int Finish(int64_t* count);

 private:
  // Enough to cover the caller's pauses (a repaint of its progress window).
  static constexpr size_t kBatchRows = 2048;
  static constexpr size_t kBatches = 6;
  static constexpr size_t kTextRoom = 128 * 1024;  // a batch's texts, unless one entry needs more

  // Memory mapped straight from the system, so none of it stays in the heap.
  class Mapping {
   public:
    Mapping() = default;
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    void Resize(size_t size);  // keeps the contents
    char* data() const { return data_; }
    size_t size() const { return size_; }

   private:
    char* data_ = nullptr;
    size_t size_ = 0;
  };
  struct Stored {
    uint32_t nameAt, nameSize, dateAt, dateSize;
    uint64_t size;
    uint32_t mode, checksum;
    int percent;
    bool isFolder;
  };
  struct Batch {
    Mapping rows;   // kBatchRows of Stored
    Mapping texts;  // names and dates, one after another
    size_t used = 0;
    size_t textUsed = 0;
    Stored* row(size_t i) const { return reinterpret_cast<Stored*>(rows.data()) + i; }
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
  Batch* reading_ = nullptr;  // the caller's
  size_t readAt_ = 0;
  Row row_;
  int result_ = 0;
  int64_t count_ = 0;
  std::exception_ptr failure_;
  std::thread thread_;
};
