/*
 * Decides which archive entries a command takes. The constructor splits the specification into
 * tokens and sorts each token, and each chosen entry, into a Part: a flag for everything, exact
 * names kept in an EntrySelection, and normalised wildcard patterns. Matches needs both Parts to
 * agree. Within a Part an exact name is tried before any pattern, and a pattern is tried against
 * the full name or, under `recurse`, the last name only.
 */
#include "EntryFilter.h"

namespace gtkit {
namespace {

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// A folder mask ("dir\*.*", "dir/*") names everything below the folder.
bool IsFolderMask(std::string_view token) {
  for (std::string_view mask : {"/*.*", "\\*.*", "/*", "\\*"})
    if (token.size() > mask.size() && token.substr(token.size() - mask.size()) == mask &&
        !HasWildcard(token.substr(0, token.size() - mask.size())))
      return true;
  return false;
}

}  // namespace

std::vector<std::string> SplitFileSpec(std::string_view fileSpec) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < fileSpec.size()) {
    if (fileSpec[i] == ' ' || fileSpec[i] == '\t') {
      ++i;
    } else if (fileSpec[i] == '"') {
      // A quote inside a name ('q"uote.txt') does not end it: only one before
      // a blank or the end does.
      size_t end = fileSpec.find('"', i + 1);
      // Traced: for `"q"uote.txt" b` the quote at index 2 is followed by "u", so the search goes
      // on to the quote at 11, which a blank follows; the token is `q"uote.txt`.
      while (end != std::string_view::npos && end + 1 < fileSpec.size() && fileSpec[end + 1] != ' ' &&
             fileSpec[end + 1] != '\t')
        end = fileSpec.find('"', end + 1);
      // An unclosed quote runs to the end of the text.
      const size_t stop = end == std::string_view::npos ? fileSpec.size() : end;
      // Empty quotes give no token.
      if (stop > i + 1) tokens.emplace_back(fileSpec.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else {
      const size_t end = fileSpec.find_first_of(" \t", i);
      const size_t stop = end == std::string_view::npos ? fileSpec.size() : end;
      // A bare word ends at the first blank or tab; quotes inside it are kept.
      tokens.emplace_back(fileSpec.substr(i, stop - i));
      i = stop;
    }
  }
  return tokens;
}

EntryFilter::EntryFilter(std::string_view fileSpec, const std::vector<std::string>& selection,
                         bool recurse)
    : recurse_(recurse) {
  const auto tokens = SplitFileSpec(fileSpec);
  spec_.all = tokens.empty();
  for (const auto& token : tokens) AddToken(spec_, token);
  chosen_.all = selection.empty();
  for (const auto& path : selection) AddToken(chosen_, path);
}

void EntryFilter::AddToken(Part& part, std::string_view token) const {
  // Once set, `all` is never cleared, so a later token cannot narrow it.
  if (token == "*" || token == "*.*") {
    part.all = true;
  } else if (IsFolderMask(token)) {
    part.names.Add(token);
  } else if (HasWildcard(token)) {
    // The Part is told by its address: specification patterns treat "\" as a separator, chosen
    // ones as part of a name.
    part.patterns.push_back(&part == &spec_ ? NormalizeEntryPattern(token) : NormalizeEntryName(token));
  } else {
    part.names.Add(token);
    // A chosen folder takes what lies below it.
    if (recurse_) part.names.Add(std::string(token) + "/*.*");
  }
}

bool EntryFilter::PartMatches(const Part& part, std::string_view entryName, bool isFolder) const {
  const auto& [all, names, patterns] = part;
  if (all) return true;
  if (!names.empty()) {
    if (names.Contains(entryName)) return true;
    // A folder entry belongs to its own folder mask.
    if (isFolder && names.Contains(std::string(entryName) + "/*")) return true;
  }
  if (patterns.empty()) return false;
  std::string name = NormalizeEntryName(entryName);
  while (!name.empty() && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  const std::string_view base = slash == std::string::npos
                                    ? std::string_view(name)
                                    : std::string_view(name).substr(slash + 1);
  const bool dosText = &part == &spec_;
  const GlobOptions options{.ignoreCase = true, .patternBackslashSeparates = dosText};
  for (const auto& pattern : patterns) {
    const bool hasFolder = pattern.find('/') != std::string::npos ||
                           (dosText && pattern.find('\\') != std::string::npos);
    // A pattern naming folders, or any pattern without `recurse`, must match the whole name;
    // otherwise the base name alone, so "*.txt" takes "a/b/c.txt" through "c.txt".
    if (hasFolder || !recurse_) {
      if (WildcardMatch(name, pattern, options)) return true;
    } else if (WildcardMatch(base, pattern, options)) {
      return true;
    }
  }
  return false;
}

bool EntryFilter::Matches(std::string_view entryName, bool isFolder) const {
  return PartMatches(chosen_, entryName, isFolder) && PartMatches(spec_, entryName, isFolder);
}

}  // namespace gtkit
