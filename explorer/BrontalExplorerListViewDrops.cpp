// Files and folders dropped on the list.
#include "ArchiveRecords.h"
#include "BrontalExplorerListView.h"
#include "ArchiveOperations.h"
#include "FailedOpen.h"
#include "FileFacts.h"
#include "FolderTrees.h"
#include "TempFileList.h"
#include "ListDataSource.h"
#include "ListViewHost.h"
#include "MessageBox.h"
#include "WarnMessageBoxOnOff.h"

void CBrontalExplorerListView::HandleDroppedFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  if (paths.size() == 1 && file_facts::ClassifyPath(paths[0]) == PATH_FILE &&
      IsSupportedArchiveExtension(paths[0])) {
    bool accepted = false;
    // Yes at the could-not-load box ends the drop; No adds the file as it is.
    // An archive of a kind the suite reads is never added as a file.
    const int rc = host_.openArchive(paths[0], "", &accepted);
    if (rc == 0 || accepted || !OffersAddingAfterFailedOpen(paths[0], rc)) return;
  }
  for (size_t i = 0; i < paths.size(); ++i) AddPathToAddLists(droppedPaths_, paths[i], static_cast<int>(i));
  if (droppedPaths_.empty()) return;
  // Paths from several folders keep their places below the folder they share.
  dropBaseFolder_ = CommonParentFolder(droppedPaths_);
  if (!listing_.HasArchive()) {
    CWarnMessageBoxOnOff box(550, 551, "DragAndDropToZIP", host_.window, {}, true);
    if (box.DoModal() == IDOK) host_.promptOpenArchive();
  }
  if (listing_.HasArchive()) ShowDragDropAddSheet(listing_.archivePath());
}

void CBrontalExplorerListView::OnBeginDrag(wxDataViewEvent& event) {
  const OperationContext context = MakeOperationContext();
  const std::vector<const ArchiveItem*>& rows = context.selectedRows;
  // Nothing while an operation runs; the password first for encrypted entries.
  if (rows.empty() || host_.isBusy() || !EnsureSessionPassword()) {
    event.Veto();
    return;
  }
  auto list = std::make_shared<DragOutList>(
      DragOutNames(rows, context.currentFolder),
      [] { return folder_tree::CreateTempFolder(ProgramTempFiles()); },
      [this](const std::string& folder) { return ExtractForDragSource(folder); });
  acceptDrops_ = false;
  event.SetDataObject(new CListDataSource(list));
  event.SetDragFlags(wxDrag_CopyOnly);
}
