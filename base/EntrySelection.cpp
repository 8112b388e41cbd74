#include "EntrySelection.h"

#include <algorithm>

std::string NormalizeEntryName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const char c = ch == '\\' ? '/' : ch;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  size_t start = 0;
  while (true) {
    if (out.compare(start, 2, "./") == 0) start += 2;
    else if (start < out.size() && out[start] == '/') start += 1;
    else break;
  }
  return out.substr(start);
}

EntrySelection::EntrySelection(const std::vector<ArchiveSelectionItem>& items) {
  for (const auto& item : items) Add(item.path);
}

void EntrySelection::Add(std::string_view path) {
  std::string name = NormalizeEntryName(path);
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "*.*") == 0) {
    name.resize(name.size() - 3);
    if (!name.empty() && name.back() != '/') name += '/';
    folders_.push_back(name);
    return;
  }
  if (!name.empty() && name.back() == '/') {
    folders_.push_back(name);
    name.pop_back();
  }
  exact_.push_back(name);
}

bool EntrySelection::Contains(std::string_view entryName) const {
  if (empty()) return true;
  std::string name = NormalizeEntryName(entryName);
  if (!name.empty() && name.back() == '/') name.pop_back();
  if (std::find(exact_.begin(), exact_.end(), name) != exact_.end()) return true;
  for (const auto& folder : folders_) {
    if (folder.empty() || name.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}
