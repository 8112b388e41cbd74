// One run of a kit command: reports through the command's callbacks and hands
// out safe extractors whose existing-target questions reach the overwrite callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "GzipTarKit.h"
#include "SafeExtract.h"

namespace gtkit {

class KitRun {
 public:
  explicit KitRun(const Callbacks& callbacks);
  ~KitRun();
  KitRun(const KitRun&) = delete;
  KitRun& operator=(const KitRun&) = delete;

  // AR_OK, or AR_CANCELLED when the callback asked to stop.
  int Item(const std::string& text, int percent);
  // Sent only when the percent moved since the last call.
  int Overall(const std::string& text, int percent);

  std::unique_ptr<SafeExtractor> MakeExtractor(const std::string& destination, bool useFolderNames);
  // The callback that tells the run's failed entries to the caller (for EntryResults).
  static EngineHostCallback FailureReporter() { return &KitRun::HostShim; }

 private:
  static int HostShim(int code, const char* text, int percent, void* context,
                      OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                      std::string* strA, std::string* strB, int* reply);
  int AskOverwrite(OverwriteQueryInfo& info, std::string* newName);

  Callbacks callbacks_;
  int lastOverall_ = -1;
  KitRun* previous_;
};

// 100 * part / whole, 0 for an empty whole.
int Percent(uint64_t part, uint64_t whole);
// "MM/DD/YY hh:mm:ss" in local time.
std::string FormatDateText(int64_t time);
// Gzip texts are ISO 8859-1 by definition; UTF-8 ones are kept as they are.
std::string Latin1ToUtf8(std::string_view text);

}  // namespace gtkit
