// What an operation works on, built from the rows the user selected: the quoted
// entry specification the back ends read and the selection vector the engine
// reads. The up row is never part of it; a folder row stands for its whole
// content as "path\*.*".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ArchiveRecords.h"

struct EntrySpecification {
  // Each path in double quotes, preceded by one blank; "/" written as "\".
  std::string fileSpec;
  // The same paths without quotes, as listed: "/" between folders (a "\" is
  // part of a name), a folder ending in "\*.*".
  std::vector<ArchiveSelectionItem> selection;
  // False when a name holds a double quote or a wildcard, so the quoted
  // specification cannot name exactly that entry.
  bool exact = true;

  bool empty() const { return selection.empty(); }
};

// Multi-entry form: every selected row in list order. `currentFolder` is the
// folder shown in the folder view ("docs/"), empty in the flat view.
EntrySpecification CollectSelection(const std::vector<const ArchiveItem*>& selectedRows,
                                    std::string_view currentFolder);

// Single-entry form: exactly one entry, named by its row (or by `name` when the
// row is null); no "\*.*" even for a folder. The up row gives nothing.
EntrySpecification CollectSingleEntry(const ArchiveItem* row, std::string_view name,
                                      std::string_view currentFolder);

// True when `name` can be named exactly inside a quoted specification.
bool IsExactSpecName(std::string_view name);
