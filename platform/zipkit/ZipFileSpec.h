// A file specification: blank-separated patterns (double quotes around one keep
// its blanks; a quote inside a name is part of it) with DOS wildcards, "*" any run and "?" one character; "*.*" matches
// every name. A pattern names the whole path, with "/" or "\" between folders;
// names are matched as the listing shows them, so a "\" in a name (one from a
// Unix host, where it is part of the name) is matched by a "\" alone. A name
// without wildcards has "/" alone between folders: its "\" is part of it.
// Entry names match case-insensitively, host file names exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ZipFileSpec {
 public:
  // An empty specification matches every entry.
  ZipFileSpec(std::string_view spec, bool recurse, bool caseSensitive = false);
  // The patterns one by one, no quoting.
  ZipFileSpec(const std::vector<std::string>& patterns, bool recurse, bool caseSensitive = false);

  // With recurse "*" crosses folders; without it, "*" stays inside one folder.
  bool Matches(std::string_view entryName) const;
  bool empty() const { return patterns_.empty(); }
  // Every name matches, whatever it is.
  bool MatchesAll() const { return patterns_.empty() || matchesAll_; }
  const std::vector<std::string>& patterns() const { return patterns_; }

  static std::vector<std::string> Split(std::string_view spec);
  static bool WildcardMatch(std::string_view pattern, std::string_view name, bool starCrossesFolders);

 private:
  // Lower case unless exact, without a leading "./" or "/" (nor, in a pattern
  // with wildcards, ".\" or "\").
  std::string Normalise(std::string_view text, bool pattern) const;

  void NoteMatchAll();

  std::vector<std::string> patterns_;  // normalised
  bool recurse_;
  bool caseSensitive_;
  // "*.*" with recurse takes every name: a whole archive is chosen without
  // normalising each name.
  bool matchesAll_ = false;
};
