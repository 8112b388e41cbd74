#include "ZipSafeOutput.h"

#include "ResultCodes.h"

namespace {

// The stored time to the nanosecond where the entry's extra fields give one.
EntryTime TimeOf(const ZipEntryInfo& entry) {
  return EntryTime(entry.modifiedTime, static_cast<long>(entry.modifiedNanoseconds));
}

std::optional<mode_t> ModeOf(const ZipEntryInfo& entry) {
  if (!entry.hasUnixMode) return std::nullopt;
  return static_cast<mode_t>(entry.unixMode & 07777);
}

// The file keeps its own folder handle, so a worker may make, write and finish
// it while the extractor moves on to other entries.
class SafeFileSink : public ZipFileSink {
 public:
  explicit SafeFileSink(const ZipEntryInfo& entry)
      : mtime_(TimeOf(entry)), mode_(ModeOf(entry)) {}
  int Open() override { return file.Create(mode_); }
  int Write(const void* data, size_t size) override { return file.Write(data, size); }
  int Close() override { return file.Close(mtime_, mode_); }
  int Commit() override { return file.Commit(mtime_, mode_); }

  ExtractedFile file;

 private:
  EntryTime mtime_;
  std::optional<mode_t> mode_;
};

}  // namespace

int ZipSafeOutput::BeginFile(const ZipEntryInfo& entry, std::unique_ptr<ZipFileSink>* sink) {
  auto file = std::make_unique<SafeFileSink>(entry);
  // The file itself is made by whoever writes it, off the thread that asks.
  const int rc = extractor_.BeginFile(entry.name, file->file, entry.unpackedSize, entry.modifiedTime,
                                      SafeExtractor::Creation::OnFirstUse);
  // With nobody to ask, an existing file is kept: that skip was not the user's choice.
  if (rc == AR_SKIPPED && !hasHost_ && extractor_.overwriteMode() == 0) return AR_NAME_IN_THE_WAY;
  if (rc == AR_OK) *sink = std::move(file);
  return rc;
}

int ZipSafeOutput::MakeFolder(const ZipEntryInfo& entry) {
  return extractor_.MakeFolder(entry.name, TimeOf(entry), ModeOf(entry));
}

int ZipSafeOutput::MakeSymlink(const ZipEntryInfo& entry, std::string_view target) {
  return extractor_.MakeSymlink(entry.name, target, TimeOf(entry));
}

std::string ZipSafeOutput::TargetKey(const ZipEntryInfo& entry) const {
  return extractor_.RelativeTarget(entry.name);
}
