/*
 * Asks for a new name for the archive and turns it into a full path through
 * archive_file::RenamedPath. With the rename flag, it also renames the file on disk before closing
 * with OK. The combo starts with the current file name and records each typed name in its history.
 * A refused name or a failed rename shows a message and leaves the dialog open. GetNewPath is set
 * only when OK gets through.
 */
#include "RenameArchiveDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ArchiveFileOperations.h"
#include "DialogLayout.h"
#include "MessageBox.h"
#include "MyHistoryComboBox.h"
#include "PathTexts.h"
#include "StringTable.h"
#include "WxText.h"

CRenameArchiveDlg::CRenameArchiveDlg(wxWindow* parent, const std::string& archivePath, bool rename)
    : wxDialog(parent, wxID_ANY, "Rename ZIP File", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      archivePath_(archivePath),
      rename_(rename) {
  // An empty file name leaves both the heading and the combo blank.
  const std::string fileName = path_text::GetFileNamePart(archivePath);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this);
  auto* heading = new wxStaticText(group->GetStaticBox(), kHeading,
                                   fileName.empty() ? wxString() : ToWx(FormatString(463, fileName)));
  group->Add(heading, 0, wxEXPAND | wxALL, 6);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "&New ZIP Name:"), 0,
           wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  name_ = new CMyHistoryComboBox(group->GetStaticBox(), kNameCombo);
  name_->SetHistoryName("NewArcNameHistory");
  if (!fileName.empty()) name_->SetValue(ToWx(fileName));
  name_->SetMinSize(FromDIP(wxSize(260, -1)));
  row->Add(name_, 1, wxEXPAND);
  group->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* ok = new wxButton(this, wxID_OK, "&Rename");
  MakeBold(ok);
  MakeBold(heading);
  LayOutNameDialog(this, group, ok, name_, kHelpButton, "explorer zip operations_dlg.html#rename_zip_operation",
                   [this] { OnOk(); });
}

void CRenameArchiveDlg::OnOk() {
  const std::string typed = FromWx(name_->GetValue());
  // An empty entry does nothing and the dialog stays open.
  if (typed.empty()) return;
  name_->AddToHistory(typed, false);
  const std::string path = archive_file::RenamedPath(archivePath_, typed);
  // An empty path means RenamedPath refused the name. The message does not quote it.
  if (path.empty()) {
    ShowMessageBox(this, LoadString(8147), LoadString(6012), MB_OK | MB_ICONWARNING);
    return;
  }
  // If the new path equals the current one, nothing on disk is touched, but OK still closes the
  // dialog.
  if (rename_ && path != archivePath_) {
    const FileOperationResult renamed = archive_file::RenameNoReplace(archivePath_, path);
    if (!renamed.ok()) {
      // The message names the old file and gives the reason the rename failed.
      ShowMessageBox(this, FormatString(8142, path_text::GetFileNamePart(archivePath_), renamed.reason),
                     LoadString(6012), MB_OK | MB_ICONERROR);
      return;
    }
  }
  // With the rename flag off, only the new path is reported and nothing on disk changes.
  newPath_ = path;
  EndModal(wxID_OK);
}
