// The entries an operation works on, as the caller selected them. Names compare
// case-insensitively with "/" and "\" as one separator; a folder is selected as
// "path\*.*" and takes everything below it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ArchiveRecords.h"

class EntrySelection {
 public:
  EntrySelection() = default;
  explicit EntrySelection(const std::vector<ArchiveSelectionItem>& items);
  void Add(std::string_view path);

  bool empty() const { return exact_.empty() && folders_.empty(); }
  // True for every name when the selection is empty.
  bool Contains(std::string_view entryName) const;

 private:
  std::vector<std::string> exact_;
  std::vector<std::string> folders_;  // normalised, ending in "/"
};

// Lower-cased, "\" turned into "/", leading "./" and "/" removed.
std::string NormalizeEntryName(std::string_view name);
