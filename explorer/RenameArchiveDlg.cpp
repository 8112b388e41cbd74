#include "RenameArchiveDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "AppUtilities.h"
#include "ArchiveFileOperations.h"
#include "DialogLayout.h"
#include "MessageBox.h"
#include "MyHistoryComboBox.h"
#include "StringTable.h"
#include "WxText.h"

CRenameArchiveDlg::CRenameArchiveDlg(wxWindow* parent, const std::string& archivePath, bool rename)
    : wxDialog(parent, wxID_ANY, "Rename ZIP File", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      archivePath_(archivePath),
      rename_(rename) {
  const std::string fileName = CAppUtilities().GetFileNamePart(archivePath);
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
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(ok, 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND | wxBOTTOM, 4);
  buttons->Add(new wxButton(this, kHelpButton, "&Help"), 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(group, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  // Only the width changes.
  SetMinSize(GetSize());
  SetMaxSize(wxSize(-1, GetSize().y));
  ok->SetDefault();
  name_->SetFocus();

  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(!name_->GetValue().empty()); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
    ShowExplorerHelp("explorer zip operations_dlg.html#rename_zip_operation");
  }, kHelpButton);
}

void CRenameArchiveDlg::OnOk() {
  const std::string typed = FromWx(name_->GetValue());
  if (typed.empty()) return;
  name_->AddToHistory(typed, false);
  const std::string path = archive_file::RenamedPath(archivePath_, typed);
  if (path.empty()) {
    ShowMessageBox(this, LoadString(8147), LoadString(6012), MB_OK | MB_ICONWARNING);
    return;
  }
  if (rename_ && path != archivePath_) {
    const FileOperationResult renamed = archive_file::RenameNoReplace(archivePath_, path);
    if (!renamed.ok()) {
      ShowMessageBox(this, FormatString(8142, CAppUtilities().GetFileNamePart(archivePath_), renamed.reason),
                     LoadString(6012), MB_OK | MB_ICONERROR);
      return;
    }
  }
  newPath_ = path;
  EndModal(wxID_OK);
}
