/*
 * Turns selected rows into an entry specification. Each path joins the current folder and the row
 * name, then goes both into the selection list and, quoted with "\" separators, into the space-led
 * file specification. exact stays true only while no path holds a quote or wildcard.
 */
#include "EntrySpecification.h"

namespace {

// The entry's path as listed, "/" between folders: the back ends take a "\"
// in a selected path for part of a name.
std::string JoinEntryPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

void Append(EntrySpecification& spec, std::string path, bool folderMask = false) {
  // Checked before the "\*.*" mask is added, so a folder's own mask never clears exact.
  spec.exact = spec.exact && IsExactSpecName(path);
  if (folderMask) path += "\\*.*";
  std::string quoted = " \"";
  for (const char c : path) quoted += c == '/' ? '\\' : c;
  quoted += '"';
  spec.fileSpec += quoted;
  ArchiveSelectionItem item;
  item.path = std::move(path);
  spec.selection.push_back(std::move(item));
}

}  // namespace

bool IsExactSpecName(std::string_view name) {
  return name.find_first_of("\"*?") == std::string_view::npos;
}

EntrySpecification CollectSelection(const std::vector<const ArchiveItem*>& selectedRows,
                                    std::string_view currentFolder) {
  EntrySpecification spec;
  for (const ArchiveItem* row : selectedRows) {
    if (row == nullptr || row->isUpItem || row->name.empty()) continue;
    std::string path = JoinEntryPath(currentFolder, row->name);
    // A folder row loses its trailing separators before the mask: "docs/" becomes "docs\*.*", not
    // "docs/\*.*".
    if (row->isFolder) {
      while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
      if (path.empty()) continue;
    }
    Append(spec, std::move(path), row->isFolder != 0);
  }
  return spec;
}

EntrySpecification CollectSingleEntry(const ArchiveItem* row, std::string_view name,
                                      std::string_view currentFolder) {
  EntrySpecification spec;
  if (row != nullptr && row->isUpItem) return spec;
  // A row's own name wins; `name` is used only when there is no row.
  const std::string_view entry = row != nullptr ? std::string_view(row->name) : name;
  if (entry.empty()) return spec;
  // No folder mask here, even for a folder row: the single entry is named as it stands.
  Append(spec, JoinEntryPath(currentFolder, entry));
  // The single form carries no leading blank.
  spec.fileSpec.erase(0, 1);
  return spec;
}
