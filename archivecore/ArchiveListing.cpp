#include "ArchiveListing.h"

#include <malloc.h>

#include <algorithm>
#include <future>

#include "EarlyListing.h"
#include "FolderItems.h"
#include "ResultCodes.h"

ListedArchive ListArchive(ArchiveOperationDispatcher& dispatcher, const std::string& path,
                          EngineHostCallback callback) {
  ListedArchive listed;
  EntryTable& entries = listed.entries;
  unsigned count = 0;
  entries.Reserve(3000);
  listed.rc = dispatcher.IdentifyAndList(
      path, [&entries](ArchiveItem&& item) { entries.Add(item); }, [&entries] { entries.Clear(); },
      &count, &listed.type, callback);
  entries.EndFilling();
  return listed;
}

int ArchiveListing::Open(ArchiveOperationDispatcher& dispatcher, const std::string& path,
                         const std::string& folder, EngineHostCallback callback) {
  if (path.empty()) {
    Close();
    return AR_FILE_NOT_FOUND;
  }
  std::optional<ListedArchive> listed =
      early_listing::Take(path, dispatcher.engine() != nullptr, callback);
  if (!listed) listed = ListArchive(dispatcher, path, callback);
  return Adopt(std::move(*listed), path, folder);
}

int ArchiveListing::Adopt(ListedArchive&& listed, const std::string& path,
                          const std::string& folder) {
  const int rc = listed.rc;
  // Damaged headers or a cut end still leave the readable entries to the user.
  const bool readablePart = (rc == AR_BAD_STRUCTURE || rc == AR_UNEXPECTED_EOF) && !listed.entries.empty();
  // A file that does not open leaves the archive shown before as it was.
  if (rc != AR_OK && !readablePart) return rc;
  Close();
  entries_ = std::move(listed.entries);
  damage_ = rc;
  archivePath_ = path;
  archiveType_ = listed.type;
  // The tree's folders are gathered from the whole listing on another thread (when
  // one can be had) while the rows of the folder shown are built from it here.
  auto folders = std::async(std::launch::async | std::launch::deferred,
                            [this] { return FolderTree::FromEntries(entries_); });
  ShowFolder(folder);
  folders_ = folders.get();
  return AR_OK;
}

void ArchiveListing::ReleaseFreedMemory() {
  // Listing leaves many small texts freed between pages still in use; the
  // compact table keeps what is needed, so those pages go back to the system.
  malloc_trim(0);
}

void ArchiveListing::Close() {
  rows_.clear();
  std::vector<uint32_t>().swap(flatRows_);
  flatItems_.clear();
  folderEntries_.clear();
  folders_ = FolderTree();
  entries_.Clear();
  archivePath_.clear();
  archiveType_ = ARCHIVE_NONE;
  damage_ = 0;
  currentFolder_.clear();
}

const ArchiveItem& ArchiveListing::Row(size_t row) const {
  if (folderView_) return *rows_[row];
  const auto [it, added] = flatItems_.try_emplace(row);
  if (added) it->second = entries_.Item(flatRows_[row]);
  return it->second;
}

void ArchiveListing::SetFolderView(bool folderView) {
  if (folderView == folderView_) return;
  folderView_ = folderView;
  RebuildRows();
}

void ArchiveListing::ShowFolder(const std::string& folder) {
  currentFolder_ = NormalizeFolder(folder);
  RebuildRows();
}

void ArchiveListing::Resort() { RebuildRows(); }

void ArchiveListing::RebuildRows() {
  rows_.clear();
  flatRows_.clear();
  flatItems_.clear();
  const SortState sort = ListSortState();
  const ColumnTable& columns = ListViewColumnTable();
  if (folderView_) {
    BuildFolderItems(entries_, currentFolder_, folderEntries_);
    rows_.reserve(folderEntries_.size());
    for (const ArchiveItem& item : folderEntries_) rows_.push_back(&item);
    std::sort(rows_.begin(), rows_.end(), [&](const ArchiveItem* a, const ArchiveItem* b) {
      return CompareArchiveItems(*a, *b, sort, columns, typeName_);
    });
    return;
  }
  std::vector<ArchiveItem>().swap(folderEntries_);
  // The flat view lists files; folders are implied by the path column.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_.isFolder(i)) flatRows_.push_back(static_cast<uint32_t>(i));
  flatRows_.shrink_to_fit();
  SortFileRows(flatRows_, entries_, sort, columns, typeName_);
}

std::string ArchiveListing::ColumnTextOf(size_t row, int kind) const {
  if (row >= RowCount()) return {};
  if (!folderView_) return ColumnText(kind, entries_.View(flatRows_[row]), typeName_, nullptr);
  return ColumnText(kind, *rows_[row], typeName_, &entries_);
}

std::optional<std::string> ArchiveListing::FolderOfRow(size_t row) const {
  if (!folderView_ || row >= rows_.size() || !rows_[row]->isFolder) return std::nullopt;
  const ArchiveItem& item = *rows_[row];
  if (item.isUpItem) return ParentFolder(currentFolder_);
  return currentFolder_ + item.name + '/';
}

SelectionTotals ArchiveListing::TotalsOf(const std::vector<size_t>& rows) const {
  SelectionTotals totals;
  for (const size_t row : rows)
    if (row < RowCount()) totals.Add(Row(row));
  return totals;
}
