/*
 * Names what a drag out will deliver. On the first request for the URI list it makes the private
 * folder, extracts into it and lists those names that now exist there. Each later call returns the
 * cached list, even an empty one left by a failure.
 */
#include "DragOutList.h"

#include <sys/stat.h>

#include <unordered_set>

#include "SafeExtract.h"
#include "ShellItemIdList.h"

std::vector<std::string> DragOutNames(const std::vector<const ArchiveItem*>& rows,
                                      std::string_view currentFolder) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const ArchiveItem* row : rows) {
    if (row == nullptr || row->isUpItem) continue;
    std::string path(currentFolder);
    if (!path.empty() && path.back() != '/') path += '/';
    // As listed, a "\" is part of a name: the extraction writes it so.
    std::string name = SanitizeEntryPath(path + row->name, false);
    while (!name.empty() && name.back() == '/') name.pop_back();
    // Trailing slashes are gone, so a folder row and a repeat of it compare as one name; the first
    // occurrence keeps its place.
    if (!name.empty() && seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

DragOutList::DragOutList(std::vector<std::string> names, std::function<std::string()> makeFolder,
                         std::function<int(const std::string& folder)> extract)
    : names_(std::move(names)), makeFolder_(std::move(makeFolder)), extract_(std::move(extract)) {}

const std::string& DragOutList::UriList() {
  // Set before any work, so a failed or empty extraction is never tried again for the same drag.
  if (requested_) return uriList_;
  requested_ = true;
  if (names_.empty()) return uriList_;
  folder_ = makeFolder_();
  // An empty folder or a non-zero extract result leaves the list empty.
  if (folder_.empty() || extract_(folder_) != 0) return uriList_;
  const CShellItemIdList folder(folder_);
  std::vector<CShellItemIdList> items;
  for (const std::string& name : names_) {
    CShellItemIdList item(name, folder);
    struct stat status{};
    // Only what the extraction wrote, never a link it might have met.
    if (lstat(item.GetAbsolute().c_str(), &status) == 0) items.push_back(std::move(item));
  }
  uriList_ = WriteUriList(items);
  return uriList_;
}
