#include "FolderItems.h"

#include <unordered_map>

namespace {

// Listed names separate folders with "/" alone: a "\\" left in a name (one
// from a Unix host) is one of its characters.
bool IsSeparator(char c) { return c == '/'; }

// `path` without leading or doubled separators, into `out`: a walk over every
// entry reuses one buffer.
void NormalizePath(std::string_view path, std::string& out) {
  out.clear();
  for (const char c : path) {
    if (IsSeparator(c) && (out.empty() || out.back() == '/')) continue;
    out += c;
  }
}

void NormalizeFolderInto(std::string_view folder, std::string& out) {
  NormalizePath(folder, out);
  if (!out.empty() && out.back() != '/') out += '/';
}

// The child of `folder` (normalised, empty or ending in "/") that `name` lies
// in or is, read from `name` as it is stored: the same as normalising `name` and
// cutting `folder` off its front, without building the normalised path.
struct ChildPart {
  std::string_view name;  // the child's name, without separators
  bool below = false;     // a separator follows the child's name
  bool own = false;       // nothing but separators follows: the entry is the child itself
};
bool ChildOf(std::string_view name, std::string_view folder, ChildPart* child) {
  size_t at = 0;
  auto skipSeparators = [&] {
    while (at < name.size() && IsSeparator(name[at])) ++at;
  };
  skipSeparators();
  for (const char c : folder) {
    if (at == name.size()) return false;
    if (IsSeparator(c)) {
      if (!IsSeparator(name[at])) return false;
      skipSeparators();
    } else if (name[at++] != c) {
      return false;
    }
  }
  const size_t start = at;
  while (at < name.size() && !IsSeparator(name[at])) ++at;
  if (at == start) return false;  // the folder's own entry
  child->name = name.substr(start, at - start);
  child->below = at < name.size();
  skipSeparators();
  child->own = at == name.size();
  return true;
}

}  // namespace

std::string NormalizeFolder(std::string_view folder) {
  std::string out;
  NormalizeFolderInto(folder, out);
  return out;
}

std::string ParentFolder(std::string_view folder) {
  std::string f = NormalizeFolder(folder);
  if (f.empty()) return f;
  f.pop_back();
  const size_t slash = f.rfind('/');
  return slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
}

void BuildFolderItems(const EntryTable& allEntries, std::string_view folder, std::vector<ArchiveItem>& out,
                      const std::string& upItemText) {
  out.clear();
  const std::string prefix = NormalizeFolder(folder);
  if (!prefix.empty()) {
    ArchiveItem up;
    up.name = upItemText;
    up.isFolder = 1;
    up.isUpItem = true;
    out.push_back(std::move(up));
  }
  // Child name (with "/" for a folder) -> its row in `out`.
  std::unordered_map<std::string, size_t> rowOf;
  std::string key, lastKey;
  ChildPart child;
  for (size_t i = 0; i < allEntries.size(); ++i) {
    // Leading separators and doubled ones carry no folder of their own.
    if (!ChildOf(allEntries.name(i), prefix, &child)) continue;
    const bool childIsFolder = child.below || allEntries.isFolder(i);
    key.assign(child.name);
    if (childIsFolder) key += '/';
    const bool ownFolder = child.own && childIsFolder;
    // Entries come folder by folder: most lie below the child the last one did.
    if (key == lastKey && !ownFolder) continue;
    auto at = rowOf.find(key);
    // Most entries lie below a child already seen: nothing to build for them.
    if (at != rowOf.end() && !ownFolder) {
      lastKey = key;
      continue;
    }
    // A folder the archive has no record of carries a folder's texts only,
    // never the sizes, CRC, method or date of the first file below it.
    ArchiveItem item = child.own ? allEntries.Item(i) : ArchiveItem{};
    item.name = child.name;
    item.isFolder = childIsFolder ? 1 : 0;
    item.index = static_cast<int32_t>(i);
    item.isUpItem = false;
    if (at == rowOf.end()) {
      rowOf.emplace(key, out.size());
      out.push_back(std::move(item));
    } else {
      // The folder's own record, met after a file below it, takes the made-up row's place.
      out[at->second] = std::move(item);
    }
    lastKey = key;
  }
}

void BuildFolderItems(const std::vector<ArchiveItem>& allEntries, std::string_view folder,
                      std::vector<ArchiveItem>& out, const std::string& upItemText) {
  BuildFolderItems(EntryTable(allEntries), folder, out, upItemText);
}
