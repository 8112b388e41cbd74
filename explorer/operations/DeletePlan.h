// Deleting selected entries without a display. Nothing selected deletes
// nothing; a folder takes its own entry and every entry below it, at any depth.
// ZIP and JAR entries go to the back end as their own names, so any name can be
// deleted and no wildcard can widen a delete; other types get the quoted
// specification, which cannot name an entry holding a quote or a wildcard.
#pragma once

#include <string>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "EntrySpecification.h"
#include "EntryTable.h"
#include "OperationOutcome.h"

struct DeletePlan {
  EntrySpecification spec;
  std::vector<std::string> names;  // the entries' own names, as listed
  int rowCount = 0;      // what the question counts
  std::string rowName;   // the one row's entry ("docs/a.txt", a folder "docs/sub/"), which the question names
  unsigned refusal = 0;  // non-zero: the number of the text that says why nothing runs
  bool empty() const { return spec.empty(); }
};

// `selected` comes from CollectSelection; `entries` is the whole listing.
DeletePlan BuildDeletePlan(int type, const EntrySpecification& selected, int rowCount,
                           const EntryTable& entries);

// Asks (naming the one row, else counting the rows) and runs the delete; its outcome reports it.
// The result is the back end's, or 1 when nothing ran. Success: the archive is
// to be shown again.
OperationOutcome RunDelete(OperationProgress& progress, ArchiveOperationDispatcher* dispatcher, int type,
                           const std::string& archivePath, const DeletePlan& plan);
