// Writes an extracted file on a thread of its own, so decoding goes on while
// the kernel copies the bytes into the file: the one-thread decoder decodes
// straight into the writer's buffers, and every core's decoding lends the
// pieces' memory until their bytes are written. Other bytes are written on the
// caller's thread, after those queued. Bytes reach the file in the order they
// are given.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "GzipReader.h"
#include "ParallelInflater.h"

class ExtractedFile;

namespace gtkit {

class BackgroundWriter : public OutputBuffers, public rawinflate::WriteBehind {
 public:
  explicit BackgroundWriter(ExtractedFile& file);
  // Drops what is not written yet (the run ended without Finish) and joins.
  ~BackgroundWriter() override;
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  uint8_t* Acquire(size_t* size) override;
  void Release(uint8_t* buffer) override;
  rawinflate::WriteBehind* behind() override { return this; }

  void Lending(bool on) override;
  uint64_t Kept() override;
  uint64_t Written() override;
  void WaitWritten(uint64_t count) override;

  // Queues bytes decoded into our buffers or lent, writes others; AR_OK, or
  // the first failure to write (then nothing more is written).
  int Write(const uint8_t* data, size_t size);
  // Waits until every byte queued is in the file; AR_OK or the first failure.
  int Finish();

 private:
  // A buffer is free when the decoder does not hold it and no write from it waits.
  struct Slot {
    std::unique_ptr<uint8_t[]> bytes;
    bool held = false;
    unsigned queued = 0;
  };
  // Bytes in a slot, or lent: the `kept`-th span lent.
  struct Piece {
    Slot* slot;
    const uint8_t* data;
    size_t size;
    uint64_t kept;
  };
  Slot* SlotOf(const uint8_t* data);
  Slot* FreeSlot(std::unique_lock<std::mutex>& lock);
  // Queues bytes; the writer is woken once enough wait for it, or `now`.
  void Queue(const Piece& piece, bool now);
  // Wakes the writer for what is queued: the caller is about to wait for it.
  void Wake();
  void Run();

  ExtractedFile& file_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  // The writer waits on `work_`, the decoding thread on `done_`: a wake-up is
  // a system call, dear in a virtual machine, so neither wakes the other for
  // nothing.
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Piece> queue_;
  size_t unwoken_ = 0;  // bytes queued since the writer went to sleep
  bool awake_ = false;
  bool writing_ = false;
  bool lending_ = false;
  uint64_t kept_ = 0;
  uint64_t written_ = 0;
  bool quit_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace gtkit
