/*
 * Records each entry's result during a run and reports failures through the teller. Note reports
 * at once. NoteAt holds failures in a map keyed by entry index and reports them in ascending order
 * from TellHeld, the destructor, or when the map overflows. Alongside, it tracks the worst result,
 * its entry, the failure count and the earliest failed name. EndsRun picks the codes that stop the
 * run.
 */
#include "EntryResults.h"

#include "ResultCodes.h"

EntryResults::EntryResults(EngineHostCallback callback)
    : teller_([callback](const std::string& name, int rc) { ReportItemFailed(callback, name, rc); }) {}

bool EntryResults::EndsRun(int rc) {
  return rc == AR_CANCELLED || rc == AR_APP_CANCELLED || rc == AR_DISK_FULL ||
         rc == AR_OUT_OF_MEMORY;
}

namespace {

// Failures held for telling in order: out of order only by the entries in
// flight at once, so a few are enough; past that the earliest is told.
constexpr size_t kMostHeld = 1024;

}  // namespace

EntryResults::~EntryResults() { TellHeld(); }

void EntryResults::TellHeld() {
  for (const auto& [entry, failure] : held_)
    if (teller_) teller_(failure.first, failure.second);
  held_.clear();
}

// UINT64_MAX marks an in-order result: it is reported immediately, and it never displaces an
// earlier-indexed result or first failure.
bool EntryResults::Note(const std::string& name, int rc) { return NoteAt(UINT64_MAX, name, rc); }

std::string ShownEntryName(std::string_view name) {
  if (name.find('\0') == std::string_view::npos) return std::string(name);
  std::string shown;
  for (const char c : name) {
    if (c == '\0')
      shown += "\u2400";
    else
      shown += c;
  }
  return shown;
}

bool EntryResults::NoteAt(uint64_t entry, const std::string& name, int rc) {
  // Cancellations are neither counted nor reported as failures; they only end the run below.
  const bool stopped = rc == AR_CANCELLED || rc == AR_APP_CANCELLED;
  if (rc != AR_OK && rc != AR_SKIPPED && !stopped) {
    const std::string shown = ShownEntryName(name);
    // The first failure is always kept; a later one replaces it only with a smaller entry index,
    // so out-of-order workers still name the archive's earliest.
    if (failed_++ == 0 || entry < firstFailedEntry_) {
      firstFailed_ = shown;
      firstFailedEntry_ = entry;
    }
    if (entry == UINT64_MAX) {
      if (teller_) teller_(shown, rc);
    } else {
      held_.emplace(entry, std::make_pair(shown, rc));
      // Past 1024 held failures, the lowest-indexed one is reported and dropped, which bounds
      // memory.
      if (held_.size() > kMostHeld) {
        const auto earliest = held_.begin();
        if (teller_) teller_(earliest->second.first, earliest->second.second);
        held_.erase(earliest);
      }
    }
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
