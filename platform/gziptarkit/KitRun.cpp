#include "KitRun.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "EntryDateText.h"
#include "ResultCodes.h"
#include "TextCodec.h"

namespace gtkit {
namespace {

// The safe-extraction helper calls a plain function; the run it belongs to is the
// one running on this thread.
thread_local KitRun* currentRun = nullptr;

std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

KitRun::KitRun(const Callbacks& callbacks) : callbacks_(callbacks), previous_(currentRun) {
  currentRun = this;
}

KitRun::~KitRun() { currentRun = previous_; }

int KitRun::Item(const std::string& text, int percent) {
  if (callbacks_.itemStatus == nullptr) return AR_OK;
  return callbacks_.itemStatus(text.c_str(), percent, 0, callbacks_.itemData) != 0 ? AR_CANCELLED
                                                                                   : AR_OK;
}

int KitRun::Overall(const std::string& text, int percent) {
  if (callbacks_.overallStatus == nullptr || percent == lastOverall_) return AR_OK;
  lastOverall_ = percent;
  return callbacks_.overallStatus(text.c_str(), percent, 0, callbacks_.overallData) != 0
             ? AR_CANCELLED
             : AR_OK;
}

std::unique_ptr<SafeExtractor> KitRun::MakeExtractor(const std::string& destination,
                                                     bool useFolderNames) {
  // Ask mode always: the overwrite callback decides, whatever mode the caller keeps.
  auto extractor = std::make_unique<SafeExtractor>(destination, 0, &KitRun::HostShim,
                                                   useFolderNames,
                                                   SafeExtractor::Question::Rename272);
  extractor->SetModes(SafeExtractor::Modes::AsTar);
  return extractor;
}

int KitRun::HostShim(int code, const char* text, int percent, void*, OverwriteQueryInfo* itemInfo,
                     int, int, std::string* strA, std::string*, int* reply) {
  if (code == EHC_ITEM_FAILED) {
    if (currentRun != nullptr && currentRun->callbacks_.itemFailed != nullptr)
      currentRun->callbacks_.itemFailed(text != nullptr ? text : "", percent,
                                        currentRun->callbacks_.itemFailedData);
    return 0;
  }
  if (code == EHC_ITEM_WARNING) {
    if (currentRun != nullptr && currentRun->callbacks_.itemWarning != nullptr && text != nullptr)
      currentRun->callbacks_.itemWarning(text, currentRun->callbacks_.itemWarningData);
    return 0;
  }
  // A status the extractor shows while it works on its own (removing the
  // folders of failed entries) carries the host's Stop back.
  if (code == EHC_ITEM_STATUS)
    return currentRun != nullptr && text != nullptr && currentRun->Item(text, percent) != AR_OK ? 1 : 0;
  if (code != EHC_QUERY_RENAME || itemInfo == nullptr || reply == nullptr) return 0;
  if (currentRun == nullptr) {
    *reply = EHR_NO;
    return 0;
  }
  std::string newName;
  *reply = currentRun->AskOverwrite(*itemInfo, &newName);
  if (strA != nullptr) *strA = newName;
  return 0;
}

int KitRun::AskOverwrite(OverwriteQueryInfo& info, std::string* newName) {
  if (callbacks_.overwrite == nullptr) return EHR_NO;
  FileRecord record;
  record.entryName = info.entryName != nullptr ? info.entryName : "";
  record.targetPath = info.targetPath != nullptr ? *info.targetPath : "";
  record.entrySize = info.entrySize;
  record.targetSize = info.targetSize;
  record.entryTime = info.entryTime;
  record.targetTime = info.targetTime;
  const std::string original = record.targetPath;
  switch (callbacks_.overwrite(&record, callbacks_.overwriteData)) {
    case kAnswerCancel:
      return EHR_CANCEL;
    case kAnswerAll:
      return EHR_ALL;
    case kAnswerYes:
      // A renamed target keeps its folder: only the new file name is passed on.
      if (record.targetPath != original) *newName = LastComponent(record.targetPath);
      return EHR_YES;
    default:
      return EHR_NO;
  }
}

int Percent(uint64_t part, uint64_t whole) {
  if (whole == 0) return 0;
  if (part >= whole) return 100;
  return static_cast<int>(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
}

std::string FormatDateText(int64_t time) {
  // A tar's base-256 time can lie past any calendar: shown as the first or last
  // second of years 1 to 9999.
  constexpr int64_t kFirst = -62135596800, kLast = 253402300799;
  return EntryDateTextFromTime(std::clamp(time, kFirst, kLast));
}

std::string Latin1ToUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace gtkit
