// What a plan needs of the window while it runs, where it waits on the window:
// the texts that say what runs now, the progress bracket around the back-end
// call, the user's Stop and a Yes/No question. What is left to show once the
// plan has run comes back in its OperationOutcome.
#pragma once

#include <string>

class OperationProgress {
 public:
  virtual ~OperationProgress() = default;
  // A status text by its string number, "%s"/"%d" filled with `argument`.
  virtual void ShowStatus(unsigned stringId, const std::string& argument = {}) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Around every back-end call: the progress window and the busy state.
  virtual void BeginOperation() = 0;
  virtual void EndOperation() = 0;
  // True when the user pressed Stop during the last operation.
  virtual bool StopRequested() const { return false; }
};
