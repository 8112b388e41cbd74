#include "EntryResults.h"

#include "ResultCodes.h"

bool EntryResults::EndsRun(int rc) {
  return rc == AR_CANCELLED || rc == AR_APP_CANCELLED || rc == AR_DISK_FULL;
}

bool EntryResults::Note(const std::string& name, int rc) {
  const bool stopped = rc == AR_CANCELLED || rc == AR_APP_CANCELLED;
  if (rc != AR_OK && rc != AR_SKIPPED && !stopped) {
    if (failed_++ == 0) firstFailed_ = name;
    ReportItemFailed(callback_, name, rc);
  }
  result_ = WorseResult(result_, rc);
  return !EndsRun(rc);
}

void EntryResults::NoteArchive(int rc) { result_ = WorseResult(result_, rc); }
