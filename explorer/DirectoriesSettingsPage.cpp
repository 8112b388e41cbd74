/*
 * Builds one bold group per default-folder slot, each holding a last-used radio, a fixed-folder
 * radio, a history combo and a browse button, all with ids taken from kSlotIds. The model is read
 * at init and written back only in OnOK, from the radios and the combo texts. The combo and the
 * browse button are enabled only while the fixed radio is chosen. Combo histories are loaded at
 * init and saved in the destructor.
 */
#include "DirectoriesSettingsPage.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DialogLayout.h"
#include "MyHistoryComboBox.h"
#include "WindowOperations.h"
#include "WxText.h"

namespace {

// Both tables are indexed by slot and must keep the same order and count as kSlotIds.
constexpr const char* kGroupTitles[] = {"Start - Up Folder", "Default UnZip Folder", "Default Add Folder"};
constexpr const char* kLastUsedTexts[] = {"Last &Open ZIP Folder", "Last &UnZIP Folder", "Last &Add Folder"};

}  // namespace

CDirectorieSettingsPage::CDirectorieSettingsPage(CProgramSettings& working) : CSettingsPage(378, working) {}

CDirectorieSettingsPage::~CDirectorieSettingsPage() {
  // A null entry means OnInitDialog never made that slot's combo, so there is nothing to save.
  for (CMyHistoryComboBox* combo : combos_)
    if (combo != nullptr) combo->SaveHistory();
}

bool CDirectorieSettingsPage::OnInitDialog() {
  model_ = DirectoriesSettingsModel::Read(working_);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxStaticText(
      this, 1174, "Specify the Folder to be first opened at Start-Up, when Adding files, when UnZipping...");
  MakeBold(heading);
  top->Add(heading, 0, wxALL, FromDIP(8));
  for (int slot = 0; slot < CProgramSettings::kDefaultFolderSlots; ++slot) {
    const SlotIds& ids = kSlotIds[slot];
    wxStaticBoxSizer* group = BoldGroup(this, kGroupTitles[slot]);
    wxWindow* box = group->GetStaticBox();
    // wxRB_GROUP starts a new radio group in each slot, so each slot's two radios exclude only
    // each other.
    lastUsed_[slot] = new wxRadioButton(box, ids.lastUsedRadio, kLastUsedTexts[slot], wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
    fixed_[slot] = new wxRadioButton(box, ids.fixedRadio, "&Folder");
    combos_[slot] = new CMyHistoryComboBox(box, ids.combo);
    combos_[slot]->SetHistoryName(DirectoriesSettingsModel::kHistoryNames[slot]);
    combos_[slot]->LoadHistory();
    browse_[slot] = new wxButton(box, ids.browseButton, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(fixed_[slot], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    row->Add(combos_[slot], 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    row->Add(browse_[slot], 0, wxALIGN_CENTER_VERTICAL);
    group->Add(lastUsed_[slot], 0, wxALL, FromDIP(4));
    group->Add(row, 0, wxEXPAND | wxALL, FromDIP(4));
    PlainFontInside(group);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));

    (model_.slots[slot].useLastUsed ? lastUsed_[slot] : fixed_[slot])->SetValue(true);
    combos_[slot]->SetValue(ToWx(model_.slots[slot].text));
    // Matches the enabled state to the radio chosen from the model.
    ShowSlotEnabled(slot);
    // Only the radio being selected sends an event, so both radios get the same handler.
    lastUsed_[slot]->Bind(wxEVT_RADIOBUTTON, [this, slot](wxCommandEvent&) { ShowSlotEnabled(slot); });
    fixed_[slot]->Bind(wxEVT_RADIOBUTTON, [this, slot](wxCommandEvent&) { ShowSlotEnabled(slot); });
    browse_[slot]->Bind(wxEVT_BUTTON, [this, slot](wxCommandEvent&) { Browse(slot); });
  }
  SetSizer(top);
  return true;
}

void CDirectorieSettingsPage::ShowSlotEnabled(int slot) {
  const bool fixed = fixed_[slot]->GetValue();
  combos_[slot]->Enable(fixed);
  browse_[slot]->Enable(fixed);
}

void CDirectorieSettingsPage::Browse(int slot) {
  // The folder picker has a title only: it carries the slot's prompt.
  const std::string picked =
      BrowseForFolder(this, kSlotIds[slot].promptId, FromWx(combos_[slot]->GetValue()));
  // An empty result leaves the combo unchanged.
  if (picked.empty()) return;
  // Selecting row 0 right after adding makes the combo's text its first history row.
  combos_[slot]->AddToHistory(picked, false);
  combos_[slot]->SetSelection(0);
}

void CDirectorieSettingsPage::OnOK(CProgramSettings& record) {
  for (int slot = 0; slot < CProgramSettings::kDefaultFolderSlots; ++slot) {
    // The controls are read only here. A cancelled sheet leaves the model and the record as they
    // were, while the destructor still saves the histories.
    model_.slots[slot].useLastUsed = lastUsed_[slot]->GetValue();
    model_.slots[slot].text = FromWx(combos_[slot]->GetValue());
  }
  model_.Store(record);
}
