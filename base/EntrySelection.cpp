/*
 * Builds a selection from caller paths and tests entry names against it. Add normalises each path
 * and files it either as an exact name or as a folder prefix ending in a separator. Contains
 * normalises the entry name the same way and then matches it exactly or by prefix. In PartOfName
 * mode an exact name is a hash lookup; in Separates mode each candidate is compared character by
 * character, so a "\" of the spec matches a "/" of a name.
 */
#include "EntrySelection.h"

namespace {

std::string Normalize(std::string_view text, bool backslashSeparates) {
  std::string out;
  out.reserve(text.size());
  // Only ASCII letters are lowered; any byte from 0x80 up passes through untouched.
  for (const char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  const auto separator = [&](char c) { return c == '/' || (backslashSeparates && c == '\\'); };
  size_t start = 0;
  while (true) {
    // Repeated leads are all stripped: "././/a" goes to index 2, then 4, then 5, leaving "a".
    if (out.size() - start >= 2 && out[start] == '.' && separator(out[start + 1])) start += 2;
    else if (start < out.size() && separator(out[start])) start += 1;
    else break;
  }
  return out.substr(start);
}

}  // namespace

std::string NormalizeEntryName(std::string_view name) { return Normalize(name, false); }

std::string NormalizeEntryPattern(std::string_view pattern) { return Normalize(pattern, true); }

EntrySelection::EntrySelection(const std::vector<ArchiveSelectionItem>& items) {
  for (const auto& item : items) Add(item.path);
}

void EntrySelection::Add(std::string_view path) {
  const bool separates = backslash_ == Backslash::Separates;
  std::string name = separates ? NormalizeEntryPattern(path) : NormalizeEntryName(path);
  // The folder marker is written with either separator.
  for (std::string_view mask : {"\\*.*", "/*.*", "\\*", "/*"}) {
    if (name.size() >= mask.size() && name.compare(name.size() - mask.size(), mask.size(), mask) == 0) {
      // Only the wildcard goes and the separator stays: "docs\*.*" becomes "docs\", and in
      // PartOfName mode that "\" becomes "/".
      name.resize(name.size() - mask.size() + 1);
      if (!separates) name.back() = '/';
      // A mask alone leaves one character, giving an empty folder, which Contains treats as
      // matching every name.
      folders_.push_back(name.size() == 1 ? std::string() : name);
      return;
    }
  }
  if (name == "*.*" || name == "*") {
    folders_.emplace_back();
    return;
  }
  // A trailing separator selects both the folder's contents (prefix) and the folder entry itself
  // (exact name without it).
  if (!name.empty() && (name.back() == '/' || (separates && name.back() == '\\'))) {
    folders_.push_back(name);
    name.pop_back();
  }
  exact_.insert(name);
}

bool EntrySelection::SameStart(std::string_view name, std::string_view wanted) const {
  if (name.size() < wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (backslash_ == Backslash::Separates ? !SpecSeparatorMatches(wanted[i], name[i]) : wanted[i] != name[i])
      return false;
  }
  return true;
}

bool EntrySelection::Contains(std::string_view entryName) const {
  if (empty()) return true;
  std::string name = NormalizeEntryName(entryName);
  // A folder entry listed as "a/" then compares equal to the exact name "a".
  if (!name.empty() && name.back() == '/') name.pop_back();
  if (backslash_ == Backslash::PartOfName) {
    if (exact_.contains(name)) return true;
  } else {
    for (const auto& wanted : exact_)
      if (wanted.size() == name.size() && SameStart(name, wanted)) return true;
  }
  for (const auto& folder : folders_) {
    // Folder prefixes end in a separator, so "doc/" does not match "docs/x".
    if (folder.empty() || SameStart(name, folder)) return true;
  }
  return false;
}
