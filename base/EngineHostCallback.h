// The one progress and question callback every archive operation reports through.
// The host updates its display, answers questions through `reply` or the text
// arguments, and returns non-zero to stop the operation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ResultCodes.h"

enum EngineHostCode : int {
  EHC_ITEM_STATUS = 256,      // progress of the current item
  EHC_TOTAL_STATUS = 257,     // overall progress
  EHC_QUERY_RENAME = 272,     // target exists; itemInfo describes it
  EHC_FOUND_ITEM = 288,       // entry found while listing
  EHC_QUERY_OVERWRITE = 289,  // target exists; text is the target path
  EHC_QUERY_PASSWORD = 290,   // a password is needed; strA receives it
  EHC_ITEM_DONE = 291,        // an item was tested or extracted
  EHC_NOTICE = 292,           // notice with item and overall percents
  EHC_ITEM_FAILED = 293,      // an item failed: text names it, percent is its result code
  EHC_ITEM_WARNING = 294,     // an item was done otherwise than it asked: text says how
  EHC_ARCHIVE_FAILED = 295,   // the archive itself could not be written: text is the system's reason
};

// Answers written into `reply` (message-box results).
enum EngineHostReply : int {
  EHR_NONE = 0,
  EHR_CANCEL = 2,  // stop the operation (for 290: no password given)
  EHR_ALL = 5,     // overwrite this and every further target
  EHR_YES = 6,     // overwrite this one; with a new name in strA: rename instead
  EHR_NO = 7,      // skip this item
};

// Item information of code 272, owned by the sender and valid during the call.
struct OverwriteQueryInfo {
  const char* entryName = nullptr;
  std::string* targetPath = nullptr;  // the sender's path; renamed when the host gives a new name
  uint64_t entrySize = 0;
  uint64_t targetSize = 0;
  int64_t entryTime = 0;   // seconds since 1970
  int64_t targetTime = 0;
};

using EngineHostCallback = int (*)(int code, const char* text, int percent, void* context,
                                   OverwriteQueryInfo* itemInfo, int itemPercent,
                                   int totalPercent, std::string* strA, std::string* strB,
                                   int* reply);

// Tells the host which item failed and why (a result code), so its error box
// names that item rather than the last one the progress reached. A host that
// keeps no failures ignores the code; the operation goes on as before.
// Success, a chosen skip (49) and a stop (40, 48) are no failure and are not told.
inline void ReportItemFailed(EngineHostCallback callback, const std::string& name, int code) {
  if (callback == nullptr || code == 0 || code == 40 || code == 48 || code == 49) return;
  std::string a, b;
  int reply = 0;
  callback(EHC_ITEM_FAILED, name.c_str(), code, nullptr, nullptr, 0, 0, &a, &b, &reply);
}

// Tells the host each name a delete was given that matched no entry; the
// delete's result (AR_NAME_NOT_MATCHED, as zip's "name not matched").
inline int ReportNamesNotMatched(EngineHostCallback callback, const std::vector<std::string>& names) {
  for (const std::string& name : names) ReportItemFailed(callback, name, AR_NAME_NOT_MATCHED);
  return AR_NAME_NOT_MATCHED;
}

// The warning of a delete that deleted what the other names matched: the
// names that matched nothing, in one line (the first 20, then how many more).
inline std::string NamesNotMatchedWarning(const std::vector<std::string>& names) {
  constexpr size_t kNamed = 20;
  std::string text = names.size() == 1 ? "Name not matched, nothing was deleted for it:"
                                       : "Names not matched, nothing was deleted for them:";
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) text += (i == 0 ? " '" : ", '") + names[i] + "'";
  if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
  return text;
}

// Tells the host why the archive itself could not be written ("No space left
// on device"), before the operation returns its code. A host that does not
// show reasons ignores it.
inline void ReportArchiveFailed(EngineHostCallback callback, const std::string& reason, int code) {
  if (callback == nullptr || reason.empty()) return;
  std::string a, b;
  int reply = 0;
  callback(EHC_ARCHIVE_FAILED, reason.c_str(), code, nullptr, nullptr, 0, 0, &a, &b, &reply);
}

// Tells the host an item was done, but not as it asked (a name that pointed
// outside the folder, written inside it): `text` says which and how. A host
// that keeps no warnings ignores it.
inline void ReportItemWarning(EngineHostCallback callback, const std::string& text) {
  if (callback == nullptr) return;
  std::string a, b;
  int reply = 0;
  callback(EHC_ITEM_WARNING, text.c_str(), 0, nullptr, nullptr, 0, 0, &a, &b, &reply);
}
