/*
 * Builds the prompt, fills it from the settings record, and keeps two values in step with the
 * controls. viewMode_ is 257 with the associated program and 256 with another viewer, as the radio
 * selection below shows. promptFlag_ is the inverse of the hide checkbox. Each handler updates
 * these values and calls UpdateEnabled, which enables only the controls of the chosen side. OK
 * runs Confirm and then closes the dialog, so the settings are written before ShowModal returns.
 */
#include "PromptForViewFileDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DialogLayout.h"
#include "MyHistoryComboBoxExtended.h"
#include "PathTexts.h"
#include "ProgramSettings.h"
#include "Shell.h"
#include "StringTable.h"
#include "WxText.h"

CPromptForViewFileDlg::CPromptForViewFileDlg(const std::string& file, wxWindow* parent,
                                             CProgramSettings* settings)
    : wxDialog(parent, wxID_ANY, "View User Prompt Dialog"), file_(file), settings_(settings) {
  // Looked up once. When it is empty, the associated choice is disabled further down.
  associated_ = shell::FindAssociatedProgram(file);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "View User Prompt");
  wxFont bold = group->GetStaticBox()->GetFont();
  bold.MakeBold();
  group->GetStaticBox()->SetFont(bold);
  wxWindow* box = group->GetStaticBox();
  auto* text = new wxStaticText(box, kText, ToWx(FormatString(458, path_text::GetFileNamePart(file, true))));
  text->Wrap(420);
  group->Add(text, 0, wxALL, 6);
  associatedRadio_ = new wxRadioButton(box, kAssociated, "&Associated Program", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
  group->Add(associatedRadio_, 0, wxALL, 4);
  // Shows only the program's file name, or "N/A" when there is none. The tooltip carries the full
  // path.
  program_ = new wxStaticText(box, kProgram,
                              associated_.empty() ? wxString("N/A") : ToWx(path_text::GetFileNamePart(associated_, true)));
  program_->SetToolTip(ToWx(associated_));
  program_->SetFont(bold);
  group->Add(program_, 0, wxLEFT | wxBOTTOM, 28);
  otherRadio_ = new wxRadioButton(box, kOther, "&Other Viewer");
  group->Add(otherRadio_, 0, wxALL, 4);
  auto* viewerRow = new wxBoxSizer(wxHORIZONTAL);
  viewers_ = new CMyHistoryComboBoxExtended(box, kViewers);
  viewers_->SetHistoryName("OpenViewFilePrograms");
  // The tooltip window has to exist before controls are added to it.
  toolTip_.Create(this);
  toolTip_.AddTool(viewers_, 681, 1);
  viewerRow->Add(viewers_, 1, wxRIGHT, 4);
  auto* browse = new wxButton(box, kBrowse, "...", wxDefaultPosition, wxSize(36, -1));
  toolTip_.AddTool(browse, 683, 1);
  viewerRow->Add(browse, 0);
  group->Add(viewerRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 24);
  hide_ = new wxCheckBox(box, kHidePrompt, "Hide &Prompt on View File Next Time");
  toolTip_.AddTool(hide_, 682, 1);
  group->Add(hide_, 0, wxALL, 6);
  top->Add(group, 1, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kHelpButton, "&Help"));
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);

  // Without a settings record, the defaults stay: the associated program is chosen and the prompt
  // stays on.
  if (settings_ != nullptr) {
    promptFlag_ = settings_->GetPromptOnViewCommand();
    viewMode_ = settings_->GetOpenViewFileMode();
    viewers_->LoadAndSelect(settings_->GetLastViewProgram());
  }
  // promptFlag_ 0 means hide the prompt next time, so it checks the box.
  hide_->SetValue(promptFlag_ == 0);
  // With no associated program, the other viewer is forced, overriding any mode saved in the
  // settings.
  if (associated_.empty()) {
    viewMode_ = 256;
    associatedRadio_->Disable();
  }
  (viewMode_ == 256 ? otherRadio_ : associatedRadio_)->SetValue(true);
  // Enables the controls to match the starting mode before any handler can run.
  UpdateEnabled();

  associatedRadio_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseAssociated(); });
  // Passes the combo's own text, so choosing this radio never replaces what was typed.
  otherRadio_->Bind(wxEVT_RADIOBUTTON,
                    [this](wxCommandEvent&) { ChooseOtherViewer(FromWx(viewers_->GetValue())); });
  hide_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { SetHidePrompt(e.IsChecked()); });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    wxFileDialog dialog(this, "Choose a viewer program", "/usr/bin", "", "All Files (*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling the file picker leaves the mode and the combo unchanged.
    if (dialog.ShowModal() == wxID_OK) ChooseOtherViewer(FromWx(dialog.GetPath()));
  });
  // Confirm runs before EndModal so the settings are updated by the time the caller sees wxID_OK.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Confirm();
    EndModal(wxID_OK);
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowExplorerHelp("explorer dialog_boxes.html#ViewFileDialog"); },
       kHelpButton);
}

void CPromptForViewFileDlg::UpdateEnabled() {
  const bool other = viewMode_ == 256;
  viewers_->Enable(other);
  // The browse button is found by its id because no member holds it.
  FindWindow(kBrowse)->Enable(other);
  program_->Enable(!other);
}

void CPromptForViewFileDlg::ChooseAssociated() {
  // With no associated program, the mode stays on the other viewer.
  if (associated_.empty()) return;
  viewMode_ = 257;
  associatedRadio_->SetValue(true);
  UpdateEnabled();
}

void CPromptForViewFileDlg::ChooseOtherViewer(const std::string& program) {
  viewMode_ = 256;
  otherRadio_->SetValue(true);
  // An empty program keeps the combo's current text and only switches the mode.
  if (!program.empty()) viewers_->SetValue(ToWx(program));
  UpdateEnabled();
}

void CPromptForViewFileDlg::SetHidePrompt(bool hide) {
  hide_->SetValue(hide);
  // 0 hides the prompt and 1 keeps it, matching how the constructor reads the flag.
  promptFlag_ = hide ? 0 : 1;
}

void CPromptForViewFileDlg::Confirm() {
  const std::string viewer = FromWx(viewers_->GetValue());
  // The viewer goes into the history only in other-viewer mode and only when it is not empty.
  if (viewMode_ == 256 && !viewer.empty()) viewers_->AddToHistory(viewer, false);
  // Without a settings record, only the history above has changed.
  if (settings_ == nullptr) return;
  settings_->openViewFileMode = viewMode_;
  settings_->lastFileViewAssociatedProgram = viewer;
  settings_->SetPromptOnViewCommand(promptFlag_);
}
