// Files and folders dropped on the list.
#include "ArchiveRecords.h"
#include "BrontalExplorerListView.h"
#include "ArchiveOperations.h"
#include "CommandLineNames.h"
#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "TempFileList.h"
#include "ListDataSource.h"
#include "ListViewHost.h"
#include "MessageBox.h"
#include "WarnMessageBoxOnOff.h"

void CBrontalExplorerListView::HandleDroppedFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // One archive dropped is opened; where it does not open, the window has told
  // the user and asked what to do with the file.
  if (paths.size() == 1 && file_facts::ClassifyPath(paths[0]) == PATH_FILE && OpensAsArchive(paths[0])) {
    host_.openArchive(paths[0], "", nullptr);
    return;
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
