/*
 * Builds the file manager integration page: one master checkbox and eight command checkboxes, each
 * mapped to a field of the settings record. Values turns an index into a pointer to that field, so
 * one loop reads from the working copy when building and writes into the final record on OK. The
 * master box only greys out the eight boxes; OnOK always stores all nine values.
 */
#include "ShellIntegrationPanel.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DialogLayout.h"
#include "ProgramSettings.h"

namespace {

// Each label names the command its value switches: the second zip command is
// the one through the explorer, the third the one-click zip.
constexpr const char* kCommandTexts[8] = {
    "&Cascade Context Menu Items", "&Show Icons in Context Menus", "&Add To...",
    "&Zip-In-Place Files using Brontal Explorer v2.5", "&Add To <archive>", "&Extract To...",
    "&UnZip-In-Place here", "&UnZip-In-Place To <folder>"};

// `i` must be 0 to 7. The order matches kCommandTexts and kCommandChecks, so index 3, the explorer
// zip command, maps to shellCntxUseAddMenuItem2.
int32_t* Values(CProgramSettings& s, int i) {
  int32_t* values[8] = {&s.shellCntxCascadeMenus,          &s.shellCntxShowIconswMenus,
                        &s.shellCntxUseAddMenuItem1,        &s.shellCntxUseAddMenuItem2,
                        &s.shellCntxUseAddMenuItem3,        &s.shellCntxUseExtractionMenuItem1,
                        &s.shellCntxUseExtractionMenuItem2, &s.shellCntxUseExtractionMenuItem3};
  return values[i];
}

}  // namespace

CShellIntegrationPanel::CShellIntegrationPanel(CProgramSettings& working) : CSettingsPage(394, working) {}

bool CShellIntegrationPanel::OnInitDialog() {
  wxStaticBoxSizer* group = BoldGroup(this, "File Manager Integration");
  wxWindow* box = group->GetStaticBox();
  enable_ = new wxCheckBox(box, kEnableCheck, "&Enable Brontal Explorer v2.5 Right Click Context Menu Commands");
  MakeBold(enable_);
  group->Add(enable_, 0, wxALL, FromDIP(4));
  auto* look = new wxBoxSizer(wxHORIZONTAL);
  commandsLabel_ = new wxStaticText(box, 1241, "Context Menu Commands");
  MakeBold(commandsLabel_);
  auto* grid = new wxGridSizer(3, FromDIP(4), FromDIP(12));
  for (int i = 0; i < 8; ++i) {
    commands_[i] = new wxCheckBox(box, kCommandChecks[i], kCommandTexts[i]);
    // Any nonzero stored value shows as ticked.
    commands_[i]->SetValue(*Values(working_, i) != 0);
    // The first two boxes (cascade and icons) sit side by side above the label. The other six fill
    // the three-column grid in two rows.
    if (i < 2) look->Add(commands_[i], 0, wxRIGHT, FromDIP(16));
    else grid->Add(commands_[i]);
  }
  group->Add(look, 0, wxALL, FromDIP(4));
  group->Add(commandsLabel_, 0, wxALL, FromDIP(4));
  group->Add(grid, 0, wxALL, FromDIP(4));
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 1, wxEXPAND | wxALL, FromDIP(8));
  PlainFontInside(group, {enable_, commandsLabel_});
  SetSizer(top);

  // Set only after all eight boxes and the label exist, because ShowEnabled touches each of them.
  enable_->SetValue(working_.GetShellCntxMenusUsage() != 0);
  ShowEnabled(enable_->GetValue());
  enable_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowEnabled(enable_->GetValue()); });
  return true;
}

// Off greys the commands but keeps their ticks, so switching back brings them back.
void CShellIntegrationPanel::ShowEnabled(bool on) {
  for (wxCheckBox* command : commands_) command->Enable(on);
  commandsLabel_->Enable(on);
}

void CShellIntegrationPanel::OnOK(CProgramSettings& record) {
  record.SetShellCntxMenusUsage(enable_->GetValue() ? 1 : 0);
  // All eight are written even while the master box is off, so the ticks survive turning it back
  // on later.
  for (int i = 0; i < 8; ++i) *Values(record, i) = commands_[i]->GetValue() ? 1 : 0;
}
