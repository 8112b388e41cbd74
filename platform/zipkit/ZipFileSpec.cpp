#include "ZipFileSpec.h"

#include "Wildcard.h"

namespace {

bool PatternSeparator(char c) { return c == '/' || c == '\\'; }

// A pattern without wildcards is a name as the listing shows it: a "\" in it
// is part of the name (a Unix host's), as in every name given to a delete or
// an extraction; only a DOS file specification with wildcards reads "\" as a
// separator.
bool IsName(std::string_view pattern) { return pattern.find_first_of("*?") == std::string_view::npos; }

}  // namespace

std::string ZipFileSpec::Normalise(std::string_view text, bool pattern) const {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!caseSensitive_ && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  const bool dos = pattern && !IsName(text);
  const auto separator = [dos](char c) { return dos ? PatternSeparator(c) : c == '/'; };
  size_t start = 0;
  while (true) {
    if (out.size() - start > 1 && out[start] == '.' && separator(out[start + 1])) start += 2;
    else if (start < out.size() && separator(out[start])) start += 1;
    else break;
  }
  return out.substr(start);
}

std::vector<std::string> ZipFileSpec::Split(std::string_view spec) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false, any = false;
  for (size_t i = 0; i < spec.size(); ++i) {
    const char c = spec[i];
    // A quote opens a pattern, or closes one before a blank or the end; any
    // other is part of the name ('q"uote.txt').
    const bool opens = !quoted && !any;
    const bool closes = quoted && (i + 1 == spec.size() || spec[i + 1] == ' ');
    if (c == '"' && (opens || closes)) {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any && !current.empty()) parts.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

ZipFileSpec::ZipFileSpec(std::string_view spec, bool recurse, bool caseSensitive)
    : recurse_(recurse), caseSensitive_(caseSensitive) {
  for (const auto& part : Split(spec)) patterns_.push_back(Normalise(part, true));
  NoteMatchAll();
}

ZipFileSpec::ZipFileSpec(const std::vector<std::string>& patterns, bool recurse, bool caseSensitive)
    : recurse_(recurse), caseSensitive_(caseSensitive) {
  for (const auto& pattern : patterns)
    if (!pattern.empty()) patterns_.push_back(Normalise(pattern, true));
  NoteMatchAll();
}

void ZipFileSpec::NoteMatchAll() {
  for (const auto& pattern : patterns_) matchesAll_ |= recurse_ && pattern == "*.*";
}

bool ZipFileSpec::WildcardMatch(std::string_view pattern, std::string_view name,
                                bool starCrossesFolders) {
  // "*.*" in DOS means every name, with or without a dot.
  if (pattern.size() >= 3 && pattern.substr(pattern.size() - 3) == "*.*" &&
      (pattern.size() == 3 || PatternSeparator(pattern[pattern.size() - 4]))) {
    const std::string_view prefix = pattern.substr(0, pattern.size() - 3);
    // The folder before it is read as the DOS specification it is part of.
    if (name.size() < prefix.size() ||
        !GlobMatch(name.substr(0, prefix.size()), prefix,
                   {.folderAware = true, .starCrossesFolders = false, .patternBackslashSeparates = true}))
      return false;
    const std::string_view rest = name.substr(prefix.size());
    return starCrossesFolders || rest.find('/') == std::string_view::npos ||
           rest.find('/') == rest.size() - 1;
  }
  return GlobMatch(name, pattern,
                   {.folderAware = true, .starCrossesFolders = starCrossesFolders,
                    .patternBackslashSeparates = !IsName(pattern)});
}

bool ZipFileSpec::Matches(std::string_view entryName) const {
  if (MatchesAll()) return true;
  const std::string name = Normalise(entryName, false);
  std::string_view trimmed = name;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  for (const auto& pattern : patterns_)
    if (WildcardMatch(pattern, trimmed, recurse_) || WildcardMatch(pattern, name, recurse_))
      return true;
  return false;
}
