#include "ItemFailures.h"

#include "EngineHostCallback.h"
#include "ResultCodes.h"

namespace {

constexpr size_t kMostKept = 500;

}  // namespace

void ItemFailures::Clear() {
  kept_.clear();
  count_ = 0;
}

void ItemFailures::Note(int code, const char* text, int percent) {
  if (code != EHC_ITEM_FAILED) return;
  ++count_;
  if (kept_.size() < kMostKept) kept_.push_back({text != nullptr ? text : "", percent});
}

std::string ItemFailures::Describe(int archiveType) const {
  if (kept_.empty()) return {};
  const ItemFailure& first = kept_.front();
  const std::string named = "'" + first.name + "': " + ArchiveResultText(first.code, archiveType);
  if (count_ == 1) return named;
  return std::to_string(count_) + " entries failed; the first: " + named;
}
