/*
 * Lets the user pick a destination folder for the open archive through a folder tree kept in step
 * with a path box, and, when asked to perform, copies or moves the archive there under its own
 * file name. OnOk settles the typed text against the tree, asks before replacing an existing name
 * and stores the target in chosen_ before closing. ShowModal then runs CopyOrMove behind a
 * progress window and shows the dialog again after a failure. The tree's selection is written back
 * to the settings by the destructor.
 */
#include "ArchiveOperationDlg.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "ArchiveFileOperations.h"
#include "DialogLayout.h"
#include "DialogPlacement.h"
#include "ExplorerSettings.h"
#include "FileFacts.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "NewFolderDlg.h"
#include "PathTexts.h"
#include "ProgramSettings.h"
#include "ShellFolderTreeCtrl.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"
#include "ZipProgressDlg.h"

// `settings_` points at the shared explorer settings record; it supplies the last folder here and
// receives the new one in the destructor.
CArchiveOperationDlg::CArchiveOperationDlg(wxWindow* parent, bool move, bool perform,
                                           const std::string& archivePath, const std::string& placementSection)
    : wxDialog(parent, wxID_ANY, "Destination Selection...", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      move_(move),
      perform_(perform),
      archivePath_(archivePath),
      placementSection_(placementSection.empty() ? "ArcOpertnDlg" : placementSection),
      settings_(&explorer_settings::Record()) {
  const std::string fileName = path_text::GetFileNamePart(archivePath_);
  // The heading's wording depends on move or copy, with the archive's file name filled in.
  auto* heading = new wxStaticText(this, kHeading, ToWx(FormatString(move_ ? 318 : 137, fileName)));
  MakeBold(heading);
  auto* headingRow = new wxBoxSizer(wxHORIZONTAL);
  headingRow->Add(new wxStaticBitmap(this, 4442, wxArtProvider::GetBitmap(move_ ? wxART_CUT : wxART_COPY,
                                                                          wxART_OTHER, FromDIP(wxSize(24, 24)))),
                  0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
  headingRow->Add(heading, 1, wxALIGN_CENTER_VERTICAL);

  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  combo_ = new CMyHistoryComboBoxExtended(this, kPathCombo);
  combo_->SetHistoryName("ArcOperDialog");
  pathRow->Add(combo_, 1, wxALIGN_CENTER_VERTICAL);
  auto* sync = new wxBitmapButton(this, kSyncButton, wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_BUTTON));
  pathRow->Add(sync, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);

  auto* group = new wxStaticBoxSizer(wxVERTICAL, this);
  tree_ = new CShellFolderTreeCtrl(group->GetStaticBox(), kTree);
  tree_->SetMinSize(FromDIP(wxSize(340, 260)));
  // Each tree selection is copied into the path box, so the typed text normally matches the tree;
  // TakeTypedFolder relies on this to tell a freshly typed folder apart.
  tree_->SetNotify([this](const std::string& folder) { combo_->SetValue(ToWx(folder)); });
  group->Add(tree_, 1, wxEXPAND | wxALL, 4);

  auto* newFolder = new wxButton(this, kNewFolderButton, "Create &New Folder");
  auto* ok = new wxButton(this, kOkButton, "&OK");
  ok->SetDefault();
  MakeBold(newFolder);
  MakeBold(ok);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(newFolder, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kCancelButton, "&Cancel"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kHelpButton, "&Help"), 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(headingRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(pathRow, 0, wxEXPAND | wxALL, 10);
  top->Add(group, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // The fitted size becomes the minimum, so the resize border cannot squeeze the layout smaller.
  SetMinSize(GetSize());
  // Escape maps to the Cancel button's id, whose handler ends the dialog with wxID_CANCEL.
  SetEscapeId(kCancelButton);

  // Tooltips are added only when the balloon tooltip window could be created; otherwise the
  // buttons go without them.
  if (toolTip_.Create(this)) {
    toolTip_.AddTool(sync, 354, 1);
    toolTip_.AddTool(newFolder, 153, 1);
  }
  // The last destination is offered, and selected when it is still there.
  const std::string last = settings_->GetLastCopyMoveToFolder();
  combo_->LoadAndSelect(last);
  // The tree is pointed at the remembered folder only when it still exists on disk; the path box
  // offers it either way.
  if (!last.empty() && file_facts::FolderExists(last)) tree_->SelectPath(last);
  // The saved placement is applied after the fitted size and minimum have been set.
  RestoreDialogPlacement(this, placementSection_);

  // Without a chosen or typed folder there is nowhere to copy to.
  Bind(wxEVT_UPDATE_UI,
       [this](wxUpdateUIEvent& event) {
         event.Enable(!tree_->GetSelectedPath().empty() || !combo_->GetValue().empty());
       },
       kOkButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, kOkButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, kCancelButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreateNewFolder(); }, kNewFolderButton);
  // The "->" button selects whatever is typed, as the history choice below does.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectTypedFolder(FromWx(combo_->GetValue())); }, kSyncButton);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowExplorerHelp("explorer zip operations_dlg.html"); }, kHelpButton);
  combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) { SelectTypedFolder(FromWx(event.GetString())); });
  // Enter in the path box presses the default button, as anywhere in a
  // dialog; OK takes the typed folder first.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
    wxWindow* focus = FindFocus();
    // Focus may sit in the combo's inner edit window, hence the parent test; any other key, or
    // Enter elsewhere, goes on to the normal handling.
    if (enter && focus != nullptr && (focus == combo_ || focus->GetParent() == combo_)) {
      OnOk();
      return;
    }
    event.Skip();
  });
}

// Runs however the dialog ended, OK or Cancel; an empty tree selection leaves the stored folder as
// it was.
CArchiveOperationDlg::~CArchiveOperationDlg() {
  const std::string& chosen = tree_->GetSelectedPath();
  if (settings_ != nullptr && !chosen.empty()) settings_->SetLastCopyMoveToFolder(chosen.c_str());
}

bool CArchiveOperationDlg::SelectTypedFolder(const std::string& text) {
  if (text.empty()) return false;
  // Text not yet in the history is added before the selection is tried, even if the selection then
  // fails.
  if (combo_->FindItem(text) < 0) combo_->AddToHistory(text, false);
  // Environment expansion applies only to the tree lookup; the history keeps the text as typed.
  return tree_->SelectPath(path_text::ExpandEnvironmentPath(text));
}

bool CArchiveOperationDlg::TakeTypedFolder() {
  const std::string typed = FromWx(combo_->GetValue());
  // Empty text leaves nothing to take, so OK goes on with the tree's selection.
  if (typed.empty()) return true;
  // The tree's folders end with a slash; a typed one may not.
  const std::string expanded = path_text::ExpandEnvironmentPath(typed);
  const std::string& selected = tree_->GetSelectedPath();
  // Trailing slashes are stripped for the comparison, e.g. "/data/" and "/data" both become
  // "/data"; a lone "/" is kept because the loop stops at one character.
  const auto trimmed = [](std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  if (!selected.empty() && trimmed(selected) == trimmed(expanded)) return true;
  // False when the typed folder cannot be selected, which keeps the dialog open in OnOk.
  return SelectTypedFolder(typed);
}

void CArchiveOperationDlg::OnOk() {
  // A folder typed without Enter or "->" is the one the user sees and means.
  if (!TakeTypedFolder()) return;
  // Placement is saved before the overwrite question, so it is kept even when that question ends
  // the dialog.
  SaveDialogPlacement(this, placementSection_);
  const std::string folder = tree_->GetSelectedPath();
  // In pick-only mode the dialog closes at once; destination_ is not set, so GetDestination stays
  // empty.
  if (!perform_) {
    EndModal(wxID_OK);
    return;
  }
  // With perform and no folder, OK does nothing and the dialog stays open.
  if (folder.empty()) return;
  const std::string fileName = path_text::GetFileNamePart(archivePath_);
  // Exactly one slash joins the parts, e.g. "/data" or "/data/" with "a.zip" both give
  // "/data/a.zip"; `folder` is non-empty here, so back() is valid.
  const std::string destination = folder + (folder.back() == '/' ? "" : "/") + fileName;
  // An existing file or folder of that name triggers the question; any answer but Yes ends the
  // whole dialog with Cancel instead of returning to the choice.
  if (wxFileExists(ToWx(destination)) || wxDirExists(ToWx(destination))) {
    if (ShowMessageBox(this, FormatString(59542, fileName), LoadString(335), MB_YESNO | MB_ICONQUESTION) != IDYES) {
      EndModal(wxID_CANCEL);
      return;
    }
  }
  // Only recorded here; ShowModal performs the copy once EndModal has returned.
  chosen_ = destination;
  EndModal(wxID_OK);
}

// Each pass shows the dialog; the loop ends on Cancel, in pick-only mode, when OK left no target,
// when the user stops the copy, or when the copy succeeds.
int CArchiveOperationDlg::ShowModal() {
  for (;;) {
    const int answer = wxDialog::ShowModal();
    if (answer != wxID_OK || !perform_ || chosen_.empty()) return answer;
    // chosen_ is emptied as it is taken, so a later pass that ends without a fresh OK choice does
    // not repeat the copy.
    const std::string destination = std::exchange(chosen_, std::string());
    const FileOperationResult result = CopyOrMove(destination);
    // ECANCELED marks a Stop from the progress window and ends the dialog with Cancel and stopped_
    // set.
    if (result.error == ECANCELED) {
      stopped_ = true;
      return wxID_CANCEL;
    }
    if (result.ok()) {
      destination_ = destination;
      return wxID_OK;
    }
    // The error is shown over the parent because the dialog is hidden; the loop then shows the
    // dialog again for another folder.
    ShowMessageBox(GetParent(), FormatString(move_ ? 8141 : 8140, path_text::GetFileNamePart(archivePath_), result.reason),
                   LoadString(6012), MB_OK | MB_ICONERROR);
  }
}

FileOperationResult CArchiveOperationDlg::CopyOrMove(const std::string& destination) {
  // A big archive takes a while to copy: the progress window shows how far it
  // is and its Stop ends the copy, the rest of the program held meanwhile.
  // The main window's: a press in it moves the main window, the dialog being gone.
  auto* progress = new CZipProgressDlg(GetParent());
  const std::string name = path_text::GetFileNamePart(archivePath_);
  // A negative size from GetFileSize is clamped to a total of 0.
  progress->Start((move_ ? "Moving " : "Copying ") + name, static_cast<uint64_t>(std::max<int64_t>(file_facts::GetFileSize(archivePath_), 0)));
  progress->CentreOnParent();
  // Shown without the focus, as every progress window: the Enter that pressed
  // OK must not press Stop.
  progress->ShowWithoutActivating();
  progress->Update();
  FileOperationResult result;
  {
    // Every other window stays disabled until this block ends, which happens before the progress
    // window is destroyed.
    wxWindowDisabler others(progress);
    const archive_file::CopyProgress report = [&](uint64_t done, uint64_t total) {
      // For example, 50 of 200 bytes gives 25; a total of 0 reports 0 instead of dividing by zero.
      int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
      // The report is true, meaning go on, only when HandleCallback answers 0.
      return progress->HandleCallback(EHC_NOTICE, destination.c_str(), 0, nullptr, &percent, &percent, nullptr,
                                      nullptr, nullptr) == 0;
    };
    result = move_ ? archive_file::MoveFile(archivePath_, destination, report)
                   : archive_file::CopyFile(archivePath_, destination, report);
  }
  progress->Destroy();
  return result;
}

void CArchiveOperationDlg::OnCreateNewFolder() {
  // The selected tree folder becomes the parent; with none, a warning that can be silenced under
  // "SelectFolder" is shown instead.
  const std::string parent = tree_->GetSelectedPath();
  if (parent.empty()) {
    CWarnMessageBoxOnOff(6012, 132, "SelectFolder", this, {}, false).DoModal();
    return;
  }
  CNewFolderDlg dialog(this, parent, true);
  if (dialog.ShowModal() != wxID_OK) return;
  // The tree is filled again so the new folder exists in it before being selected.
  tree_->Repopulate();
  tree_->SelectPath(dialog.GetNewFolderPath());
}
