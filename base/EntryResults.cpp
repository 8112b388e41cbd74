#include "EntryResults.h"

#include "ResultCodes.h"

EntryResults::EntryResults(EngineHostCallback callback)
    : teller_([callback](const std::string& name, int rc) { ReportItemFailed(callback, name, rc); }) {}

bool EntryResults::EndsRun(int rc) {
  return rc == AR_CANCELLED || rc == AR_APP_CANCELLED || rc == AR_DISK_FULL ||
         rc == AR_OUT_OF_MEMORY;
}

bool EntryResults::Note(const std::string& name, int rc) { return NoteAt(UINT64_MAX, name, rc); }

namespace {

// The name as hosts show it, which take texts that end at a NUL: a damaged name
// holding one is told in full, each NUL as the symbol for it (U+2400).
std::string ShownName(const std::string& name) {
  if (name.find('\0') == std::string::npos) return name;
  std::string shown;
  for (const char c : name) {
    if (c == '\0')
      shown += "\u2400";
    else
      shown += c;
  }
  return shown;
}

}  // namespace

bool EntryResults::NoteAt(uint64_t entry, const std::string& name, int rc) {
  const bool stopped = rc == AR_CANCELLED || rc == AR_APP_CANCELLED;
  if (rc != AR_OK && rc != AR_SKIPPED && !stopped) {
    const std::string shown = ShownName(name);
    if (failed_++ == 0) firstFailed_ = shown;
    if (teller_) teller_(shown, rc);
  }
  if (EndsRun(rc)) {
    // The run ends with the reason it ended, whatever failed before.
    ended_ = true;
    result_ = rc;
    return false;
  }
  const bool worse = WorseResult(result_, rc) != result_;
  const bool asBadButEarlier = rc != AR_OK && WorseResult(rc, result_) == rc && entry < resultEntry_;
  if (worse || asBadButEarlier) {
    result_ = rc;
    resultEntry_ = entry;
  }
  return true;
}

void EntryResults::NoteArchive(int rc) { result_ = WorseResult(result_, rc); }
