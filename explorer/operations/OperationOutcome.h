// What a plan leaves to show once it has run: the archive shown again, the
// error box, the final status text, the item warnings and a folder to open.
// The plans compute it; the operations class shows it with ShowOutcome.
#pragma once

#include <functional>
#include <string>

#include "OperationHost.h"

struct OperationOutcome {
  bool ran = false;  // the back end was called
  int result = -1;   // the back end's, or what stopped the plan before it
  bool showArchiveAgain = false;
  // The named warning box for `result` in an archive of `archiveType`; null for none.
  const char* errorBox = nullptr;
  int archiveType = 0;
  // After a change that failed: what became of the archive, for the error box.
  std::string afterward;
  unsigned status = 0;  // the final status text's number; 0 for none
  std::string statusArgument;
  bool itemWarnings = false;
  std::string openInShell;  // the folder shown after the work, empty for none
};

// In this order: `showArchive` (when the outcome asks for it and it is given),
// the error box, the status, the item warnings, the folder.
void ShowOutcome(OperationHost& host, const OperationOutcome& outcome,
                 const std::function<void()>& showArchive = {});
