/*
 * Shows a CompressionOptionsModel as controls on a settings page and writes it back. OnInitDialog
 * reads the model from the working settings, builds two bold groups, loads the controls from the
 * model and binds each control to update its model field at once. The password is the exception:
 * it is read from the visible field only when the hide box toggles, when the page is left, or on
 * OK. OnOK stores the whole model for the settings sheet and uses StoreOptions for a one-time add.
 */
#include "CompressionOptionsPage.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogLayout.h"
#include "WxText.h"

namespace {

// Appends rows until the first row whose text is null, in table order, so a model row index is
// also the choice's selection index.
wxChoice* TableChoice(wxWindow* parent, int id, const SettingsChoice* table) {
  auto* choice = new wxChoice(parent, id);
  for (int row = 0; table[row].text != nullptr; ++row) choice->Append(ToWx(table[row].text));
  return choice;
}

}  // namespace

CCompressionOptionsPage::CCompressionOptionsPage(CProgramSettings& working, Purpose purpose)
    : CSettingsPage(284, working), purpose_(purpose) {}

wxTextCtrl* CCompressionOptionsPage::passwordEdit() const {
  // Follows model_.hidePassword, not the check box, so which field it returns changes only when
  // the model flag changes.
  return model_.hidePassword ? maskedPassword_ : plainPassword_;
}

bool CCompressionOptionsPage::OnInitDialog() {
  model_ = CompressionOptionsModel::Read(working_);
  // One add never encrypts with a password the user did not type for it.
  if (purpose_ == Purpose::kOneAdd) model_.password.clear();

  auto* heading = new wxStaticText(this, 1190, "Specify Compression Level, Files Add Mode, Password...");
  MakeBold(heading);

  wxStaticBoxSizer* compression = BoldGroup(this, "Compression");
  wxWindow* box = compression->GetStaticBox();
  pathMode_ = TableChoice(box, kPathModeCombo, kPathModeChoices);
  addAction_ = TableChoice(box, kAddActionCombo, kAddActionChoices);
  level_ = TableChoice(box, kLevelCombo, kCompressionLevelChoices);
  auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(box, wxID_ANY, "ZIP &Action"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(pathMode_, 1, wxEXPAND);
  grid->Add(new wxStaticText(box, wxID_ANY, "&Add Files Mode"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(addAction_, 1, wxEXPAND);
  grid->Add(new wxStaticText(box, wxID_ANY, "&Compression"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(level_, 1, wxEXPAND);
  compression->Add(grid, 0, wxEXPAND | wxALL, FromDIP(4));
  boost_ = new wxCheckBox(box, kBoostCheck, "&Boost Compression Capability");
  recursive_ = new wxCheckBox(box, kRecursiveCheck, "&Recursive (Include Sub-Folders)");
  auto* boxes = new wxBoxSizer(wxHORIZONTAL);
  boxes->Add(boost_, 0, wxRIGHT, FromDIP(16));
  boxes->Add(recursive_);
  compression->Add(boxes, 0, wxALL, FromDIP(4));

  wxStaticBoxSizer* encryptionGroup = BoldGroup(this, "Encryption");
  box = encryptionGroup->GetStaticBox();
  encryption_ = TableChoice(box, kEncryptionCombo, kEncryptionChoices);
  // Both fields share kPasswordEdit; ShowPasswordState shows exactly one of them, and both are
  // filled with the same text below.
  plainPassword_ = new wxTextCtrl(box, kPasswordEdit);
  maskedPassword_ = new wxTextCtrl(box, kPasswordEdit, {}, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
  hidePassword_ = new wxCheckBox(box, kHidePasswordCheck, "Hide Password (display using 'X')");
  auto* encGrid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
  encGrid->AddGrowableCol(1);
  encGrid->Add(new wxStaticText(box, wxID_ANY, "&Encryption Type"), 0, wxALIGN_CENTER_VERTICAL);
  encGrid->Add(encryption_, 1, wxEXPAND);
  encGrid->Add(new wxStaticText(box, wxID_ANY, "&Password"), 0, wxALIGN_CENTER_VERTICAL);
  auto* fields = new wxBoxSizer(wxHORIZONTAL);
  fields->Add(plainPassword_, 1);
  fields->Add(maskedPassword_, 1);
  encGrid->Add(fields, 1, wxEXPAND);
  encryptionGroup->Add(encGrid, 0, wxEXPAND | wxALL, FromDIP(4));
  encryptionGroup->Add(hidePassword_, 0, wxALL, FromDIP(4));

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(heading, 0, wxALL, FromDIP(8));
  top->Add(compression, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  top->Add(encryptionGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  // Runs after every control is made inside the group boxes, so that all of them get the page's
  // plain font back.
  PlainFontInside(compression);
  PlainFontInside(encryptionGroup);
  SetSizer(top);

  // Model rows select the choices directly; this holds only while each table and its model rows
  // keep the same order.
  pathMode_->SetSelection(model_.pathModeRow);
  addAction_->SetSelection(model_.addActionRow);
  level_->SetSelection(model_.levelRow);
  encryption_->SetSelection(model_.encryption);
  boost_->SetValue(model_.boost);
  recursive_->SetValue(model_.recursive);
  hidePassword_->SetValue(model_.hidePassword);
  // ChangeValue fills the fields without raising text events.
  plainPassword_->ChangeValue(ToWx(model_.password));
  maskedPassword_->ChangeValue(ToWx(model_.password));
  // Shows the field and sets the enabled state that match the model just loaded.
  ShowPasswordState();

  pathMode_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { model_.pathModeRow = pathMode_->GetSelection(); });
  addAction_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { model_.addActionRow = addAction_->GetSelection(); });
  level_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { model_.levelRow = level_->GetSelection(); });
  // Encryption is the only choice that also refreshes the password controls, since the model's
  // PasswordEnabled is what enables them.
  encryption_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    model_.encryption = encryption_->GetSelection();
    ShowPasswordState();
  });
  boost_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { model_.boost = boost_->GetValue(); });
  recursive_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { model_.recursive = recursive_->GetValue(); });
  // The order matters. The typed text is read from the field still shown, then the flag flips,
  // then the text is copied into the field now shown. Flipping first would read the other field,
  // which holds only what was copied into it at the last toggle.
  hidePassword_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    ReadPassword();
    model_.hidePassword = hidePassword_->GetValue();
    passwordEdit()->ChangeValue(ToWx(model_.password));
    ShowPasswordState();
  });
  return true;
}

void CCompressionOptionsPage::ShowPasswordState() {
  // When this is false, both fields and the hide box are disabled but keep their text.
  const bool enabled = model_.PasswordEnabled();
  plainPassword_->Show(!model_.hidePassword);
  maskedPassword_->Show(model_.hidePassword);
  plainPassword_->Enable(enabled);
  maskedPassword_->Enable(enabled);
  hidePassword_->Enable(enabled);
  // Needed because showing one field and hiding the other changes which one takes the row's space.
  Layout();
}

void CCompressionOptionsPage::ReadPassword() { model_.password = FromWx(passwordEdit()->GetValue()); }

// Leaving the page pulls the typed password into the model, so that Problem and model() see it.
void CCompressionOptionsPage::OnKillActive() { ReadPassword(); }

std::string CCompressionOptionsPage::Problem() const {
  // Only a one-time add demands a password: with a password enabled and none typed, this text is
  // returned; an empty string means no problem.
  if (purpose_ == Purpose::kOneAdd && model_.PasswordEnabled() && model_.password.empty())
    return "Type the password to encrypt the files with, or choose \"No Encryption\".";
  return {};
}

void CCompressionOptionsPage::OnOK(CProgramSettings& record) {
  // Typing in the field updates no model field, so it is read once more here.
  ReadPassword();
  if (purpose_ == Purpose::kOneAdd) model_.StoreOptions(record);
  else model_.Store(record);
}
