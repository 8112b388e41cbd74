// The path the explorer was started with: an archive to open, a list file of
// paths from the context-menu launcher, or one file or folder to add.
#include "ArchiveRecords.h"
#include "BrontalExplorerListView.h"
#include "CommandLineNames.h"
#include "EarlyListing.h"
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

  if (OpensAsArchive(path)) {
    // Whatever the open ends with, the window has told the user and asked what to do next.
    host_.openArchive(path, "", nullptr);
    early_listing::Drop();
    return 0;
  }
  early_listing::Drop();
  const std::string proposed = ProposedArchiveName(path);
  AddPathToAddLists(droppedPaths_, path, 0);
  if (!droppedPaths_.empty()) dropBaseFolder_ = path_text::GetFolderPart(droppedPaths_.front().path);
  AddFilesWithPaths(dropBaseFolder_, PathsOf(droppedPaths_), proposed);
  return 0;
}
