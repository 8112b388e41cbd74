// The listing walk: one ArchiveItem per entry with its texts, and the totals.
#include <algorithm>

#include "DynaZipCommand.h"
#include "NumberTexts.h"
#include "ResultCodes.h"
#include "ZipEntryTexts.h"

namespace {
void ResetWalkTotals(ArchiveTotals& t) {
  t.files = t.folders = t.originalTotal = t.packedTotal = t.encrypted = 0;
  t.madeByVersion = 255;
  t.neededVersion = 255;
}
}  // namespace

int DynaZipCommand::WalkZipEntries(const char* archivePath, std::vector<ArchiveItem>* items,
                                   unsigned* count, const ArchiveItemSink* sink) {
  int lastPercent = -1;
  if (count != nullptr) *count = 0;
  if (items != nullptr) items->clear();
  ClearUnzipCommand();
  ResetWalkTotals(walkTotals_);

  int total = 0;
  int rc = CountEntries(archivePath, &total, true);
  if (rc != 0) {
    if (count != nullptr) *count = static_cast<unsigned>(-1);
    return rc;
  }
  if (count != nullptr) *count = static_cast<unsigned>(total);
  if (total <= 0) return 0;
  if (items != nullptr) items->reserve(items->size() + static_cast<size_t>(total));

  ArchiveTotals& totals = walkTotals_;
  const EngineHostCallback host = callState_.callback;
  // Each entry is asked of the kit directly, on the listing the count started:
  // setting up a whole command costs more than a small entry.
  functionCode_ = UNZIP_NEXT_ENTRY;
  UnzipRequest next;
  next.function = UNZIP_NEXT_ENTRY;
  next.zipFile = archivePath;
  UnzipReply reply;
  for (int i = 0; i < total; ++i) {
    rc = unzipKit_->Run(next, &reply);
    if (rc != 0) return rc;
    entryInfo_ = std::move(reply.entry);
    if (entryInfo_.attributes & ZEA_FOLDER)
      ++totals.folders;
    else
      ++totals.files;
    totals.originalTotal += static_cast<int64_t>(entryInfo_.unpackedSize);
    totals.packedTotal += static_cast<int64_t>(entryInfo_.packedSize);
    if (entryInfo_.attributes & ZEA_ENCRYPTED) ++totals.encrypted;
    totals.madeByVersion = std::min<int32_t>(totals.madeByVersion, entryInfo_.versionMadeBy);
    // Extracting the archive needs the highest version any entry needs (a
    // deflated file needs 2.0 even beside a stored folder's 1.0).
    totals.neededVersion = i == 0 ? entryInfo_.versionNeeded
                                  : std::max<int32_t>(totals.neededVersion, entryInfo_.versionNeeded);
    // Sizes are 64-bit: ratios of entries above 4 GiB stay right.
    const int64_t ratio = number_text::ComputeRatioPerMille(static_cast<int64_t>(entryInfo_.packedSize),
                                                          static_cast<int64_t>(entryInfo_.unpackedSize));
    ArchiveItem item =
        MakeZipArchiveItem(std::move(entryInfo_), i, static_cast<int>(std::min<int64_t>(ratio, 1000)));

    if (host != nullptr) {
      const int percent = static_cast<int>(static_cast<int64_t>(i) * 100 / total);
      if (percent != lastPercent) {
        lastPercent = percent;
        const std::string text = "Found Item '" + item.name + "'...";
        std::string a = item.name, b = item.name;
        int reply = 0;
        // A stopped listing is not a complete one: the caller must know.
        if (host(EHC_FOUND_ITEM, text.c_str(), percent, this, nullptr, 0, 0, &a, &b, &reply) != 0)
          return AR_APP_CANCELLED;
      }
    }
    if (sink != nullptr) (*sink)(std::move(item));
    else if (items != nullptr) items->push_back(std::move(item));
  }
  return 0;
}
