/*
 * Collects the per-item failures and warnings reported during an operation, keeping at most 500 of
 * each while counting all of them, and turns them into short texts for message boxes.
 */
#include "ItemFailures.h"

#include "EngineHostCallback.h"
#include "ResultCodes.h"

namespace {

constexpr size_t kMostKept = 500;
constexpr size_t kWarningsShown = 10;  // in a box; a log takes every one kept

}  // namespace

void ItemFailures::Clear() {
  kept_.clear();
  count_ = 0;
  warnings_.clear();
  warningCount_ = 0;
}

void ItemFailures::Note(int code, const char* text, int percent) {
  if (code == EHC_ITEM_WARNING) {
    ++warningCount_;
    // The count rises for every warning even after no more texts are kept, so DescribeWarnings can
    // tell how many were left out.
    if (warnings_.size() < kMostKept) warnings_.push_back(text != nullptr ? text : "");
    return;
  }
  if (code != EHC_ITEM_FAILED) return;
  ++count_;
  // The third argument is stored as the failure's code, which Describe later turns into text.
  if (kept_.size() < kMostKept) kept_.push_back({text != nullptr ? text : "", percent});
}

std::string ItemFailures::Describe(int archiveType) const {
  if (kept_.empty()) return {};
  const ItemFailure& first = kept_.front();
  const std::string named = "'" + first.name + "': " + ArchiveResultText(first.code, archiveType);
  if (count_ == 1) return named;
  return std::to_string(count_) + " entries failed; the first: " + named;
}

std::string ItemFailures::DescribeWarnings() const {
  std::string text;
  for (size_t i = 0; i < warnings_.size() && i < kWarningsShown; ++i) {
    if (!text.empty()) text += "\n";
    text += warnings_[i];
  }
  // Thirteen warnings give ten lines, then "... and 3 more".
  if (warningCount_ > kWarningsShown)
    text += "\n... and " + std::to_string(warningCount_ - kWarningsShown) + " more";
  return text;
}
