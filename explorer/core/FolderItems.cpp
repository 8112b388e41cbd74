#include "FolderItems.h"

#include <unordered_map>
#include <unordered_set>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string NormalizeFolder(std::string_view folder) {
  std::string out;
  for (const char ch : folder) {
    const char c = ch == '/' ? '\\' : ch;
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;  // leading and doubled
    out += c;
  }
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

std::string ParentFolder(std::string_view folder) {
  std::string f = NormalizeFolder(folder);
  if (f.empty()) return f;
  f.pop_back();
  const size_t slash = f.rfind('\\');
  return slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
}

void BuildFolderItems(const std::vector<ArchiveItem>& allEntries, std::string_view folder,
                      std::vector<ArchiveItem>& out, const std::string& upItemText) {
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
  std::string normalized;
  for (size_t i = 0; i < allEntries.size(); ++i) {
    const ArchiveItem& entry = allEntries[i];
    // Leading separators and doubled ones carry no folder of their own.
    normalized.clear();
    for (const char ch : entry.name) {
      const char c = ch == '/' ? '\\' : ch;
      if (c == '\\' && (normalized.empty() || normalized.back() == '\\')) continue;
      normalized += c;
    }
    if (normalized.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t start = prefix.size();
    size_t end = start;
    while (end < normalized.size() && !IsSeparator(normalized[end])) ++end;
    if (end == start) continue;  // the folder's own entry
    std::string child = normalized.substr(start, end - start);
    // The entry itself (a file, or a folder's own record) or something below it.
    const bool ownEntry = end == normalized.size() || end + 1 == normalized.size();
    const bool childIsFolder = end < normalized.size() || entry.isFolder != 0;
    // A folder the archive has no record of carries a folder's texts only,
    // never the sizes, CRC, method or date of the first file below it.
    ArchiveItem item = ownEntry ? entry : ArchiveItem{};
    item.name = std::move(child);
    item.isFolder = childIsFolder ? 1 : 0;
    item.index = static_cast<int32_t>(i);
    item.isUpItem = false;
    const auto [at, added] = rowOf.emplace(item.name + (childIsFolder ? "\\" : ""), out.size());
    if (added) {
      out.push_back(std::move(item));
    } else if (ownEntry && childIsFolder) {
      // The folder's own record, met after a file below it, takes the made-up row's place.
      out[at->second] = std::move(item);
    }
  }
}

std::vector<std::string> CollectFolderPaths(const std::vector<ArchiveItem>& allEntries) {
  std::vector<std::string> folders;
  std::unordered_set<std::string> seen;
  for (const ArchiveItem& entry : allEntries) {
    std::string path = NormalizeFolder(entry.name);
    // A file's last component is no folder.
    if (!entry.isFolder && !entry.name.empty() && !IsSeparator(entry.name.back())) {
      path.pop_back();
      const size_t slash = path.rfind('\\');
      path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    for (size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1)) {
      std::string folder = path.substr(0, end + 1);
      if (seen.insert(folder).second) folders.push_back(std::move(folder));
    }
  }
  return folders;
}
