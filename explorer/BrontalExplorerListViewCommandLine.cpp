// The path the explorer was started with: an archive to open, a list file of
// paths from the context-menu launcher, or one file or folder to add.
#include "ArchiveRecords.h"
#include "BrontalExplorerListView.h"
#include "CommandLineNames.h"
#include "EarlyListing.h"
#include "FailedOpen.h"
#include "FileFacts.h"
#include "InPlaceListFile.h"
#include "ListViewHost.h"
#include "MessageBox.h"
#include "PathTexts.h"
#include "StringTable.h"

namespace {

void ShowUnableToProcess(wxWindow* owner, const std::string& path) {
  ShowMessageBox(owner, FormatString(183, path), LoadString(219), MB_OK | MB_ICONERROR);
}

}  // namespace

int CBrontalExplorerListView::OpenCommandLinePath(const std::string& given) {
  if (given.empty()) return 0;
  // An archive listed since the start is taken by the open below; on every other
  // way that listing ends before anything else is done with the path.
  const std::string path = early_listing::CommandLinePath(given);

  if (inplace_list::IsListFile(path)) {
    early_listing::Drop();
    InPlaceList list;
    switch (inplace_list::ReadAndDelete(path, &list)) {
      case inplace_list::ReadResult::kRead: {
        for (size_t i = 0; i < list.paths.size(); ++i)
          AddPathToAddLists(droppedPaths_, list.paths[i], static_cast<int>(i));
        const ListedPathNames names = NamesForListedPaths(list.paths.back());
        AddFilesWithPaths(names.baseFolder, PathsOf(droppedPaths_), names.archivePath);
        return 0;
      }
      case inplace_list::ReadResult::kDamaged:
        // A damaged list is never offered for adding in its own right.
        ShowUnableToProcess(host_.window, path);
        return 0;
      case inplace_list::ReadResult::kNotAList:
        break;
    }
  }

  const std::string proposed = ProposedArchiveName(path);
  if (file_facts::ClassifyPath(path) == PATH_FILE && IsSupportedArchiveExtension(path)) {
    bool accepted = false;
    const int rc = host_.openArchive(path, "", &accepted);
    if (rc == 0 || accepted || !OffersAddingAfterFailedOpen(path, rc)) {
      early_listing::Drop();
      return 0;
    }
    ShowUnableToProcess(host_.window, path);
  }
  early_listing::Drop();
  AddPathToAddLists(droppedPaths_, path, 0);
  if (!droppedPaths_.empty()) dropBaseFolder_ = path_text::GetFolderPart(droppedPaths_.front().path);
  AddFilesWithPaths(dropBaseFolder_, PathsOf(droppedPaths_), proposed);
  return 0;
}
