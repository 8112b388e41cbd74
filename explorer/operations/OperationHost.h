// What an archive operation needs of the window that runs it: besides what a
// running plan asks (OperationProgress), error boxes, the item warnings and the
// shell. The list view implements it; tests implement it with a recorder.
#pragma once

#include <string>

#include "OperationProgress.h"

class OperationHost : public OperationProgress {
 public:
  // The named warning box with the text of a result code for an archive of that
  // kind; `afterward`, when not empty, says what became of the archive.
  virtual void ShowResultError(const char* valueName, int result, int archiveType,
                               const std::string& afterward) = 0;
  // After a success: what the operation did otherwise than asked (an entry
  // written inside the folder under a shortened name); nothing when none.
  virtual void ShowItemWarnings() {}
  // Opens a folder or document with the desktop's program.
  virtual bool OpenInShell(const std::string& path) = 0;
  // Shows a folder the operation filled, as a courtesy: a desktop that cannot
  // show it asks nothing of the user.
  virtual void ShowFinishedFolder(const std::string& folder) = 0;
  // Starts `program` with `file` as its one argument.
  virtual bool StartViewer(const std::string& program, const std::string& file) = 0;
};
