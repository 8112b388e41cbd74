#include "BackgroundWriter.h"

#include "ResultCodes.h"
#include "SafeExtract.h"

namespace gtkit {
namespace {

// Eight buffers of 1 MiB: the decoder runs up to 7 MiB ahead of the disk.
constexpr size_t kSlotSize = 1 << 20;
constexpr size_t kSlots = 8;
// The writer is woken once this much waits for it: a few hundred wake-ups a
// GB rather than two for each buffer.
constexpr size_t kWakeBytes = 2 << 20;

}  // namespace

BackgroundWriter::BackgroundWriter(ExtractedFile& file) : file_(file), slots_(kSlots) {
  thread_ = std::thread([this] { Run(); });
}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    queue_.clear();
  }
  work_.notify_all();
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
    Wake();
    done_.wait(lock);
  }
}

void BackgroundWriter::Queue(const Piece& piece, bool now) {
  queue_.push_back(piece);
  unwoken_ += piece.size;
  if (now || unwoken_ >= kWakeBytes) Wake();
}

void BackgroundWriter::Wake() {
  if (awake_ || queue_.empty()) return;
  awake_ = true;
  work_.notify_one();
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

// Only the thread that acquires waits for a free buffer: no one to wake.
void BackgroundWriter::Release(uint8_t* buffer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot* slot = SlotOf(buffer);
  if (slot != nullptr) slot->held = false;
}

int BackgroundWriter::Write(const uint8_t* data, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (error_ != AR_OK) return error_;
  if (Slot* slot = SlotOf(data)) {
    // Decoded into our own buffer: it is written from there.
    ++slot->queued;
    Queue({slot, data, size, 0}, false);
    return AR_OK;
  }
  if (lending_) {
    // The piece's memory waits for these bytes: written at once.
    Queue({nullptr, data, size, ++kept_}, true);
    return AR_OK;
  }
  // Other bytes are written here once the queue is empty: a copy would cost
  // more than the write saves.
  Wake();
  done_.wait(lock, [this] { return queue_.empty() && !writing_; });
  if (error_ != AR_OK) return error_;
  lock.unlock();
  const int rc = file_.Write(data, size);
  lock.lock();
  if (rc != AR_OK && error_ == AR_OK) error_ = rc;
  return rc;
}

int BackgroundWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  Wake();
  done_.wait(lock, [this] { return queue_.empty() && !writing_; });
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
  Wake();
  done_.wait(lock, [&] { return written_ >= count; });
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    // Asleep once the queue is drained, until woken for more.
    if (queue_.empty()) {
      awake_ = false;
      unwoken_ = 0;
      work_.wait(lock, [this] { return quit_ || awake_; });
    }
    if (quit_) return;
    if (queue_.empty()) continue;
    const Piece piece = queue_.front();
    queue_.pop_front();
    writing_ = true;
    int rc = AR_OK;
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
    done_.notify_all();
  }
}

}  // namespace gtkit
