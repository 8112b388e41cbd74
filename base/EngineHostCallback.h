// The one progress and question callback every archive operation reports through.
// The host updates its display, answers questions through `reply` or the text
// arguments, and returns non-zero to stop the operation.
#pragma once

#include <cstdint>
#include <string>

enum EngineHostCode : int {
  EHC_ITEM_STATUS = 256,      // progress of the current item
  EHC_TOTAL_STATUS = 257,     // overall progress
  EHC_QUERY_RENAME = 272,     // target exists; itemInfo describes it
  EHC_FOUND_ITEM = 288,       // entry found while listing
  EHC_QUERY_OVERWRITE = 289,  // target exists; text is the target path
  EHC_QUERY_PASSWORD = 290,   // a password is needed; strA receives it
  EHC_ITEM_DONE = 291,        // an item was tested or extracted
  EHC_NOTICE = 292,           // notice with item and overall percents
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
