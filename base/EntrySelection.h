// The entries an operation works on, as the caller selected them. Names compare
// case-insensitively and are separated by "/" only: a "\" left in a listed name
// (one from a Unix host) is one of its characters. A folder is selected as
// "path\*.*" (or "path/*.*", "path/*") and takes everything below it.
// A selection built from a DOS file specification reads a "\" of the text as a
// separator, so it matches a "/" of a name as well as a "\".
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ArchiveRecords.h"

class EntrySelection {
 public:
  enum class Backslash { PartOfName, Separates };

  EntrySelection() = default;
  explicit EntrySelection(const std::vector<ArchiveSelectionItem>& items);
  explicit EntrySelection(Backslash backslash) : backslash_(backslash) {}
  void Add(std::string_view path);

  bool empty() const { return exact_.empty() && folders_.empty(); }
  // True for every name when the selection is empty.
  bool Contains(std::string_view entryName) const;

 private:
  bool SameStart(std::string_view name, std::string_view wanted) const;

  Backslash backslash_ = Backslash::PartOfName;
  std::unordered_set<std::string> exact_;
  std::vector<std::string> folders_;  // normalised, ending in a separator
};

// Lower-cased, leading "./" and "/" removed; a "\" is kept as it is.
std::string NormalizeEntryName(std::string_view name);
// The same for a DOS file specification, where ".\" and "\" lead off too.
std::string NormalizeEntryPattern(std::string_view pattern);
// True when a "/" of a name stands where a "\" of a DOS specification does.
inline bool SpecSeparatorMatches(char spec, char name) {
  return spec == name || (spec == '\\' && name == '/');
}
