// What an archive operation needs of the window that runs it: status texts,
// error boxes, questions, the progress bracket and the shell. The list view
// implements it; tests implement it with a recorder.
#pragma once

#include <string>

class OperationHost {
 public:
  virtual ~OperationHost() = default;
  // A status text by its string number, "%s"/"%d" filled with `argument`.
  virtual void ShowStatus(unsigned stringId, const std::string& argument = {}) = 0;
  // The named warning box with the text of a result code for an archive of that kind.
  virtual void ShowResultError(const char* valueName, int result, int archiveType) = 0;
  // After a success: what the operation did otherwise than asked (an entry
  // written inside the folder under a shortened name); nothing when none.
  virtual void ShowItemWarnings() {}
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Opens a folder or document with the desktop's program.
  virtual bool OpenInShell(const std::string& path) = 0;
  // Starts `program` with `file` as its one argument.
  virtual bool StartViewer(const std::string& program, const std::string& file) = 0;
  // Around every back-end call: the progress window and the busy state.
  virtual void BeginOperation() = 0;
  virtual void EndOperation() = 0;
  // True when the user pressed Stop during the last operation.
  virtual bool StopRequested() const { return false; }
};
