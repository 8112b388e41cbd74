/*
 * Reads a tar's listing on a second thread and hands its entries to the caller in order. The
 * reader's kit callback copies each entry into a fixed ring of six batches. Each batch has a row
 * table and a text area, both mapped memory. The reader hands a batch when it is full, and the
 * caller gives it back through Next. Both sides meet on one mutex and condition variable through
 * the handed_ and taken_ counters. Stop ends a waiting reader, and Finish joins it and returns the
 * run's result.
 */
#include "TarListingThread.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "ResultCodes.h"

TarListingThread::Mapping::~Mapping() {
  if (data_ != nullptr) munmap(data_, size_);
}

void TarListingThread::Mapping::Resize(size_t size) {
  // The first call maps fresh anonymous memory; later calls use mremap, which keeps the contents
  // but may move them, so older pointers into data_ become invalid.
  void* at = data_ == nullptr
                 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                 : mremap(data_, size_, size, MREMAP_MAYMOVE);
  if (at == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(at);
  size_ = size;
}

TarListingThread::TarListingThread(std::string path) : path_(std::move(path)) {
  // Every batch is mapped before the thread starts; a failed mapping throws bad_alloc here, before
  // any thread exists.
  for (Batch& batch : batches_) {
    batch.rows.Resize(kBatchRows * sizeof(Stored));
    batch.texts.Resize(kTextRoom);
  }
  thread_ = std::thread([this] { Read(); });
}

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
    // A last batch holding fewer than kBatchRows entries is handed only here, or its rows would
    // never reach Next.
    if (filling_ != nullptr && filling_->used > 0) Hand();
  } catch (...) {
    failure = std::current_exception();
  }
  // The result is published under the lock together with ended_, after the last batch was handed.
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = rc;
  count_ = count;
  failure_ = failure;
  ended_ = true;
  changed_.notify_all();
}

int TarListingThread::TakeEntry(const gtkit::TarInfo& entry, int percent, void* data) {
  auto* self = static_cast<TarListingThread*>(data);
  const size_t needed = entry.name.size() + entry.dateText.size();
  if (self->filling_ != nullptr && self->filling_->textUsed + needed > self->filling_->texts.size()) {
    self->Hand();  // its texts are full
    self->filling_ = nullptr;
  }
  // Returning 1 once Stop made FreeBatch give null is what ends the kit's run early.
  if (self->filling_ == nullptr && (self->filling_ = self->FreeBatch()) == nullptr) return 1;
  Batch& batch = *self->filling_;
  // The grown room stays with this batch for later rounds.
  if (needed > batch.texts.size()) batch.texts.Resize(needed);  // one entry alone
  Stored* previous = batch.used > 0 ? batch.row(batch.used - 1) : nullptr;
  Stored& row = *batch.row(batch.used++);
  char* texts = batch.texts.data();
  row.nameAt = static_cast<uint32_t>(batch.textUsed);
  row.nameSize = static_cast<uint32_t>(entry.name.size());
  std::memcpy(texts + batch.textUsed, entry.name.data(), entry.name.size());
  batch.textUsed += entry.name.size();
  // Entries written together share their date: it is kept once.
  if (previous != nullptr &&
      std::string_view(texts + previous->dateAt, previous->dateSize) == entry.dateText) {
    row.dateAt = previous->dateAt;
  } else {
    row.dateAt = static_cast<uint32_t>(batch.textUsed);
    std::memcpy(texts + batch.textUsed, entry.dateText.data(), entry.dateText.size());
    batch.textUsed += entry.dateText.size();
  }
  row.dateSize = static_cast<uint32_t>(entry.dateText.size());
  row.size = entry.size;
  row.mode = entry.mode;
  row.checksum = entry.checksum;
  row.percent = percent;
  row.isFolder = entry.isFolder;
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
  batch->textUsed = 0;
  return batch;
}

void TarListingThread::Hand() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++handed_;
  changed_.notify_all();
}

const TarListingThread::Row* TarListingThread::Next() {
  if (reading_ == nullptr || readAt_ == reading_->used) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The finished batch is given back only on the following call, which keeps a Row's views valid
    // until then.
    if (reading_ != nullptr) {
      reading_ = nullptr;
      ++taken_;
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return ended_ || handed_ > taken_; });
    // After the end, batches already handed are still read out; null comes only once taken_ has
    // caught up.
    if (handed_ == taken_) return nullptr;  // ended, every batch taken
    reading_ = &batches_[taken_ % kBatches];
    readAt_ = 0;
  }
  const Stored& stored = *reading_->row(readAt_++);
  const char* texts = reading_->texts.data();
  row_.name = std::string_view(texts + stored.nameAt, stored.nameSize);
  row_.dateText = std::string_view(texts + stored.dateAt, stored.dateSize);
  row_.size = stored.size;
  row_.mode = stored.mode;
  row_.checksum = stored.checksum;
  row_.isFolder = stored.isFolder;
  row_.percent = stored.percent;
  return &row_;
}

void TarListingThread::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  changed_.notify_all();
}

int TarListingThread::Finish(int64_t* count) {
  Stop();
  if (thread_.joinable()) thread_.join();
  // The join orders the thread's writes before these reads, so no lock is needed; an exception
  // caught on the thread is rethrown to the caller here.
  if (failure_) std::rethrow_exception(failure_);
  *count = count_;
  return result_;
}
