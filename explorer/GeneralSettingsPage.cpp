#include "GeneralSettingsPage.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "AppUtilities.h"
#include "DialogLayout.h"
#include "MessageBox.h"

CGeneralSettingsPage::CGeneralSettingsPage(CProgramSettings& working) : CSettingsPage(272, working) {}

bool CGeneralSettingsPage::OnInitDialog() {
  model_ = GeneralSettingsModel::Read(working_);
  auto* heading = new wxStaticText(this, 1178, "Specify the shortcuts to be created or modified...");
  MakeBold(heading);

  wxStaticBoxSizer* shortcuts = BoldGroup(this, "Brontal Explorer Shortcuts and Association");
  wxWindow* box = shortcuts->GetStaticBox();
  auto placeBox = [&](int id, const char* text, GeneralSettingsModel::Place place) {
    auto* check = new wxCheckBox(box, id, text);
    check->SetValue(model_.wanted[place]);
    check->Enable(!model_.shortcut[place].empty());
    check->Bind(wxEVT_CHECKBOX, [this, check, place](wxCommandEvent&) { model_.wanted[place] = check->GetValue(); });
    shortcuts->Add(check, 0, wxALL, FromDIP(3));
  };
  placeBox(kDesktopCheck, "Include a shortcut of Brontal Explorer v2.5 on &Desktop", GeneralSettingsModel::kDesktop);
  placeBox(kStartMenuCheck, "Include a shortcut of Brontal Explorer v2.5 on &StartMenu", GeneralSettingsModel::kStartMenu);
  // Linux desktops have no Quick Launch bar; the file types are taken with the
  // explorer's file-association commands.
  auto* quickLaunch = new wxCheckBox(box, kQuickLaunchCheck, "Include a shortcut of Brontal Explorer v2.5 on &QuickLaunch Toolbar");
  quickLaunch->Hide();
  auto* associate = new wxCheckBox(box, kAssociateCheck, "&Associate ZIP Files with Brontal Explorer v2.5");
  associate->Hide();

  wxStaticBoxSizer* prompts = BoldGroup(this, "Brontal Explorer User Prompts");
  box = prompts->GetStaticBox();
  auto promptBox = [&](int id, const char* text, bool* member) {
    auto* check = new wxCheckBox(box, id, text);
    check->SetValue(*member);
    check->Bind(wxEVT_CHECKBOX, [check, member](wxCommandEvent&) { *member = check->GetValue(); });
    prompts->Add(check, 0, wxALL, FromDIP(3));
    return check;
  };
  promptBox(kPromptOnViewCheck, "Prompt on &View File Command", &model_.promptOnView);
  promptBox(kPromptOnUnzipCheck, "Prompt on &UnZip File Command", &model_.promptOnUnzip);
  noStartUpDialog_ = promptBox(kNoStartUpDialogCheck, "&No StartUp Selection Dialog when Program Starts",
                               &model_.noStartUpDialog);
  resetWarnings_ = promptBox(kResetWarningsCheck, "Reset-Display All Warning (Caution) Message Boxes",
                             &model_.resetWarnings);
  auto* tip = new wxStaticText(
      this, 1245, "Tip: Also see the Start-Up Options pane for more control over commands and actions at Start-Up");
  MakeBold(tip);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(heading, 0, wxALL, FromDIP(8));
  top->Add(shortcuts, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  top->Add(prompts, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  top->Add(tip, 0, wxALL, FromDIP(8));
  PlainFontInside(shortcuts);
  PlainFontInside(prompts);
  SetSizer(top);
  return true;
}

void CGeneralSettingsPage::OnSetActive() {
  model_.noStartUpDialog = working_.GetStartUpCheckShowDlg() != 0;
  noStartUpDialog_->SetValue(model_.noStartUpDialog);
}

void CGeneralSettingsPage::OnKillActive() { working_.SetStartUpCheckShowDlg(model_.noStartUpDialog ? 1 : 0); }

void CGeneralSettingsPage::OnOK(CProgramSettings& record) {
  std::vector<std::string> failures = model_.ApplyShortcuts(CAppUtilities().GetModulePath());
  model_.Store(record);
  for (std::string& failure : model_.ApplyWarningReset(record)) failures.push_back(std::move(failure));
  if (failures.empty()) return;
  std::string text = "Some of the General options could not be applied:";
  for (const std::string& failure : failures) text += "\n- " + failure;
  // The sheet is closed by now: the message belongs to its owner.
  ShowMessageBox(wxGetTopLevelParent(this)->GetParent(), text, {}, MB_OK | MB_ICONWARNING);
}
