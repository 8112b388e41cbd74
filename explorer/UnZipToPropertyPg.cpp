/*
 * Builds the extract-to dialog around an ExtractToModel that holds the choices: the constructor
 * fills the model from the settings record, builds the controls, then copies the model into them
 * with ShowModel. The radio handlers write their modes into the model at once, while the path,
 * filter and check boxes are read only by ReadControls, which CommitChoices and KeepOptions both
 * run first. The folder tree and the path box follow each other: picking a folder in the tree
 * writes its path into the box, and the arrow button or a history pick selects the box's path in
 * the tree. Two profile integers are read at construction and written back in the destructor, and
 * nothing else in the dialog touches them.
 */
#include "UnZipToPropertyPg.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogLayout.h"
#include "DialogPlacement.h"
#include "FileFacts.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "NewFolderDlg.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "PathTexts.h"
#include "ProgramProfile.h"
#include "ProgramSettings.h"
#include "SettingsBridge.h"
#include "ShellFolderTreeCtrl.h"
#include "StringTable.h"
#include "WarnMessageBoxOnOff.h"
#include "WxText.h"

namespace {

// Profile section under which the dialog's position and size are saved and restored.
constexpr char kPlacementSection[] = "UnZIPFilesDlg";
// Index i of each table matches the i-th radio button of its group, so a button's index maps
// straight to the model's mode value and back again in ShowModel.
constexpr int kModes[3] = {EXTRACT_ALL, EXTRACT_SELECTED, EXTRACT_FILTERED};
constexpr int kOverwrites[3] = {OVERWRITE_ASK, OVERWRITE_ALL, OVERWRITE_SKIP};

// Without a settings record the model starts from default-constructed ExtractSettings.
ExtractSettings InitialSettings(const CProgramSettings* settings) {
  return settings != nullptr ? ReadExtractSettings(*settings) : ExtractSettings{};
}

}  // namespace

CUnZipToPropertyPg::CUnZipToPropertyPg(wxWindow* parent, CProgramSettings* settings,
                                       const std::string& defaultFolder, int selectedCount)
    : wxDialog(parent, wxID_ANY, "UnZIP To...", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      settings_(settings),
      model_(InitialSettings(settings), selectedCount, defaultFolder) {
  // Read before the controls exist; they are written back unchanged in the destructor.
  overwriteDetails_ = ProgramProfile().GetInt("Settings", "UnZIPOverWriteDetails", 0);
  unzipDetails_ = ProgramProfile().GetInt("Settings", "UnZIPDetails", 0);
  BuildControls();
  ShowModel();
  // The tree is moved to the default folder only when that folder exists on disk; otherwise the
  // tree keeps its own starting selection.
  if (file_facts::FolderExists(defaultFolder)) tree_->SelectPath(defaultFolder);
  // Runs after BuildControls has fitted the dialog and fixed its minimum size, so a saved size
  // replaces the fitted one.
  RestoreDialogPlacement(this, kPlacementSection);
}

CUnZipToPropertyPg::~CUnZipToPropertyPg() {
  ProgramProfile().WriteInt("Settings", "UnZIPOverWriteDetails", overwriteDetails_);
  ProgramProfile().WriteInt("Settings", "UnZIPDetails", unzipDetails_);
}

void CUnZipToPropertyPg::BuildControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Please enter UnZIP destination..."), 0,
           wxLEFT | wxRIGHT | wxTOP, 10);
  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  combo_ = new CMyHistoryComboBoxExtended(this, kPathCombo);
  combo_->SetHistoryName("UnZipPaths");
  pathRow->Add(combo_, 1, wxALIGN_CENTER_VERTICAL);
  auto* sync = new wxBitmapButton(this, kSyncButton,
                                  wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_BUTTON));
  toolTip_.Create(this);
  toolTip_.AddTool(sync, 354, 1);
  pathRow->Add(sync, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
  top->Add(pathRow, 0, wxEXPAND | wxALL, 10);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  auto* treeColumn = new wxBoxSizer(wxVERTICAL);
  tree_ = new CShellFolderTreeCtrl(this, kTree);
  tree_->SetMinSize(wxSize(300, 280));
  // Picking a folder in the tree writes its path into the box, and the box's text is what
  // CommitChoices reads as the destination.
  tree_->SetNotify([this](const std::string& folder) { combo_->SetValue(ToWx(folder)); });
  treeColumn->Add(tree_, 1, wxEXPAND);
  auto* newFolder = new wxButton(this, kNewFolderButton, "New Folder");
  toolTip_.AddTool(newFolder, 149, 1);
  treeColumn->Add(newFolder, 0, wxTOP | wxALIGN_LEFT, 6);
  middle->Add(treeColumn, 1, wxEXPAND | wxRIGHT, 10);

  auto* options = new wxBoxSizer(wxVERTICAL);
  auto* extraction = BoldGroup(this, "Extraction Options");
  const char* modeTexts[3] = {"Extract all files", "Extract selected files", "Extract files using filter"};
  const int modeIds[3] = {kAllRadio, kSelectedRadio, kFilterRadio};
  for (int i = 0; i < 3; ++i) {
    // Only the first button gets wxRB_GROUP, which makes these three a group apart from the
    // overwrite radios created below.
    modeRadios_[i] = new wxRadioButton(extraction->GetStaticBox(), modeIds[i], modeTexts[i],
                                       wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    extraction->Add(modeRadios_[i], 0, wxALL, 3);
  }
  filter_ = new wxTextCtrl(extraction->GetStaticBox(), kFilterEdit);
  filter_->SetHint("*.txt *.doc");
  extraction->Add(filter_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
  options->Add(extraction, 0, wxEXPAND | wxBOTTOM, 8);

  auto* overwrite = BoldGroup(this, "Overwrite Options");
  const char* overwriteTexts[3] = {"Prompt before overwrite", "Always overwrite files",
                                   "Always skip existing files"};
  const int overwriteIds[3] = {kPromptRadio, kOverwriteRadio, kSkipRadio};
  for (int i = 0; i < 3; ++i) {
    overwriteRadios_[i] = new wxRadioButton(overwrite->GetStaticBox(), overwriteIds[i], overwriteTexts[i],
                                            wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    overwrite->Add(overwriteRadios_[i], 0, wxALL, 3);
  }
  options->Add(overwrite, 0, wxEXPAND | wxBOTTOM, 8);

  auto* folders = BoldGroup(this, "UnZIP Folder Details");
  recurse_ = new wxCheckBox(folders->GetStaticBox(), kRecurseCheck, "Recursive Extraction");
  recreate_ = new wxCheckBox(folders->GetStaticBox(), kRecreateCheck, "Recreate Original Paths");
  openFolder_ = new wxCheckBox(folders->GetStaticBox(), kOpenFolderCheck, "&Open UnZIP Folder");
  for (wxCheckBox* box : {recurse_, recreate_, openFolder_}) folders->Add(box, 0, wxALL, 3);
  options->Add(folders, 0, wxEXPAND);
  middle->Add(options, 0, wxEXPAND);
  top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kHelpButton, "&Help"), 0);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "UnZIP");
  MakeBold(ok);
  toolTip_.AddTool(ok, 361, 1);
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  // The fitted size becomes the minimum, so the user can enlarge the dialog but never shrink it
  // below its content.
  SetSizerAndFit(top);
  SetMinSize(GetSize());
  ok->SetDefault();

  for (int i = 0; i < 3; ++i) {
    // A mode radio updates the model at once and enables the filter edit only for the filtered
    // mode; the other controls reach the model only when ReadControls runs.
    modeRadios_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
      model_.SetExtractMode(kModes[i]);
      filter_->Enable(kModes[i] == EXTRACT_FILTERED);
    });
    overwriteRadios_[i]->Bind(wxEVT_RADIOBUTTON,
                              [this, i](wxCommandEvent&) { model_.SetOverwriteMode(kOverwrites[i]); });
  }
  sync->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SyncTreeWithPath(); });
  combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SyncTreeWithPath(); });
  newFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewFolder(); });
  // OK closes the dialog only when CommitChoices accepts; otherwise its warning has been shown and
  // the dialog stays open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (CommitChoices()) EndModal(wxID_OK);
  }, wxID_OK);
  // Cancel also stores the options and the placement, through KeepOptions.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    KeepOptions();
    EndModal(wxID_CANCEL);
  }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowExplorerHelp("explorer extraction_dlg.html"); }, kHelpButton);
}

void CUnZipToPropertyPg::ShowModel() {
  combo_->SetValue(ToWx(model_.GetDestinationFolder()));
  filter_->ChangeValue(ToWx(model_.GetFilterText()));
  for (int i = 0; i < 3; ++i) modeRadios_[i]->SetValue(model_.GetExtractMode() == kModes[i]);
  // The selected-files radio is greyed whenever the model reports that a selection is not allowed,
  // even if the model's mode is that one.
  modeRadios_[1]->Enable(model_.SelectedAllowed());
  filter_->Enable(model_.GetExtractMode() == EXTRACT_FILTERED);
  // A stored mode outside the three checks none; "ask" is what it means.
  for (int i = 0; i < 3; ++i) overwriteRadios_[i]->SetValue(model_.GetRawOverwriteMode() == kOverwrites[i]);
  recurse_->SetValue(model_.GetRecurse());
  recreate_->SetValue(model_.GetRecreateFolders());
  openFolder_->SetValue(model_.GetOpenFolderAfter());
}

void CUnZipToPropertyPg::ReadControls() {
  // Copies only the non-radio controls; the radios need no reading because their handlers already
  // wrote the model.
  model_.SetFilterText(FromWx(filter_->GetValue()));
  model_.SetRecurse(recurse_->GetValue());
  model_.SetRecreateFolders(recreate_->GetValue());
  model_.SetOpenFolderAfter(openFolder_->GetValue());
  model_.SetDestination(FromWx(combo_->GetValue()));
}

void CUnZipToPropertyPg::SyncTreeWithPath() {
  const std::string path = FromWx(combo_->GetValue());
  // An empty box leaves the tree's selection as it is.
  if (!path.empty()) tree_->SelectPath(path);
}

bool CUnZipToPropertyPg::CommitChoices() {
  ReadControls();
  // The typed destination is expanded before the tree is asked to select it.
  std::string destination = path_text::ExpandEnvironmentPath(model_.GetDestinationFolder());
  // Validate gives a string-table id for the refusal text, or 0 when the choices pass.
  unsigned refusal = model_.Validate();
  if (refusal == 0) {
    // The typed path counts; a missing one is created only when the user agrees.
    if (!tree_->SelectPath(destination)) refusal = TXT_NO_DESTINATION;
    else destination = tree_->GetSelectedPath();
  }
  // Both kinds of refusal, the model's own and a path the tree could not select, show the same
  // warning and keep the dialog open.
  if (refusal != 0) {
    ShowMessageBox(this, LoadString(refusal), LoadString(6012), MB_OK | MB_ICONWARNING);
    return false;
  }
  // The model keeps the tree's form of the path, and that same form goes into the history.
  model_.SetDestination(destination);
  combo_->AddToHistory(destination, false);
  KeepOptions();
  return true;
}

void CUnZipToPropertyPg::KeepOptions() {
  ReadControls();
  // Without a settings record only the placement is saved.
  if (settings_ != nullptr) StoreExtractSettings(*settings_, model_.StoredSettings());
  SaveDialogPlacement(this, kPlacementSection);
}

void CUnZipToPropertyPg::OnNewFolder() {
  // The new folder goes inside the folder selected in the tree; with no selection, a warning that
  // the user can switch off is shown instead.
  const std::string parent = tree_->GetSelectedPath();
  if (parent.empty()) {
    CWarnMessageBoxOnOff(6012, 132, "SelectFolder", this, {}, false).DoModal();
    return;
  }
  CNewFolderDlg dialog(this, parent, true);
  if (dialog.ShowModal() != wxID_OK) return;
  const std::string folder = dialog.GetNewFolderPath();
  // The tree is repopulated before the new folder is selected, so the folder is already in it.
  tree_->Repopulate();
  tree_->SelectPath(folder);
}
