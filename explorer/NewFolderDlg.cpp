/*
 * Asks for one folder name inside a location and turns it into a path through
 * archive_file::NewFolderPath. With the create flag, it also makes the folder before closing with
 * OK. The name combo keeps its own history under its own history name. A refused name or a failed
 * creation shows a message and leaves the dialog open. GetNewFolderPath is filled only when OK
 * gets through.
 */
#include "NewFolderDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ArchiveFileOperations.h"
#include "DesktopActions.h"
#include "DialogLayout.h"
#include "MessageBox.h"
#include "MyHistoryComboBox.h"
#include "StringTable.h"
#include "WxText.h"

// The location always ends in "/" unless it is empty: "/tmp/a" becomes "/tmp/a/", while "/tmp/a/"
// and "" stay as they are.
CNewFolderDlg::CNewFolderDlg(wxWindow* parent, const std::string& location, bool create)
    : wxDialog(parent, wxID_ANY, "Create New Folder", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      location_(location.empty() || location.back() == '/' ? location : location + "/"),
      create_(create) {
  auto* heading = new wxStaticText(this, kHeading, "Create New Folder...", wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(group->GetStaticBox(), 1278, "Current Location:"), 0,
            wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(group->GetStaticBox(), kLocationText, ToWx(location_)), 1,
            wxEXPAND | wxALIGN_CENTER_VERTICAL);
  auto* nameLabel = new wxStaticText(group->GetStaticBox(), 1281, "New &Folder Name:");
  grid->Add(nameLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  name_ = new CMyHistoryComboBox(group->GetStaticBox(), kNameCombo, "NewFolder");
  name_->SetHistoryName("NewFolderNameHistory");
  // Seeds the history with the default name, so it can be picked again.
  name_->AddToHistory("NewFolder", false);
  name_->SetMinSize(FromDIP(wxSize(260, -1)));
  grid->Add(name_, 1, wxEXPAND);
  group->Add(grid, 1, wxEXPAND | wxALL, 6);

  auto* ok = new wxButton(this, wxID_OK, "OK");
  for (wxWindow* bold : {static_cast<wxWindow*>(heading), static_cast<wxWindow*>(nameLabel),
                         static_cast<wxWindow*>(ok)})
    MakeBold(bold);

  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(heading, 0, wxEXPAND | wxBOTTOM, 6);
  left->Add(group, 1, wxEXPAND);
  LayOutNameDialog(this, left, ok, name_, kHelpButton, "explorer dialog_boxes.html#create_new_folder_dialog",
                   [this] { OnOk(); });
}

void CNewFolderDlg::OnOk() {
  const std::string name = FromWx(name_->GetValue());
  // An empty name does nothing and the dialog stays open.
  if (name.empty()) return;
  // The name goes into the history even if the steps below then refuse it.
  name_->AddToHistory(name, false);
  const std::string path = archive_file::NewFolderPath(location_, name);
  // An empty path means NewFolderPath refused the name, and the message quotes that name.
  if (path.empty()) {
    desktop_actions::MessageBoxFormatText(this, name, 6012, 8148, MB_OK | MB_ICONWARNING);
    return;
  }
  // Without the create flag, only the path is worked out and nothing is made here.
  if (create_) {
    const FileOperationResult made = archive_file::CreateFolders(path);
    if (!made.ok()) {
      ShowMessageBox(this, FormatString(8144, path, made.reason), LoadString(6012), MB_OK | MB_ICONERROR);
      return;
    }
  }
  // Set only after every check has passed, so the getter stays empty unless OK got this far.
  newFolderPath_ = path;
  EndModal(wxID_OK);
}
