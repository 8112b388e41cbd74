/*
 * Builds the encryption dialog for an add, or for a password alone when passwordOnly is set, and
 * runs its controls through public handlers. Each handler updates the EncryptionChoice in choice_
 * and then the controls. The OK button is enabled from choice_.OkEnabled() after each text or mask
 * change. Each password entry exists twice, plain and masked, and only the pair for the current
 * mask state is shown. ReadTexts reads that shown pair, so SetMasked must copy the texts across
 * before the mask state changes. OfferKindsOf can then narrow the methods to those an archive type
 * encrypts with.
 */
#include "ZIPandAESForAddEncryptionDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ArchiveCapabilities.h"
#include "DialogLayout.h"
#include "OperationOptions.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "WxText.h"

CZIPandAESForAddEncryptionDlg::CZIPandAESForAddEncryptionDlg(wxWindow* parent,
                                                             CProgramSettings* settings,
                                                             bool passwordOnly)
    : wxDialog(parent, wxID_ANY, "ZIP Encryption"),
      choice_(settings ? settings->GetEncryptionUsed() : 0,
              settings ? settings->GetMaskPassword() != 0 : true, passwordOnly) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxBoxSizer(wxHORIZONTAL);
  heading->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)),
               0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
  auto* title = new wxStaticText(this, 1262, "ZIP Encryption\nZIP Standard / AES Strong Encryption Settings");
  MakeBold(title);
  heading->Add(title, 1, wxALIGN_CENTER_VERTICAL);
  top->Add(heading, 0, wxEXPAND | wxALL, 10);

  auto* passwordBox = new wxStaticBoxSizer(wxVERTICAL, this, "Password");
  MakeBold(passwordBox->GetStaticBox());
  // Two columns, label then entry, 6 pixels between rows and 8 between columns; column 1 grows so
  // the entries take the spare width.
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  wxWindow* box = passwordBox->GetStaticBox();
  grid->Add(new wxStaticText(box, wxID_ANY, "Password Text:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* passwordCell = new wxBoxSizer(wxVERTICAL);
  grid->Add(passwordCell, 1, wxEXPAND);
  grid->Add(new wxStaticText(box, wxID_ANY, "Verify Password:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* verifyCell = new wxBoxSizer(wxVERTICAL);
  grid->Add(verifyCell, 1, wxEXPAND);
  // GTK cannot switch a text box between plain and masked: each field has both.
  toolTip_.Create(this);
  // Index 0 is the plain entry and 1 the masked one, the same masked ? 1 : 0 used throughout. Both
  // copies go into one cell, so hiding one leaves the other in the same place.
  for (int masked = 0; masked < 2; ++masked) {
    const long style = masked ? wxTE_PASSWORD : 0;
    password_[masked] = new wxTextCtrl(box, kPasswordEdit, "", wxDefaultPosition,
                                       wxSize(240, -1), style);
    verify_[masked] = new wxTextCtrl(box, kVerifyEdit, "", wxDefaultPosition,
                                     wxSize(240, -1), style);
    passwordCell->Add(password_[masked], 0, wxEXPAND);
    verifyCell->Add(verify_[masked], 0, wxEXPAND);
    toolTip_.AddTool(password_[masked], 658, 1);
    toolTip_.AddTool(verify_[masked], 659, 1);
    // Typing in either copy re-reads the shown pair and re-evaluates OK.
    password_[masked]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateOk(); });
    verify_[masked]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateOk(); });
  }
  passwordBox->Add(grid, 0, wxEXPAND | wxALL, 6);
  mask_ = new wxCheckBox(box, kMaskCheck, "&Mask Password");
  passwordBox->Add(mask_, 0, wxLEFT | wxBOTTOM, 6);
  passwordBox->Add(new wxStaticText(box, wxID_ANY, "Leave Password Empty To Continue without Encryption!"),
                   0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 6);
  top->Add(passwordBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

  auto* methodBox = new wxStaticBoxSizer(wxVERTICAL, this, "Encryption Settings");
  MakeBold(methodBox->GetStaticBox());
  wxWindow* mbox = methodBox->GetStaticBox();
  zip_ = new wxRadioButton(mbox, kZipRadio, "Use ZIP Default Encryption - 100% ZIP Compatible",
                           wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  aes_ = new wxRadioButton(mbox, kAesRadio, "Use Strong AES Encryption");
  methodBox->Add(zip_, 0, wxALL, 4);
  methodBox->Add(aes_, 0, wxALL, 4);
  auto* bitsRow = new wxBoxSizer(wxHORIZONTAL);
  bitsRow->Add(new wxStaticText(mbox, wxID_ANY, "AES Bit Rates"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  bits_ = new wxChoice(mbox, kAesChoice);
  // Entries are appended in kind order from ENC_AES128 to ENC_AES256, so a list position plus
  // ENC_AES128 gives the kind; ChooseAes and IsKindOffered rely on this order.
  for (int kind = ENC_AES128; kind <= ENC_AES256; ++kind) bits_->Append(EncryptionKindText(kind));
  toolTip_.AddTool(bits_, 660, 1);
  bitsRow->Add(bits_, 1);
  methodBox->Add(bitsRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 20);
  top->Add(methodBox, 0, wxEXPAND | wxALL, 10);

  auto* skip = new wxStaticText(this, 1413, "Press Cancel if you would like to SKIP This Operation!");
  MakeBold(skip);
  top->Add(skip, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kHelpButton, "&Help"));
  buttons->AddStretchSpacer();
  ok_ = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok_, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(top);
  ok_->SetDefault();

  mask_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { SetMasked(e.IsChecked()); });
  zip_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseZip(); });
  aes_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseAes(bits_->GetSelection()); });
  bits_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ChooseAes(bits_->GetSelection()); });
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowExplorerHelp("explorer encryption_dlg.html"); }, kHelpButton);
  // OK re-reads the shown entries and closes only when OkEnabled accepts them, so pressing the
  // default button with refused texts leaves the dialog open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    ReadTexts();
    if (IsOkEnabled()) EndModal(wxID_OK);
  }, wxID_OK);

  // With ZIP chosen, the bit choice still shows its first entry, but it stays disabled until AES
  // is picked.
  if (choice_.aes()) {
    aes_->SetValue(true);
    bits_->SetSelection(choice_.aesPosition());
  } else {
    zip_->SetValue(true);
    bits_->SetSelection(0);
  }
  bits_->Enable(choice_.aes());
  // In password-only mode the method cannot change; OfferKindsOf also returns early then, so these
  // controls stay disabled.
  if (passwordOnly) {
    for (wxWindow* w : {static_cast<wxWindow*>(zip_), static_cast<wxWindow*>(aes_), static_cast<wxWindow*>(bits_)})
      w->Disable();
  }
  // Shows the right pair, hides the other and runs UpdateOk, so OK starts disabled or enabled to
  // match the empty texts.
  SetMasked(choice_.masked());
  top->SetSizeHints(this);
  // Focus goes to whichever password copy is visible.
  password_[choice_.masked() ? 1 : 0]->SetFocus();
}

void CZIPandAESForAddEncryptionDlg::OfferKindsOf(int archiveType) {
  if (choice_.passwordOnly()) return;
  const ArchiveCapabilities& caps = ArchiveCapabilitiesOf(archiveType);
  zip_->Enable(caps.CanEncryptWith(ENC_ZIP));
  bool anyAes = false;
  // AES is offered when any one of its bit sizes can be written; single bit entries are never
  // disabled here.
  for (int kind = ENC_AES128; kind <= ENC_AES256; ++kind) anyAes = anyAes || caps.CanEncryptWith(kind);
  aes_->Enable(anyAes);
  // A type that encrypts only with traditional ZIP moves an AES choice to ZIP. When neither method
  // is supported, the choice stays as it was.
  if (choice_.aes() && !anyAes && caps.CanEncryptWith(ENC_ZIP)) ChooseZip();
}

bool CZIPandAESForAddEncryptionDlg::IsKindOffered(int kind) const {
  if (kind == ENC_ZIP) return zip_->IsEnabled();
  // For AES kinds, the list position is kind - ENC_AES128, and the entry there must carry that
  // kind's text. A kind outside the listed range, or one whose position holds another text, counts
  // as not offered.
  const int position = kind - ENC_AES128;
  return aes_->IsEnabled() && position >= 0 && position < static_cast<int>(bits_->GetCount()) &&
         bits_->GetString(position) == EncryptionKindText(kind);
}

void CZIPandAESForAddEncryptionDlg::ReadTexts() {
  // Only the shown pair holds the current texts; the hidden pair may be stale.
  const int shown = choice_.masked() ? 1 : 0;
  choice_.SetPassword(FromWx(password_[shown]->GetValue()));
  choice_.SetVerify(FromWx(verify_[shown]->GetValue()));
}

void CZIPandAESForAddEncryptionDlg::UpdateOk() {
  ReadTexts();
  ok_->Enable(choice_.OkEnabled());
}

void CZIPandAESForAddEncryptionDlg::SetMasked(bool masked) {
  ReadTexts();
  const std::string password = choice_.password();
  // Both texts are taken from the pair shown before choice_.SetMasked switches pairs. In
  // password-only mode, verify simply copies the password, since no second entry is asked for.
  const std::string verify = choice_.passwordOnly() ? password : FromWx(verify_[choice_.masked() ? 1 : 0]->GetValue());
  choice_.SetMasked(masked);
  mask_->SetValue(masked);
  const int shown = masked ? 1 : 0;
  // ChangeValue sends no text event, so copying does not re-enter UpdateOk; the call at the end
  // covers it.
  password_[shown]->ChangeValue(ToWx(password));
  verify_[shown]->ChangeValue(ToWx(verify));
  for (int i = 0; i < 2; ++i) {
    password_[i]->Show(i == shown);
    verify_[i]->Show(i == shown);
  }
  // The second entry is only needed while the password cannot be read.
  verify_[shown]->Enable(masked && !choice_.passwordOnly());
  // Showing and hiding entries changes the needed size. The guard skips the refit only if this
  // runs before a sizer is set.
  if (GetSizer() != nullptr) GetSizer()->SetSizeHints(this);
  UpdateOk();
}

void CZIPandAESForAddEncryptionDlg::SetPasswordText(const std::string& password, const std::string& verify) {
  const int shown = choice_.masked() ? 1 : 0;
  // Writes into the shown pair, as typing would; UpdateOk is called directly because ChangeValue
  // raises no text event.
  password_[shown]->ChangeValue(ToWx(password));
  verify_[shown]->ChangeValue(ToWx(verify));
  UpdateOk();
}

void CZIPandAESForAddEncryptionDlg::ChooseZip() {
  zip_->SetValue(true);
  bits_->Disable();
  // The radio, the bit choice and choice_ are updated together; OK is not re-evaluated here.
  choice_.ChooseZip();
}

void CZIPandAESForAddEncryptionDlg::ChooseAes(int position) {
  aes_->SetValue(true);
  bits_->Enable();
  // A negative position, such as an empty selection, keeps the current entry; choice_ then takes
  // whatever bits_ shows.
  if (position >= 0) bits_->SetSelection(position);
  choice_.ChooseAes(bits_->GetSelection());
}

bool CZIPandAESForAddEncryptionDlg::IsOkEnabled() const { return choice_.OkEnabled(); }
