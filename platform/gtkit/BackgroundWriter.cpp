/*
 * Writes an extracted file on a thread of its own, in the order pieces are passed to Write. Data
 * decoded into one of eight 1 MiB slots, made when first needed (Acquire, then Write, then
 * Release), is queued, and its slot is not reused until that data is written. With Lending on, the
 * caller's own memory is queued under a rising number that WaitWritten waits for. Any other data
 * is written on the caller's thread once the queue has drained. One mutex and one condition
 * variable guard all state, and the first write error is kept and returned from then on.
 */
#include "BackgroundWriter.h"

#include "ResultCodes.h"
#include "SafeExtract.h"

namespace gtkit {
namespace {

// Eight buffers of 1 MiB: the decoder runs up to 7 MiB ahead of the disk.
constexpr size_t kSlotSize = 1 << 20;
constexpr size_t kSlots = 8;

}  // namespace

BackgroundWriter::BackgroundWriter(ExtractedFile& file) : file_(file), slots_(kSlots) {
  // Run starts at once and sleeps until a piece is queued or the destructor sets quit_.
  thread_ = std::thread([this] { Run(); });
}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    // Pieces still queued here are dropped, not written; only Finish waits for them.
    queue_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

BackgroundWriter::Slot* BackgroundWriter::SlotOf(const uint8_t* data) {
  for (Slot& slot : slots_)
    if (slot.bytes != nullptr && data >= slot.bytes.get() && data < slot.bytes.get() + kSlotSize)
      return &slot;
  return nullptr;
}

BackgroundWriter::Slot* BackgroundWriter::FreeSlot(std::unique_lock<std::mutex>& lock) {
  while (true) {
    for (Slot& slot : slots_)
      if (!slot.held && slot.queued == 0) return &slot;
    changed_.wait(lock);
  }
}

uint8_t* BackgroundWriter::Acquire(size_t* size) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot* slot = FreeSlot(lock);
  // Made when first needed: data decoded on every core never comes here.
  if (slot->bytes == nullptr) slot->bytes.reset(new uint8_t[kSlotSize]);
  slot->held = true;
  *size = kSlotSize;
  return slot->bytes.get();
}

void BackgroundWriter::Release(uint8_t* buffer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* slot = SlotOf(buffer);
    if (slot != nullptr) slot->held = false;
  }
  changed_.notify_all();
}

int BackgroundWriter::Write(const uint8_t* data, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (error_ != AR_OK) return error_;
  if (Slot* slot = SlotOf(data)) {
    // Decoded into our own buffer: it is written from there.
    ++slot->queued;
    // queued counts the pieces in this slot not yet written, so FreeSlot will not hand the slot
    // out again until Run has written them.
    queue_.push_back({slot, data, size, 0});
    changed_.notify_all();
    return AR_OK;
  }
  if (lending_) {
    // Each lent piece takes the next number; the caller calls WaitWritten with that number before
    // reusing the memory.
    queue_.push_back({nullptr, data, size, ++kept_});
    changed_.notify_all();
    return AR_OK;
  }
  // Other bytes are written here once the queue is empty: a copy would cost
  // more than the write saves.
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  if (error_ != AR_OK) return error_;
  lock.unlock();
  const int rc = file_.Write(data, size);
  lock.lock();
  if (rc != AR_OK && error_ == AR_OK) error_ = rc;
  return rc;
}

int BackgroundWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  return error_;
}

void BackgroundWriter::Lending(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  lending_ = on;
}

uint64_t BackgroundWriter::Kept() {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_;
}

uint64_t BackgroundWriter::Written() {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

void BackgroundWriter::WaitWritten(uint64_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return written_ >= count; });
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    const Piece piece = queue_.front();
    queue_.pop_front();
    writing_ = true;
    int rc = AR_OK;
    // After an error, later pieces are not written, but the counts below still move so that
    // waiters wake.
    if (error_ == AR_OK) {
      lock.unlock();
      rc = file_.Write(piece.data, piece.size);
      lock.lock();
    }
    if (rc != AR_OK && error_ == AR_OK) error_ = rc;
    if (piece.slot != nullptr)
      --piece.slot->queued;
    else
      written_ = piece.kept;
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace gtkit
