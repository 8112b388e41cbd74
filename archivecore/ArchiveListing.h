// The open archive as the entry list shows it: the whole listing, the items of
// the folder shown (folder view) and the rows in display order. It knows no
// window: the list control asks it for row counts, row items and column texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ArchiveOperationDispatcher.h"
#include "ArchiveRecords.h"
#include "EntryTable.h"
#include "FolderTree.h"
#include "ListColumns.h"
#include "ResultCodes.h"

// What identifying and listing an archive gave: the result code, the type and
// the entries (a damaged archive's readable ones with its error).
struct ListedArchive {
  int rc = AR_OK;
  int type = ARCHIVE_NONE;
  EntryTable entries;
};
// Identifies and lists `path` in one reading where the back end can.
ListedArchive ListArchive(ArchiveOperationDispatcher& dispatcher, const std::string& path,
                          EngineHostCallback callback);

class ArchiveListing {
 public:
  // Identifies and lists `path` and shows `folder` (empty: the root). On a
  // failure the archive listed before stays as it was (the caller closes it
  // when it is done with it). A damaged archive whose listing still gave
  // entries opens with them, and damage() keeps the reason.
  int Open(ArchiveOperationDispatcher& dispatcher, const std::string& path,
           const std::string& folder, EngineHostCallback callback);
  // Open with a listing made beforehand: as Open from there on.
  int Adopt(ListedArchive&& listed, const std::string& path, const std::string& folder);
  // Gives the pages freed since opening back to the system (once the list is shown).
  static void ReleaseFreedMemory();
  // Back to "no archive".
  void Close();

  bool HasArchive() const { return !archivePath_.empty(); }
  const std::string& archivePath() const { return archivePath_; }
  int archiveType() const { return archiveType_; }
  // The damage the listing reported while still giving entries (0: none).
  int damage() const { return damage_; }
  size_t EntryCount() const { return entries_.size(); }
  // Every entry, compactly; an operation reads what it needs from it.
  const EntryTable& entries() const { return entries_; }
  // Folders the entries imply.
  const FolderTree& Folders() const { return folders_; }

  // The folder shown, normalised ("a\b\"; empty for the root).
  const std::string& currentFolder() const { return currentFolder_; }
  bool folderView() const { return folderView_; }
  // Switches between one folder (true) and every file entry (false); rebuilds the rows.
  void SetFolderView(bool folderView);
  // Shows `folder` (either separator) and rebuilds the rows.
  void ShowFolder(const std::string& folder);
  // Rebuilds the rows in the current sort order (after the sort state changed).
  void Resort();

  size_t RowCount() const { return folderView_ ? rows_.size() : flatRows_.size(); }
  // The row's item. In the flat view items are made from the compact listing when
  // first asked for and kept until the rows change, so a view of a million
  // entries costs four bytes a row until rows are used.
  const ArchiveItem& Row(size_t row) const;
  std::string ColumnTextOf(size_t row, int kind) const;
  // The folder that opening `row` leads to; none for a file row or a row out of range.
  std::optional<std::string> FolderOfRow(size_t row) const;
  SelectionTotals TotalsOf(const std::vector<size_t>& rows) const;

  // Type names for the Type column and its sort (the desktop's MIME database).
  void SetTypeNameFunction(TypeNameFn typeName) { typeName_ = std::move(typeName); }
  const TypeNameFn& typeNameFunction() const { return typeName_; }

 private:
  void RebuildRows();

  std::string archivePath_;
  int archiveType_ = ARCHIVE_NONE;
  int damage_ = 0;
  EntryTable entries_;
  FolderTree folders_;  // gathered once, as the archive opens
  std::vector<ArchiveItem> folderEntries_;
  std::vector<const ArchiveItem*> rows_;  // folder view: into folderEntries_
  std::vector<uint32_t> flatRows_;        // flat view: indices into entries_
  mutable std::unordered_map<size_t, ArchiveItem> flatItems_;  // by row, once asked for
  std::string currentFolder_;
  bool folderView_ = true;
  TypeNameFn typeName_;
};
