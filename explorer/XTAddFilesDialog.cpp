/*
 * Builds the add-files dialog: a file browser on top, a recent-folders box with a Simple/Advanced
 * toggle, and an options panel shown only when expanded. The options start from the settings
 * record, but the encryption tick and the expanded state come from two profile integers, which
 * CommitChoices writes back. OK is enabled only while the browser has a selection; OK, or an
 * accept in the browser, runs CommitChoices, which reads the option controls into options_, builds
 * the selection from the browser's folder and chosen paths, and saves history, profile values and
 * placement.
 */
#include "XTAddFilesDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ExplorerAddFilesBrowser.h"
#include "ArchiveCapabilities.h"
#include "DialogLayout.h"
#include "DialogPlacement.h"
#include "FileFacts.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "ProgramProfile.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"

namespace {

// Profile section under which the dialog's position and size are saved and restored.
constexpr char kPlacementSection[] = "AddFilesDlg";

// Fills the choice from a table ending at the first null text; a row outside the filled range
// falls back to row 0, so row 5 in a three-entry table, or row -1, selects row 0.
wxChoice* ChoiceOf(wxWindow* parent, int id, const SettingsChoice* table, int row) {
  auto* choice = new wxChoice(parent, id);
  for (int i = 0; table[i].text != nullptr; ++i) choice->Append(table[i].text);
  choice->SetSelection(row >= 0 && row < static_cast<int>(choice->GetCount()) ? row : 0);
  return choice;
}

}  // namespace

CXTAddFilesDialog::CXTAddFilesDialog(wxWindow* parent, const std::string& title,
                                     CProgramSettings* settings,
                                     const std::vector<std::string>& preselected,
                                     bool useStartFolder, const std::string& startFolder)
    : wxDialog(parent, wxID_ANY, title.empty() ? wxString("Add to ZIP") : ToWx(title),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  if (settings != nullptr) options_ = ReadAddDialogOptions(*settings);
  // Replaces whatever the settings record held for encryption with the profile flag; 0 or absent
  // means off.
  options_.useEncryption = ProgramProfile().GetInt("Settings", "AttemptToUseEncryption", 0) != 0;
  expanded_ = ProgramProfile().GetInt("Settings", "bSimplDlgButExp", 0) != 0;
  auto* top = new wxBoxSizer(wxVERTICAL);
  browser_ = new CAddFilesBrowser(this, ExplorerAddFilesBrowserSetup(),
                                  useStartFolder ? startFolder : std::string(), 59411);
  top->Add(browser_, 1, wxEXPAND | wxALL, 10);

  auto* recentRow = new wxBoxSizer(wxHORIZONTAL);
  recentRow->Add(new wxStaticText(this, 1002, "Recent &folders:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  recent_ = new CMyHistoryComboBoxExtended(this, kRecentFolders);
  recent_->SetHistoryName("RecentAddZipFolders");
  recent_->LoadHistory();
  recentRow->Add(recent_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  toggle_ = new wxButton(this, kToggle, expanded_ ? "<< Simple" : "Advanced >>");
  recentRow->Add(toggle_, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(recentRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

  optionsPanel_ = new wxPanel(this);
  auto* optionsRow = new wxBoxSizer(wxHORIZONTAL);
  auto* folders = BoldGroup(optionsPanel_, "Folders Options");
  wxWindow* fbox = folders->GetStaticBox();
  subfolders_ = new wxCheckBox(fbox, kSubfolders, "Include &Subfolders");
  subfolders_->SetValue(options_.recurse);
  folders->Add(subfolders_, 0, wxALL, 3);
  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  pathRow->Add(new wxStaticText(fbox, wxID_ANY, "&Paths:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // The stored row picks the entry; a row out of range shows row 0, as ChoiceOf does.
  pathMode_ = ChoiceOf(fbox, kPathMode, kPathModeChoices, options_.pathModeRow);
  pathRow->Add(pathMode_, 1);
  folders->Add(pathRow, 0, wxEXPAND | wxALL, 3);
  dosNames_ = new wxCheckBox(fbox, kDosNames, "Force filenames in 8.3 format");
  dosNames_->SetValue(options_.dosNames);
  folders->Add(dosNames_, 0, wxALL, 3);
  optionsRow->Add(folders, 1, wxEXPAND | wxRIGHT, 8);

  auto* more = BoldGroup(optionsPanel_, "More Options");
  wxWindow* mbox = more->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(mbox, wxID_ANY, "ZIP &Action:"), 0, wxALIGN_CENTER_VERTICAL);
  action_ = ChoiceOf(mbox, kAction, kAddActionChoices, options_.actionRow);
  grid->Add(action_, 1, wxEXPAND);
  grid->Add(new wxStaticText(mbox, wxID_ANY, "&Compression"), 0, wxALIGN_CENTER_VERTICAL);
  level_ = ChoiceOf(mbox, kLevel, kCompressionLevelChoices, options_.levelRow);
  grid->Add(level_, 1, wxEXPAND);
  more->Add(grid, 0, wxEXPAND | wxALL, 3);
  encryption_ = new wxCheckBox(mbox, kEncryption, "Use Encryption when Adding Files");
  encryption_->SetValue(options_.useEncryption);
  more->Add(encryption_, 0, wxALL, 3);
  encryptionNote_ = new wxStaticText(mbox, kEncryptionNote,
                                     "A Dialog will Open to enter the password and the encryption type to use - ZIP or AES");
  // Wrapped at 260 pixels so the note breaks into lines instead of widening the options group to
  // its full length.
  encryptionNote_->Wrap(260);
  // The note is greyed unless encryption is ticked; the checkbox handler below keeps it in step.
  encryptionNote_->Enable(options_.useEncryption);
  more->Add(encryptionNote_, 0, wxALL, 3);
  optionsRow->Add(more, 1, wxEXPAND);
  optionsPanel_->SetSizer(optionsRow);
  top->Add(optionsPanel_, 0, wxEXPAND | wxALL, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  // The label is string 150 when that string has text, else a fixed label.
  auto* ok = new wxButton(this, wxID_OK, ToWx(LoadString(150).empty() ? "Add to ZIP" : LoadString(150)));
  MakeBold(ok);
  toolTip_.Create(this);
  toolTip_.AddTool(ok, 428, 1);
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // The panel is hidden before the first fit, so a simple dialog is sized without the options.
  optionsPanel_->Show(expanded_);
  SetSizerAndFit(top);
  ok->SetDefault();
  // Restored after the fit, so a saved size replaces the fitted one.
  RestoreDialogPlacement(this, kPlacementSection);
  browser_->Preselect(preselected);

  toggle_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleAdvanced(); });
  encryption_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { encryptionNote_->Enable(e.IsChecked()); });
  dosNames_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    // Ticking 8.3 names asks for confirmation through a warning the user can switch off; any
    // answer but IDOK unticks the box again, and unticking asks nothing.
    if (e.IsChecked() &&
        CWarnMessageBoxOnOff(667, 668, "WarnOfDosFileNamesMode", this, {}, false).DoModal() != IDOK)
      dosNames_->SetValue(false);
  });
  recent_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    const std::string folder = FromWx(recent_->GetValue());
    // A history entry that no longer exists as a folder leaves the browser where it is.
    if (file_facts::FolderExists(folder)) browser_->SetCurrentFolder(folder);
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (CommitChoices()) EndModal(wxID_OK);
  }, wxID_OK);
  // Enter on chosen files, or on a typed file name, is "Add to ZIP".
  browser_->SetAcceptNotify([this] {
    if (CommitChoices()) EndModal(wxID_OK);
  });
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowExplorerHelp("explorer add_filesdlg_smpl.html#extended_add_dialog"); },
       wxID_HELP);
  // Keeps OK disabled while nothing is chosen; CommitChoices still checks, because the browser's
  // accept path does not go through the button.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!browser_->GetSelectedPaths().empty()); },
       wxID_OK);
}

void CXTAddFilesDialog::OfferChoicesFor(int archiveType) {
  // For an archive type that cannot encrypt, the box is unticked and greyed; switching back to a
  // type that can re-enables the box but leaves it unticked, and the note is enabled only when
  // both hold.
  const bool encrypts = ArchiveCapabilitiesOf(archiveType).CanEncrypt();
  if (!encrypts) encryption_->SetValue(false);
  encryption_->Enable(encrypts);
  encryptionNote_->Enable(encrypts && encryption_->GetValue());
}

void CXTAddFilesDialog::ToggleAdvanced() {
  expanded_ = !expanded_;
  optionsPanel_->Show(expanded_);
  toggle_->SetLabel(expanded_ ? "<< Simple" : "Advanced >>");
  // The size is taken first because the sizer's SetSizeHints fits the window to its content before
  // setting the new minimum.
  const wxSize size = GetSize();
  // The options need their own width: never less than it, nor cut at the edge.
  GetSizer()->SetSizeHints(this);
  const wxSize least = GetMinSize();
  // Width grows only up to the new minimum; height does too when expanding, while collapsing
  // restores the earlier height. For example 600x400 expanded with a minimum of 650x500 becomes
  // 650x500, and collapsing then keeps 650x500.
  SetSize(wxSize(std::max(size.x, least.x), expanded_ ? std::max(size.y, least.y) : size.y));
}

void CXTAddFilesDialog::ReadOptionControls() {
  options_.recurse = subfolders_->GetValue();
  // A choice with nothing picked reports wxNOT_FOUND (-1); ChoiceOf maps such a row to 0 when the
  // dialog is next built.
  options_.pathModeRow = pathMode_->GetSelection();
  options_.dosNames = dosNames_->GetValue();
  options_.actionRow = action_->GetSelection();
  options_.levelRow = level_->GetSelection();
  options_.useEncryption = encryption_->GetValue();
}

bool CXTAddFilesDialog::CommitChoices() {
  const std::vector<std::string> chosen = browser_->GetSelectedPaths();
  // Nothing chosen: an information box is shown, nothing is stored, and the dialog stays open.
  if (chosen.empty()) {
    ShowMessageBox(this, LoadString(44), LoadString(6012), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  ReadOptionControls();
  selection_ = BuildAddSelection(browser_->GetCurrentFolder(), chosen);
  // The folder the selection was built from goes into the recent-folders history.
  recent_->AddToHistory(selection_.folder, false);
  // Only these two values go to the profile here; options_ is not written to the settings record
  // in this method.
  ProgramProfile().WriteInt("Settings", "AttemptToUseEncryption", options_.useEncryption ? 1 : 0);
  ProgramProfile().WriteInt("Settings", "bSimplDlgButExp", expanded_ ? 1 : 0);
  SaveDialogPlacement(this, kPlacementSection);
  return true;
}
