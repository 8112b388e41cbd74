/*
 * Matches names against glob and DOS patterns. GlobMatch walks the name and the pattern with two
 * indices and remembers the last star and where in the name it began. On a mismatch it lets that
 * star take one more character and tries again. WildcardMatch adds the DOS cases around it.
 */
#include "Wildcard.h"

namespace {

char Fold(char c, bool ignoreCase) {
  // Folds ASCII letters only.
  return (ignoreCase && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Iterative glob with single-star backtracking: linear in practice, no recursion.
bool GlobMatch(std::string_view name, std::string_view pattern, GlobOptions options) {
  const auto oneChar = [&](char p, char n) {
    if (p == '?') return !(options.folderAware && n == '/');
    if (p == '\\' && options.patternBackslashSeparates) return n == '\\' || n == '/';
    return Fold(p, options.ignoreCase) == Fold(n, options.ignoreCase);
  };
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && oneChar(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos &&
               (!options.folderAware || options.starCrossesFolders || name[starN] != '/')) {
      p = starP + 1;
      // For "a*c" against "abc", the star first takes nothing, 'c' fails on 'b', and here it takes
      // 'b'.
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool WildcardMatch(std::string_view name, std::string_view pattern, bool ignoreCase) {
  return WildcardMatch(name, pattern, GlobOptions{.ignoreCase = ignoreCase});
}

bool WildcardMatch(std::string_view name, std::string_view pattern, GlobOptions options) {
  // Checked first, so even a name without a dot, or an empty name, matches.
  if (pattern == "*.*") return true;
  if (GlobMatch(name, pattern, options)) return true;
  // So "readme.*" also matches "readme".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return GlobMatch(name, pattern.substr(0, pattern.size() - 2), options);
  }
  return false;
}
