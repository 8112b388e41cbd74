/*
 * Builds the settings sheet's multi-volume page on top of a MultiVolumeSettingsModel read from the
 * working settings. OnInitDialog creates and lays out the controls and loads them from that model.
 * The "Create Multi-Volume" check box then switches the live controls through ShowEnabled. Problem
 * validates a copy that carries the shown values, and OnOK writes those values into model_ before
 * storing it. Only the check box and the size box are ever read back; the removable-media and
 * central-directory controls just show stored values.
 */
#include "MultiVolumeSettingsPage.h"

#include <wx/artprov.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DialogLayout.h"
#include "WxText.h"

CMultiVolumeSettingsPage::CMultiVolumeSettingsPage(CProgramSettings& working)
    : CSettingsPage(392, working) {}

bool CMultiVolumeSettingsPage::OnInitDialog() {
  // The model is read afresh from the working settings each time the page is built.
  model_ = MultiVolumeSettingsModel::Read(working_);

  wxStaticBoxSizer* group = BoldGroup(this, "Multi-Volume Specifications");
  wxWindow* box = group->GetStaticBox();
  use_ = new wxCheckBox(box, kUseCheck, "&Create Multi-Volume ZIP files");
  MakeBold(use_);
  // wxRB_GROUP starts a new radio group here and again at format_, so the media choice and the
  // format-or-wipe choice do not clear each other.
  nonRemovable_ = new wxRadioButton(box, kNonRemovableRadio,
                                    "Create Multi-volume ZIP files on &Non-Removable media", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
  auto* removable = new wxRadioButton(box, kRemovableRadio, "Create Multi-volume ZIP files on &Removable media");
  format_ = new wxRadioButton(box, kFormatRadio, "&Format Removable Media", wxDefaultPosition, wxDefaultSize,
                              wxRB_GROUP);
  lowLevel_ = new wxCheckBox(box, kLowLevelCheck, "&Low Level Media Format");
  wipe_ = new wxRadioButton(box, kWipeRadio, "&Wipe Removable Media");
  centralDir_ = new wxCheckBox(box, kCentralDirCheck, "Force Central-&Directory at the beginning of the ZIP");
  sizeLabel_ = new wxStaticText(box, kSizeLabel, "ZIP &Multi-Volume Size (editable):");
  size_ = new wxComboBox(box, kSizeCombo);
  // The listed sizes are only offers: the box is editable, so a typed size is read back as well.
  for (const char* listed : MultiVolumeSettingsModel::kListedSizes) size_->Append(listed);
  bytesLabel_ = new wxStaticText(box, kBytesLabel, "Bytes");
  note_ = new wxStaticText(box, kNote,
                           "Note:  Please use this feature with caution since it may create NON-Standard ZIP Files!");

  const wxSize iconSize = FromDIP(wxSize(32, 32));
  icons_[0] = wxArtProvider::GetBitmap(wxART_HARDDISK, wxART_OTHER, iconSize);
  icons_[1] = wxArtProvider::GetBitmap(wxART_REMOVABLE, wxART_OTHER, iconSize);
  // Grey copies for the off state are made once here, so ShowEnabled only swaps bitmaps.
  for (int i = 0; i < 2; ++i) greyIcons_[i] = icons_[i].ConvertToDisabled();
  fixedIcon_ = new wxStaticBitmap(box, kFixedIcon, icons_[0]);
  removableIcon_ = new wxStaticBitmap(box, kRemovableIcon, icons_[1]);

  const int gap = FromDIP(4);
  group->Add(use_, 0, wxALL, gap);
  auto* fixedRow = new wxBoxSizer(wxHORIZONTAL);
  fixedRow->Add(fixedIcon_, 0, wxRIGHT, FromDIP(8));
  fixedRow->Add(nonRemovable_, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(fixedRow, 0, wxALL, gap);
  auto* removableRow = new wxBoxSizer(wxHORIZONTAL);
  removableRow->Add(removableIcon_, 0, wxRIGHT, FromDIP(8));
  auto* removableChoices = new wxBoxSizer(wxVERTICAL);
  removableChoices->Add(removable);
  removableChoices->Add(format_, 0, wxLEFT | wxTOP, gap);
  removableChoices->Add(lowLevel_, 0, wxLEFT, FromDIP(24));
  removableChoices->Add(wipe_, 0, wxLEFT, gap);
  removableRow->Add(removableChoices);
  group->Add(removableRow, 0, wxALL, gap);
  group->Add(centralDir_, 0, wxALL, gap);
  auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
  sizeRow->Add(sizeLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  sizeRow->Add(size_, 1, wxRIGHT, FromDIP(6));
  sizeRow->Add(bytesLabel_, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(sizeRow, 0, wxEXPAND | wxALL, gap);
  group->Add(note_, 0, wxALL, gap);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 1, wxEXPAND | wxALL, FromDIP(8));
  PlainFontInside(group, {use_});
  SetSizer(top);

  // Nothing is written to removable media: those choices show their stored
  // values and cannot be changed.
  removable->SetValue(false);
  nonRemovable_->SetValue(true);
  for (wxWindow* fixed : std::initializer_list<wxWindow*>{removable, format_, lowLevel_, wipe_}) fixed->Disable();
  // The format, wipe and low-level controls still show the stored values, although nothing reads
  // them back.
  format_->SetValue(model_.formatMedia);
  wipe_->SetValue(model_.wipeMedia);
  lowLevel_->SetValue(model_.lowLevelFormat);
  // The zip kit always writes the central directory at the end.
  centralDir_->SetValue(model_.centralDirectoryFirst);
  // Shows the stored value, but the box stays disabled: ShowEnabled disables it in both states.
  centralDir_->SetToolTip("Cannot be done here: the central directory is always written at the end of the ZIP.");
  use_->SetValue(model_.useMultiVolume);
  // An empty stored size leaves the box's text empty rather than picking a listed size.
  if (!model_.volumeSize.empty()) size_->SetValue(ToWx(model_.volumeSize));
  // Sets the initial live state from the stored flag; the check box binding keeps it in step
  // afterwards.
  ShowEnabled(model_.useMultiVolume);

  use_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowEnabled(use_->GetValue()); });
  return true;
}

void CMultiVolumeSettingsPage::ShowEnabled(bool on) {
  for (wxWindow* control : std::initializer_list<wxWindow*>{nonRemovable_, sizeLabel_, bytesLabel_, size_, note_})
    control->Enable(on);
  centralDir_->Disable();
  fixedIcon_->SetBitmap(on ? icons_[0] : greyIcons_[0]);
  removableIcon_->SetBitmap(on ? icons_[1] : greyIcons_[1]);
}

// Copies only the check box and the size text into the model; every other field keeps the value
// read in OnInitDialog.
void CMultiVolumeSettingsPage::ReadControls(MultiVolumeSettingsModel* model) const {
  model->useMultiVolume = use_->GetValue();
  model->volumeSize = FromWx(size_->GetValue());
}

// Validates a copy, so a rejected or cancelled sheet leaves model_ as it was read.
std::string CMultiVolumeSettingsPage::Problem() const {
  MultiVolumeSettingsModel shown = model_;
  ReadControls(&shown);
  return shown.Problem();
}

// model_ takes the shown values only here, just before it is stored into the record.
void CMultiVolumeSettingsPage::OnOK(CProgramSettings& record) {
  ReadControls(&model_);
  model_.Store(record);
}
