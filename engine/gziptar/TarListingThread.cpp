#include "TarListingThread.h"

#include "ResultCodes.h"

TarListingThread::TarListingThread(std::string path)
    : path_(std::move(path)), thread_([this] { Read(); }) {}

TarListingThread::~TarListingThread() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void TarListingThread::Read() {
  int rc = AR_OK;
  int64_t count = 0;
  std::exception_ptr failure;
  try {
    gtkit::ExtractCommand command;
    command.function = gtkit::kTarInformation;
    command.archivePath = path_;
    command.tarEntry = &TarListingThread::TakeEntry;
    command.tarEntryData = this;
    rc = gtkit::RunExtractCommand(command);
    count = command.returnedCount;
    if (filling_ != nullptr && filling_->used > 0) Hand();
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = rc;
  count_ = count;
  failure_ = failure;
  ended_ = true;
  changed_.notify_all();
}

int TarListingThread::TakeEntry(const gtkit::TarInfo& entry, int percent, void* data) {
  auto* self = static_cast<TarListingThread*>(data);
  if (self->filling_ == nullptr && (self->filling_ = self->FreeBatch()) == nullptr) return 1;
  Batch& batch = *self->filling_;
  Row& row = batch.rows[batch.used++];
  row.entry.name = entry.name;  // into the room the row's texts keep
  row.entry.dateText = entry.dateText;
  row.entry.time = entry.time;
  row.entry.mode = entry.mode;
  row.entry.size = entry.size;
  row.entry.checksum = entry.checksum;
  row.entry.isFolder = entry.isFolder;
  row.percent = percent;
  if (batch.used == kBatchRows) {
    self->Hand();
    self->filling_ = nullptr;
  }
  return 0;
}

TarListingThread::Batch* TarListingThread::FreeBatch() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The batches handed and not yet given back are the caller's.
  changed_.wait(lock, [this] { return stop_ || handed_ - taken_ < kBatches; });
  if (stop_) return nullptr;
  Batch* batch = &batches_[handed_ % kBatches];
  batch->used = 0;
  return batch;
}

void TarListingThread::Hand() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++handed_;
  changed_.notify_all();
}

TarListingThread::Row* TarListingThread::Next() {
  if (reading_ != nullptr && readAt_ < reading_->used) return &reading_->rows[readAt_++];
  std::unique_lock<std::mutex> lock(mutex_);
  if (reading_ != nullptr) {
    reading_ = nullptr;
    ++taken_;
    changed_.notify_all();
  }
  changed_.wait(lock, [this] { return ended_ || handed_ > taken_; });
  if (handed_ == taken_) return nullptr;  // ended, every batch taken
  reading_ = &batches_[taken_ % kBatches];
  readAt_ = 0;
  return &reading_->rows[readAt_++];
}

void TarListingThread::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  changed_.notify_all();
}

int TarListingThread::Finish(int64_t* count) {
  Stop();
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  *count = count_;
  return result_;
}
