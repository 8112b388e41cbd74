// How an extraction or a test carries on past an entry it cannot create or
// decode: each failure is told as it happens (to the host as code 293 naming
// the entry) and kept, and the run goes on with the next entry unless the
// failure means every later one would fail as well (a stop, a full disk, no
// memory). The run then ends with the worst entry result, or with the reason
// it ended early, so a run that lost any entry fails.
// Used from one thread (the one that talks to the host).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "EngineHostCallback.h"

// An entry name as hosts show it, which take texts that end at a NUL: a
// damaged name holding one is shown whole, each NUL as the symbol for it (U+2400).
std::string ShownEntryName(std::string_view name);

class EntryResults {
 public:
  // Tells one failed entry (its name and result) to whoever keeps them.
  using Teller = std::function<void(const std::string& name, int rc)>;

  explicit EntryResults(EngineHostCallback callback);
  explicit EntryResults(Teller teller) : teller_(std::move(teller)) {}
  // Tells what is still held.
  ~EntryResults();
  EntryResults(const EntryResults&) = delete;
  EntryResults& operator=(const EntryResults&) = delete;

  // Records one entry's result, told in entry order; false when the run must end here.
  bool Note(const std::string& name, int rc);
  // The same for results told out of entry order (by workers): of results as
  // bad, the one of the earliest entry is kept, as if told in order, and the
  // failures are held and told in entry order (TellHeld, or at the end), so the
  // first one a host names is the first in the archive with its own reason.
  bool NoteAt(uint64_t entry, const std::string& name, int rc);
  // Tells the held failures, in entry order.
  void TellHeld();
  // Records a result that belongs to no one entry (damage between entries).
  void NoteArchive(int rc);

  // Whether a result leaves later entries nothing to gain from trying.
  static bool EndsRun(int rc);

  // The worst result so far: AR_OK when every entry succeeded or was skipped by choice.
  int result() const { return result_; }
  bool ended() const { return ended_; }
  size_t failedCount() const { return failed_; }
  const std::string& firstFailed() const { return firstFailed_; }

 private:
  Teller teller_;
  int result_ = 0;
  uint64_t resultEntry_ = UINT64_MAX;  // the entry result_ came from
  bool ended_ = false;
  size_t failed_ = 0;
  std::string firstFailed_;
  uint64_t firstFailedEntry_ = UINT64_MAX;
  std::map<uint64_t, std::pair<std::string, int>> held_;
};
