// The explorer's entry list: a virtual list over the open archive's listing
// (ArchiveListing), with the folder view and its up row or the flat view of every
// file, sortable and configurable columns and the selection summary. It runs the
// archive operations of the list between BeginOperationProgress and
// EndOperationProgress.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dataview.h>

#include "ArchiveListing.h"
#include "ArchiveOperationDispatcher.h"
#include "ArchiveOperations.h"
#include "ColumnState.h"
#include "DroppedPaths.h"
#include "ItemFailures.h"
#include "ListViewHost.h"
#include "MultiRowDrag.h"
#include "ToolkitSignal.h"
#include "TypeAheadFind.h"
#include "ViewSettingsModel.h"

class CBrontalArchiveTreeView;
class CArchiveListModel;
class CSmallWaitDialog;
class CZipProgressDlg;

class CBrontalExplorerListView : public wxDataViewCtrl {
 public:
  CBrontalExplorerListView(wxWindow* parent, ListViewHost host);
  ~CBrontalExplorerListView() override;

  void SetTreeView(CBrontalArchiveTreeView* treeView) { treeView_ = treeView; }
  // Tests and benchmarks hand in a dispatcher of their own.
  void SetDispatcher(std::unique_ptr<ArchiveOperationDispatcher> dispatcher);

  // Identifies, lists and shows `path` at `folder`; 0 on success. A failure
  // leaves an empty list and no archive.
  int OpenArchive(const std::string& path, const std::string& folder);
  void ClearList();
  bool HasArchivePath() const { return listing_.HasArchive(); }
  const std::string& GetArchivePath() const { return listing_.archivePath(); }
  int GetArchiveType() const { return listing_.archiveType(); }
  const ArchiveListing& listing() const { return listing_; }

  void ShowFolder(const std::string& folder);
  void ShowFolderAndSyncTree(const std::string& folder, bool syncTree);
  bool IsFlatView() const { return !listing_.folderView(); }
  void SetFolderView(bool folderView);

  void SelectAllItems(bool select);
  void UpdateSelectionStatus(bool show);
  std::vector<size_t> SelectedRows() const;
  // Opens a row: enters a folder, goes up, or views a file (BrontalExplorerListViewOperations.cpp).
  void OpenRow(size_t row);
  // The folder above the shown one (folder view, below the archive's root).
  void GoToParentFolder();

  // Grid lines, single-click opening and the Name column's underline; full-row
  // selection is all GTK has.
  void SetAppearance(const ListAppearance& appearance);
  const ListAppearance& GetAppearance() const { return appearance_; }

  // Column commands 396-601: shows a hidden column or hides a shown one (never Name).
  void ToggleColumn(int command);
  bool IsColumnShown(int kind) const;
  // Moves a shown column one place left (-1) or right (+1) in the header.
  void MoveColumn(int kind, int step);
  void SaveColumnState(bool writeColumnRecords);
  const ColumnState& columnState() const { return columnState_; }

  // Title and lines of the archive summary tip, read fresh from the archive;
  // the lines are appended to `text`.
  void GetArchiveSummary(std::string* title, std::string* text);

  void BeginOperationProgress();
  void EndOperationProgress();
  void ShowWaitDialog();
  void CloseWaitDialog();
  // Asks the running operation to stop at its next callback.
  void RequestStop();
  // Whether the user stopped the last operation (Stop, or Cancel at one of its questions).
  bool WasStopRequested() const { return stopRequested_; }
  // The entry the last operation reported last (the one it failed at, when it failed).
  // The items the operation in progress (or the last one) reported as failed.
  static const ItemFailures& FailedItems();

  // The archive operations of the list's commands (BrontalExplorerListViewOperations.cpp).
  void ExtractSelected();
  void FastExtract(bool toDesktop);
  // Where fast extraction writes: <archive's folder or desktop>/<archive name>/.
  std::string FastExtractFolderOf(bool toDesktop) const;
  void TestArchive();
  // One row's entry, or every selected one without a row.
  void ViewFile(std::optional<size_t> row);
  // The add dialogs, then the add; `target` and `type` name a new archive.
  // `replace`: a new archive at `target` replaces the file there once complete.
  void AddFiles(const std::string& target, int type, bool replace = false);
  // The add dialogs starting in `startFolder` with `preselected` chosen, adding
  // to `archivePath` (the open archive when empty).
  void AddFilesWithPaths(const std::string& startFolder, const std::vector<std::string>& preselected,
                         const std::string& archivePath);
  // The add dialogs for `file` alone, into a new ZIP beside it.
  void AddFileToNewZip(const std::string& file);
  // The path the program was started with: an archive is opened, a list file
  // or any other path is offered for adding to a proposed archive.
  int OpenCommandLinePath(const std::string& path);
  // Files dropped on the list: one archive is opened, anything else is added
  // to the open archive through the drop sheet.
  void HandleDroppedFiles(const std::vector<std::string>& paths);
  // False while the list's own drag runs.
  bool AcceptsDrops() const { return acceptDrops_; }
  void SetAcceptDrops(bool accept) { acceptDrops_ = accept; }
  class CListDropTarget* dropTarget() const { return dropTarget_; }
  // Extracts the selection into `folder` for a drag out of the list: no
  // dialog, the folder is not opened; 0 on success.
  int ExtractForDragSource(const std::string& folder);
  void DeleteSelected();
  // At exit: for each viewed copy the user changed, asks whether to put it back
  // into its archive, keep it (and says where) or discard it.
  void SettleChangedViews();
  void ShowArchiveInformation(int startPage);
  int ExportListingToHtml();
  // Facts of the open archive, read fresh (no status texts).
  bool ArchiveHasComment();
  bool ArchiveHasEncryptedFiles();
  // Before extracting, testing or viewing an archive with encrypted entries:
  // asks for the session password once (again after an empty answer); false
  // when the user cancelled.
  bool EnsureSessionPassword();
  // The totals of the open archive; 0 when they could be read.
  int QueryArchiveInfo(ArchiveTotals* totals);
  // The state of the open archive as the operations take it.
  OperationContext MakeOperationContext();

  // The progress callback handed to both back ends.
  static int ExplorerHostCallback(int code, const char* text, int percent, void* context,
                                  OverwriteQueryInfo* itemInfo, int itemPercent,
                                  int totalPercent, std::string* strA, std::string* strB,
                                  int* reply);

  // The list's context menu, shown over `owner` (the list, or the folder tree).
  // At `at` in `owner`'s coordinates; by default where the pointer is.
  void ShowItemContextMenu(wxWindow* owner, const wxPoint& at = wxDefaultPosition);
  // Shift+F10 and the Menu key: the context menu at the current row, if any.
  void ShowContextMenuAtCurrentRow();

 private:
  // Moves a changed viewed copy to the kept copies' folder and says where.
  void KeepChangedView(const std::string& file);
  void InsertColumns();
  wxDataViewColumn* MakeColumn(int kind);
  wxDataViewColumn* ColumnOfKind(int kind) const;
  void KeepColumnWidth(const wxDataViewColumn* column);
  void TakeColumnLayout();
  void FillList();
  void OnIdleAfterOpen(wxIdleEvent& event);
  void ShowSortIndicator();
  void SortBy(int kind, std::optional<bool> ascending);
  // 0 left, 1 right, 2 centre.
  void SetColumnAlignment(wxDataViewColumn* column, int alignment);
  void OnHeaderClick(wxDataViewEvent& event);
  void OnHeaderRightClick(wxDataViewEvent& event);
  void OnItemActivated(wxDataViewEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // A name typed in the list goes to its entry.
  void OnChar(wxKeyEvent& event);
  void OnItemContextMenu(wxDataViewEvent& event);

  ListViewHost host_;
  CBrontalArchiveTreeView* treeView_ = nullptr;
  // The paths of the last drop or command line, and the folder they are added from.
  std::vector<DroppedPath> droppedPaths_;
  std::string dropBaseFolder_;
  bool acceptDrops_ = true;
  class CListDropTarget* dropTarget_ = nullptr;  // owned by the control
  ToolkitSignal dragEnded_;
  MultiRowDrag multiRowDrag_;
  ToolkitSignal columnsChanged_;
  bool columnOrderPending_ = false;
  void OnBeginDrag(wxDataViewEvent& event);
  // The drop sheet; 0 when the dropped files were added.
  int ShowDragDropAddSheet(const std::string& archivePath);
  std::unique_ptr<ArchiveOperationDispatcher> dispatcher_;
  ArchiveListing listing_;
  ColumnState columnState_;
  CArchiveListModel* model_ = nullptr;  // reference held by the control
  CSmallWaitDialog* waitDialog_ = nullptr;
  ListAppearance appearance_;
  CTypeAheadFind typeAhead_;
  int underline_ = 0;  // what the Name column's renderer underlines now
  bool listFilled_ = false;
  bool stopRequested_ = false;
  // What the next progress window is titled and how many bytes its work holds
  // (0: not known); set by the command that starts it.
  std::string progressTitle_;
  uint64_t progressBytes_ = 0;
};
