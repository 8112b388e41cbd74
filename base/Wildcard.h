// Wildcard matching of names: the glob every matcher builds on, and DOS patterns.
#pragma once

#include <string_view>

// The glob under every matcher of the suite: "*" any run, "?" one character,
// nothing else special.
struct GlobOptions {
  bool ignoreCase = false;
  // Names are paths: "?" never matches "/", and "*" matches "/" only when
  // starCrossesFolders.
  bool folderAware = false;
  bool starCrossesFolders = true;
  // A "\" in the pattern stands for a "/" of the name as well as for itself
  // (DOS patterns separate folders so); a "/" only ever for a "/".
  bool patternBackslashSeparates = false;
};
bool GlobMatch(std::string_view name, std::string_view pattern, GlobOptions options);

// DOS-style wildcard matching of one name: "*" matches any run of characters,
// "?" one character, "*.*" every name (also one without a dot), and a pattern
// ending in ".*" also matches the name without that dot.
bool WildcardMatch(std::string_view name, std::string_view pattern, GlobOptions options);
bool WildcardMatch(std::string_view name, std::string_view pattern, bool ignoreCase);
