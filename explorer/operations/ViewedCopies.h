// The copies View opened, with the archive and entry each came from, so a copy
// the user changed can be put back into its archive as that entry.
#pragma once

#include <string>
#include <vector>

#include "AddPlan.h"
#include "EntrySpecification.h"

struct ViewedCopy {
  std::string file;         // the copy opened (in a private temporary folder)
  std::string archivePath;  // the archive it was extracted from
  int archiveType = 0;
  std::string entryName;    // the entry's path in the archive, "/" between folders
};

class ViewedCopies {
 public:
  void Add(ViewedCopy copy);
  // The copy recorded for `file`; null when none.
  const ViewedCopy* Find(const std::string& file) const;

 private:
  std::vector<ViewedCopy> copies_;
};

// The entry a view opens: the first selected file's path in the archive.
std::string ViewedEntryName(const EntrySpecification& spec);

// What an add needs to store `copy.file` under the entry's own name: the file
// linked (or copied) into a staging folder `staging` under that relative path.
// Empty when it could not be staged.
AddSelection PutBackSelection(const ViewedCopy& copy, const std::string& staging);
