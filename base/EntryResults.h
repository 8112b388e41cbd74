// How an extraction or a test carries on past an entry it cannot create or
// decode: each failure is told to the host as it happens (code 293 naming the
// entry) and kept, and the run goes on with the next entry unless the failure
// means every later one would fail as well (a stop, a full disk). The run then
// ends with the worst entry result, so a run that lost any entry fails.
// Used from the thread that talks to the host, in entry order.
#pragma once

#include <cstddef>
#include <string>

#include "EngineHostCallback.h"

class EntryResults {
 public:
  explicit EntryResults(EngineHostCallback callback) : callback_(callback) {}

  // Records one entry's result; false when the run must end here.
  bool Note(const std::string& name, int rc);
  // Records a result that belongs to no one entry (damage between entries).
  void NoteArchive(int rc);

  // Whether a result leaves later entries nothing to gain from trying.
  static bool EndsRun(int rc);

  // The worst result so far: AR_OK when every entry succeeded or was skipped by choice.
  int result() const { return result_; }
  size_t failedCount() const { return failed_; }
  const std::string& firstFailed() const { return firstFailed_; }

 private:
  EngineHostCallback callback_;
  int result_ = 0;
  size_t failed_ = 0;
  std::string firstFailed_;
};
