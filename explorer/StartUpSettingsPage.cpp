/*
 * Edits the start-up options through a StartUpSettingsModel read from the working copy. Control
 * handlers update the model, and OnOK stores the whole model into the final record. The "no
 * start-up dialog" flag is also kept in step with the working copy: OnSetActive reloads it and
 * OnKillActive writes it back, so other readers of that value see current edits when pages switch.
 * Some checkboxes stay hidden so their stored values are carried through unchanged. The tray
 * checkbox depends on whether the desktop has a tray and on load-at-start-up.
 */
#include "StartUpSettingsPage.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/taskbar.h>

#include "DialogLayout.h"

namespace {

struct ModeRadio {
  int id;
  int mode;
  const char* text;
};
// This table both creates the radios and maps each click to a mode. The no-action row comes first
// because its id is the one given wxRB_GROUP.
constexpr ModeRadio kModeRadios[] = {
    {CStartUpSettingsPage::kNoActionRadio, StartUpSettingsModel::kNoAction, "&Take No Action"},
    {CStartUpSettingsPage::kNewArchiveRadio, StartUpSettingsModel::kNewArchive, "&Create New ZIP"},
    {CStartUpSettingsPage::kOpenArchiveRadio, StartUpSettingsModel::kOpenArchive, "&Open Existing ZIP Dialog"},
    {CStartUpSettingsPage::kFavoritesRadio, StartUpSettingsModel::kFavorites,
     "Open &Existing ZIP Using Favorites Dialog"},
};

}  // namespace

CStartUpSettingsPage::CStartUpSettingsPage(CProgramSettings& working) : CSettingsPage(384, working) {}

bool CStartUpSettingsPage::OnInitDialog() {
  model_ = StartUpSettingsModel::Read(working_);
  // Queried once; ShowTrayState uses this cached answer.
  trayAvailable_ = wxTaskBarIcon::IsAvailable();

  auto* heading = new wxStaticText(this, 1180, "Specify the way Brontal Explorer 2.5 will start next time.");
  MakeBold(heading);
  wxStaticBoxSizer* action = BoldGroup(this, "Start-Up Action");
  wxWindow* box = action->GetStaticBox();
  for (const ModeRadio& row : kModeRadios) {
    auto* radio = new wxRadioButton(box, row.id, row.text, wxDefaultPosition, wxDefaultSize,
                                    row.id == kNoActionRadio ? wxRB_GROUP : 0);
    // If model_.mode matches no row, no radio starts ticked.
    radio->SetValue(model_.mode == row.mode);
    // Each radio captures its own mode by value, and the model changes only when the user picks
    // one.
    radio->Bind(wxEVT_RADIOBUTTON, [this, mode = row.mode](wxCommandEvent&) { model_.mode = mode; });
    action->Add(radio, 0, wxALL, FromDIP(3));
  }
  noStartUpDialog_ = new wxCheckBox(box, kNoStartUpDialogCheck,
                                    "&No StartUp Selection Dialog when Brontal Explorer v2.5 starts");
  action->Add(noStartUpDialog_, 0, wxALL, FromDIP(3));
  // Kept for the stored values they carry; the program has no use for them here.
  noSplash_ = new wxCheckBox(box, kNoSplashCheck, "No Splash Screen &Image when Brontal Explorer v2.5 starts");
  noSplash_->Hide();

  wxStaticBoxSizer* system = BoldGroup(this, "On System Start-Up");
  box = system->GetStaticBox();
  loadAtStartUp_ = new wxCheckBox(
      box, kLoadAtStartUpCheck,
      "&Load Brontal trayicon when the session starts (takes effect at the next log-in)");
  minimizeToTray_ = new wxCheckBox(box, kMinimizeToTrayCheck, "&Minimize to trayicons area when Close application.");
  animate_ = new wxCheckBox(box, kAnimateCheck, "&Animate Brontal Explorer 2.5 Icons in TrayIcons area");
  animate_->Disable();
  animate_->Hide();
  newWindow_ = new wxCheckBox(box, kNewWindowCheck, "Load e&very ZIP File in separate window");
  newWindow_->Hide();
  system->Add(loadAtStartUp_, 0, wxALL, FromDIP(3));
  system->Add(minimizeToTray_, 0, wxALL, FromDIP(3));
  if (!trayAvailable_) {
    auto* note = new wxStaticText(box, kNoTrayNote, "This desktop shows no tray icons: closing always ends the program.");
    system->Add(note, 0, wxALL, FromDIP(3));
  }

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(heading, 0, wxALL, FromDIP(8));
  top->Add(action, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  top->Add(system, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  PlainFontInside(action);
  PlainFontInside(system);
  SetSizer(top);

  // The boxes are filled only after layout. ShowTrayState must come after loadAtStartUp_ and
  // minimizeToTray_ are set, because it overwrites minimizeToTray_.
  noStartUpDialog_->SetValue(model_.noStartUpDialog);
  noSplash_->SetValue(model_.noSplash);
  animate_->SetValue(model_.animate);
  newWindow_->SetValue(model_.newWindow);
  loadAtStartUp_->SetValue(model_.loadAtStartUp);
  minimizeToTray_->SetValue(model_.minimizeToTray);
  ShowTrayState();

  noStartUpDialog_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { model_.noStartUpDialog = noStartUpDialog_->GetValue(); });
  minimizeToTray_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { model_.minimizeToTray = minimizeToTray_->GetValue(); });
  loadAtStartUp_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    model_.loadAtStartUp = loadAtStartUp_->GetValue();
    ShowTrayState();
  });
  return true;
}

void CStartUpSettingsPage::ShowTrayState() {
  // While the session starts the program, closing minimises to the tray; the
  // box's own tick comes back when that is turned off.
  minimizeToTray_->SetValue(model_.loadAtStartUp || model_.minimizeToTray);
  // Example: with loadAtStartUp true and minimizeToTray false, the box shows ticked and greyed. A
  // programmatic SetValue fires no checkbox event, so model_.minimizeToTray stays false and the
  // box unticks again when load-at-start-up is turned off. Without a tray the box is always
  // greyed.
  minimizeToTray_->Enable(trayAvailable_ && !model_.loadAtStartUp);
}

void CStartUpSettingsPage::OnSetActive() {
  // Another page may have changed this value in the working copy since this page was built.
  model_.noStartUpDialog = working_.GetStartUpCheckShowDlg() != 0;
  noStartUpDialog_->SetValue(model_.noStartUpDialog);
}

// Also runs when OK is pressed on this page, through TrackSettingsPages, so the working copy is
// current before any Problem check.
void CStartUpSettingsPage::OnKillActive() { working_.SetStartUpCheckShowDlg(model_.noStartUpDialog ? 1 : 0); }

// Store writes the whole model, including the values of the hidden boxes.
void CStartUpSettingsPage::OnOK(CProgramSettings& record) { model_.Store(record); }
