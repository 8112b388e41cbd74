/*
 * Shows what a finished plan left behind, in the order set down in the header; each part is shown
 * only when the outcome asks for it.
 */
#include "OperationOutcome.h"

void ShowOutcome(OperationHost& host, const OperationOutcome& outcome,
                 const std::function<void()>& showArchive) {
  // The archive first: its listing's own texts would cover the result.
  if (outcome.showArchiveAgain && showArchive) showArchive();
  if (outcome.errorBox != nullptr) host.ShowResultError(outcome.errorBox, outcome.result, outcome.archiveType, outcome.afterward);
  if (outcome.status != 0) host.ShowStatus(outcome.status, outcome.statusArgument);
  if (outcome.itemWarnings) host.ShowItemWarnings();
  if (!outcome.openInShell.empty()) host.ShowFinishedFolder(outcome.openInShell);
}
