// The open archive's file as a whole: copied or moved to another folder,
// renamed, deleted or mailed; the favourite archives; and the start-up choice
// among a new archive, an opened one and the favourites. Each goes through the
// one-operation gate; every failure is shown with its reason.
#include "ArchiveFavoritesDlg.h"
#include "ArchiveFileOperations.h"
#include "ArchiveOperationDlg.h"
#include "BrontalExplorerListView.h"
#include "DesktopActions.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "PathTexts.h"
#include "RenameArchiveDlg.h"
#include "StartSelectionDlg.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"

bool CMainFrame::QueryStopBeforeAction() {
  if (listView_ == nullptr || listView_->GetArchivePath().empty()) return false;
  return AdmitCommand();
}

int CMainFrame::DoArchiveFileOperation(int operation) {
  if (listView_ == nullptr) return 1;
  if (!QueryStopBeforeAction()) return 0;
  // A copy: the commands below may close or reopen the archive.
  const std::string path = listView_->GetArchivePath();
  switch (operation) {
    case kMoveArchive:
    case kCopyArchive: {
      const bool move = operation == kMoveArchive;
      CArchiveOperationDlg dialog(this, move, true, path, "ArcOperation");
      if (dialog.ShowModal() != wxID_OK) {
        if (dialog.stopped()) SetStatusText(141, nullptr, -1);
        break;
      }
      // OpenArchive lists the destination among the recent archives.
      if (move && OpenArchive(dialog.GetDestination(), "") == 0) listView_->SetFocus();
      SetStatusText(move ? 8151 : 8150, dialog.GetDestination().c_str(), -1);
      break;
    }
    case kMailArchive:
      // Without a mail program the box says so, under "Emailing File - Error":
      // no mail interface here has a client to check.
      if (desktop_actions::SendFileByMail(this, path, LoadString(1413), LoadString(8155), LoadString(1414)) != 0)
        ShowMessageBox(this, LoadString(465), LoadString(6012), MB_OK | MB_ICONERROR);
      break;
    case kDeleteArchive: {
      CWarnMessageBoxOnOff question(6012, 421, "AreYouSureOnZipDelete", this, path, false);
      if (question.DoModal() != IDOK) break;
      // A split set goes whole: every volume with the last.
      if (const FileOperationResult deleted = archive_file::DeleteArchive(path); !deleted.ok()) {
        ShowMessageBox(this, FormatString(8143, path_text::GetFileNamePart(path), deleted.reason),
                       LoadString(6012), MB_OK | MB_ICONERROR);
        break;
      }
      // A list of a file that is gone would make a later add create it anew.
      CloseArchive();
      SetStatusText(8153, path.c_str(), -1);
      break;
    }
    case kRenameArchive: {
      CRenameArchiveDlg dialog(this, path, true);
      // Its own name again renames nothing.
      if (dialog.ShowModal() == wxID_OK && dialog.GetNewPath() != path && OpenArchive(dialog.GetNewPath(), "") == 0)
        SetStatusText(8152, dialog.GetNewPath().c_str(), -1);
      break;
    }
    default: break;
  }
  return 0;
}

void CMainFrame::ShowFavorites(bool offerOpenArchive) {
  const std::string open = offerOpenArchive && listView_ != nullptr ? listView_->GetArchivePath() : std::string();
  CBrontalArchiveFavoritesDlg::Run(this, open);
}

void CMainFrame::RunStartSelection(bool forceShow) {
  const int choice = CStartSelectionDlg::Run(forceShow, this);
  if (choice == CStartSelectionDlg::kNewArchive) {
    if (AdmitCommand()) PromptNewArchive();
  } else if (choice == CStartSelectionDlg::kOpenArchive) {
    PromptOpenArchive();
  } else if (choice == CStartSelectionDlg::kFavorites) {
    if (AdmitCommand()) ShowFavorites(false);
  }
}
