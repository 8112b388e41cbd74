/*
 * Builds the General page from a GeneralSettingsModel, read from the working settings record and
 * the explorer's file-type claim. Check-box handlers keep the model in step with the boxes. The
 * page touches the working record directly only for the no-start-up-dialog choice. It reloads that
 * choice each time the page becomes active and writes it back when the page is left. On OK it
 * applies the shortcuts, stores the model, then applies the file types and the warning reset,
 * collecting every failure text in failures_ in that order.
 */
#include "GeneralSettingsPage.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DialogLayout.h"
#include "FileAssociations.h"
#include "PathTexts.h"

CGeneralSettingsPage::CGeneralSettingsPage(CProgramSettings& working) : CSettingsPage(272, working) {}

bool CGeneralSettingsPage::OnInitDialog() {
  // The model is read once, when the page is built. After that, the boxes change only model_ until
  // OnOK.
  model_ = GeneralSettingsModel::Read(working_, OwnFileTypeClaim());
  auto* heading = new wxStaticText(this, 1178, "Specify the shortcuts to be created or modified...");
  MakeBold(heading);

  wxStaticBoxSizer* shortcuts = BoldGroup(this, "Brontal Explorer Shortcuts and Association");
  wxWindow* box = shortcuts->GetStaticBox();
  // Each launcher box starts from the model's wanted flag. It is greyed out when the model has no
  // shortcut path for that place. The handler captures the check pointer and the place by value
  // because it outlives this function.
  auto placeBox = [&](int id, const char* text, GeneralSettingsModel::Place place) {
    auto* check = new wxCheckBox(box, id, text);
    check->SetValue(model_.wanted[place]);
    check->Enable(!model_.shortcut[place].empty());
    check->Bind(wxEVT_CHECKBOX, [this, check, place](wxCommandEvent&) { model_.wanted[place] = check->GetValue(); });
    shortcuts->Add(check, 0, wxALL, FromDIP(3));
  };
  placeBox(kDesktopCheck, "Include a shortcut of Brontal Explorer v2.5 on &Desktop", GeneralSettingsModel::kDesktop);
  placeBox(kStartMenuCheck, "Include a shortcut of Brontal Explorer v2.5 on &StartMenu", GeneralSettingsModel::kStartMenu);
  // Linux desktops have no Quick Launch bar.
  auto* quickLaunch = new wxCheckBox(box, kQuickLaunchCheck, "Include a shortcut of Brontal Explorer v2.5 on &QuickLaunch Toolbar");
  // The box is kept as a hidden child of the group. It is never added to the sizer and never read.
  quickLaunch->Hide();
  // Ticked when the explorer has all its types; then there is nothing to take.
  auto* associate = new wxCheckBox(box, kAssociateCheck, "&Associate ZIP Files with Brontal Explorer v2.5");
  associate->SetValue(model_.associate);
  associate->Enable(model_.fileTypesMissing);
  associate->Bind(wxEVT_CHECKBOX, [this, associate](wxCommandEvent&) { model_.associate = associate->GetValue(); });
  shortcuts->Add(associate, 0, wxALL, FromDIP(3));

  wxStaticBoxSizer* prompts = BoldGroup(this, "Brontal Explorer User Prompts");
  box = prompts->GetStaticBox();
  // Prompt boxes write straight into a model member through a pointer. The pointers stay valid
  // because model_ lives as long as the page.
  auto promptBox = [&](int id, const char* text, bool* member) {
    auto* check = new wxCheckBox(box, id, text);
    check->SetValue(*member);
    check->Bind(wxEVT_CHECKBOX, [check, member](wxCommandEvent&) { *member = check->GetValue(); });
    prompts->Add(check, 0, wxALL, FromDIP(3));
    return check;
  };
  promptBox(kPromptOnViewCheck, "Prompt on &View File Command", &model_.promptOnView);
  promptBox(kPromptOnUnzipCheck, "Prompt on &UnZip File Command", &model_.promptOnUnzip);
  // The pointer is kept so that OnSetActive can refresh this box from the working record.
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
  // Missing types draw the eye to the box that takes them back.
  PlainFontInside(shortcuts);
  if (model_.fileTypesMissing) MakeBold(associate);
  PlainFontInside(prompts);
  SetSizer(top);
  return true;
}

void CGeneralSettingsPage::OnSetActive() {
  // Any nonzero stored value means the dialog is off. SetValue sends no wxEVT_CHECKBOX, so the
  // model is updated by hand on the line before.
  model_.noStartUpDialog = working_.GetStartUpCheckShowDlg() != 0;
  noStartUpDialog_->SetValue(model_.noStartUpDialog);
}

// The choice is written as 1 or 0 when the page is left, so later readers of the working record
// see it even before OK.
void CGeneralSettingsPage::OnKillActive() { working_.SetStartUpCheckShowDlg(model_.noStartUpDialog ? 1 : 0); }

void CGeneralSettingsPage::OnOK(CProgramSettings& record) {
  // Assignment here replaces failures left over from an earlier OK. The later steps only append,
  // so the list holds this run's failures in step order.
  failures_ = model_.ApplyShortcuts(path_text::GetModulePath());
  model_.Store(record);
  for (std::string& failure : model_.ApplyFileTypes()) failures_.push_back(std::move(failure));
  for (std::string& failure : model_.ApplyWarningReset(record)) failures_.push_back(std::move(failure));
}
