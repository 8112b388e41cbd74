#include "FolderItems.h"

#include <unordered_map>
#include <unordered_set>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// `path` with "\\" for either separator and without leading or doubled ones,
// into `out`: a walk over every entry reuses one buffer.
void NormalizePath(std::string_view path, std::string& out) {
  out.clear();
  for (const char ch : path) {
    const char c = ch == '/' ? '\\' : ch;
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
}

void NormalizeFolderInto(std::string_view folder, std::string& out) {
  NormalizePath(folder, out);
  if (!out.empty() && out.back() != '\\') out += '\\';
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
  const size_t slash = f.rfind('\\');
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
  // Child name (with "\\" for a folder) -> its row in `out`.
  std::unordered_map<std::string, size_t> rowOf;
  std::string normalized, key;
  for (size_t i = 0; i < allEntries.size(); ++i) {
    const std::string_view name = allEntries.name(i);
    // Leading separators and doubled ones carry no folder of their own.
    NormalizePath(name, normalized);
    if (normalized.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t start = prefix.size();
    size_t end = start;
    while (end < normalized.size() && !IsSeparator(normalized[end])) ++end;
    if (end == start) continue;  // the folder's own entry
    // The entry itself (a file, or a folder's own record) or something below it.
    const bool ownEntry = end == normalized.size() || end + 1 == normalized.size();
    const bool childIsFolder = end < normalized.size() || allEntries.isFolder(i);
    key.assign(normalized, start, end - start);
    if (childIsFolder) key += '\\';
    auto at = rowOf.find(key);
    // Most entries lie below a child already seen: nothing to build for them.
    if (at != rowOf.end() && !(ownEntry && childIsFolder)) continue;
    // A folder the archive has no record of carries a folder's texts only,
    // never the sizes, CRC, method or date of the first file below it.
    ArchiveItem item = ownEntry ? allEntries.Item(i) : ArchiveItem{};
    item.name = normalized.substr(start, end - start);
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
  }
}

void BuildFolderItems(const std::vector<ArchiveItem>& allEntries, std::string_view folder,
                      std::vector<ArchiveItem>& out, const std::string& upItemText) {
  BuildFolderItems(EntryTable(allEntries), folder, out, upItemText);
}

std::vector<std::string> CollectFolderPaths(const EntryTable& allEntries) {
  std::vector<std::string> folders;
  std::unordered_set<std::string> seen;
  std::string path, lastPath = "\n";  // no folder is named so
  for (size_t i = 0; i < allEntries.size(); ++i) {
    const std::string_view name = allEntries.name(i);
    NormalizeFolderInto(name, path);
    // A file's last component is no folder.
    if (!allEntries.isFolder(i) && !name.empty() && !IsSeparator(name.back())) {
      path.pop_back();
      const size_t slash = path.rfind('\\');
      path.resize(slash == std::string::npos ? 0 : slash + 1);
    }
    // Entries come folder by folder: the same folder again adds nothing.
    if (path == lastPath) continue;
    lastPath = path;
    for (size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1)) {
      std::string folder = path.substr(0, end + 1);
      if (seen.insert(folder).second) folders.push_back(std::move(folder));
    }
  }
  return folders;
}

std::vector<std::string> CollectFolderPaths(const std::vector<ArchiveItem>& allEntries) {
  return CollectFolderPaths(EntryTable(allEntries));
}
