// Which archive entries a kit command works on: the chosen entries (when any) and
// the file specification, a blank-separated list of names and DOS wildcards where
// names holding blanks are quoted ("*", "*.*" and an empty text take everything).
// The chosen entries are names as listed, where a "\" is part of a name; the
// specification is DOS text, where a "\" also stands for a "/" between folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Wildcard.h"
#include "EntrySelection.h"

namespace gtkit {

class EntryFilter {
 public:
  EntryFilter(std::string_view fileSpec, const std::vector<std::string>& selection, bool recurse);

  bool Matches(std::string_view entryName, bool isFolder) const;

 private:
  struct Part {
    explicit Part(EntrySelection::Backslash backslash) : names(backslash) {}
    bool all = false;
    EntrySelection names;
    std::vector<std::string> patterns;  // normalised wildcards
  };
  bool PartMatches(const Part& part, std::string_view entryName, bool isFolder) const;
  void AddToken(Part& part, std::string_view token) const;

  bool recurse_;
  Part spec_{EntrySelection::Backslash::Separates};
  Part chosen_{EntrySelection::Backslash::PartOfName};
};

// The tokens of a specification: quoted texts or blank-separated words.
std::vector<std::string> SplitFileSpec(std::string_view fileSpec);

}  // namespace gtkit
