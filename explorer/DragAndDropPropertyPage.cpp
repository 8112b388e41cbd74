/*
 * Lays out the drop sheet's target page: a titled group with icons, a hint, a history combo for
 * the target archive and a Browse button. The combo and the button are wired to the owner that
 * opens archives. The path passed in fills the combo at start, and afterwards GetTargetPath reads
 * the combo text. Every text change in the combo is recorded as the selected archive path in the
 * shared explorer settings, and Browse reads that record back after the owner's prompt.
 */
#include "DragAndDropPropertyPage.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ExplorerSettings.h"
#include "ListViewHost.h"
#include "MyHistoryComboBoxExtended.h"
#include "ProgramSettings.h"
#include "WxText.h"

CDragAndDropPropertyPage::CDragAndDropPropertyPage(const std::string& targetPath, const ListViewHost* owner)
    : CMyResizePropPage(291), targetPath_(targetPath), owner_(owner) {}

bool CDragAndDropPropertyPage::OnInitDialog() {
  SetHeaderText("", 0);
  auto* group = new wxStaticBoxSizer(new wxStaticBox(this, kGroup, ""), wxVERTICAL);
  wxWindow* box = group->GetStaticBox();
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticBitmap(box, kBitmap, wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_OTHER,
                                                                     wxSize(16, 16))),
           0, wxALL, 6);
  auto* title = new wxStaticText(box, kTitle, "Drag And Drop - Add Files to ZIP", wxDefaultPosition,
                                 wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  // The title's bold font is reused for the label below.
  wxFont bold = title->GetFont();
  bold.MakeBold();
  title->SetFont(bold);
  top->Add(title, 1, wxALL | wxALIGN_CENTER_VERTICAL, 6);
  group->Add(top, 0, wxEXPAND);
  auto* hint = new wxBoxSizer(wxHORIZONTAL);
  hint->Add(new wxStaticBitmap(box, kIcon, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_OTHER,
                                                                    wxSize(32, 32))),
            0, wxALL, 6);
  hint->Add(new wxStaticText(box, wxID_ANY,
                             "Select a ZIP file to Add Dropping Files, or press New ZIP to create new "
                             "ZIP File.\nBrowse for another ZIP file using the Open ZIP button."),
            1, wxALL | wxALIGN_CENTER_VERTICAL, 6);
  group->Add(hint, 0, wxEXPAND);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  label_ = new wxStaticText(box, kLabel, "Add Files To ZIP:");
  label_->SetFont(bold);
  row->Add(label_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  target_ = new CMyHistoryComboBoxExtended(box, kTarget);
  // The history name is the key this combo's past targets are loaded under.
  target_->SetHistoryName("DragDropComboBxZipName");
  target_->LoadHistory();
  // An empty path leaves the combo's text as LoadHistory left it.
  if (!targetPath_.empty()) target_->SetValue(ToWx(targetPath_));
  row->Add(target_, 1, wxALIGN_CENTER_VERTICAL);
  group->Add(row, 0, wxEXPAND | wxALL, 6);
  auto* browse = new wxButton(box, kBrowse, "&Browse for ZIP");
  browse->SetDefault();
  group->Add(browse, 0, wxALIGN_RIGHT | wxALL, 6);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(group, 1, wxEXPAND | wxALL, 7);
  SetSizerAndFit(outer);

  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseForZip(); });
  target_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnTargetSelEndOk(); });
  // Text events also come from values set in code, so browse results and picks are recorded as
  // well. The value set above comes before this Bind and raises no call.
  target_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnTargetEditChange(); });
  return true;
}

std::string CDragAndDropPropertyPage::GetTargetPath() const {
  // Before OnInitDialog makes the combo, the constructor's path is returned.
  return target_ != nullptr ? FromWx(target_->GetValue()) : targetPath_;
}

void CDragAndDropPropertyPage::OnBrowseForZip() {
  // Nothing happens without an owner or when its prompt returns false; the chosen path is then
  // read from the shared settings record.
  if (owner_ == nullptr || !owner_->promptOpenArchive()) return;
  const std::string chosen = explorer_settings::Record().GetSelectedArchivePath();
  // An empty recorded path leaves the combo as it is.
  if (!chosen.empty()) target_->SetValue(ToWx(chosen));
}

void CDragAndDropPropertyPage::OnTargetSelEndOk() {
  const int index = target_->GetSelection();
  // A negative index means no list row is selected, so typed text is not opened here.
  if (index < 0 || owner_ == nullptr) return;
  const std::string picked = FromWx(target_->GetString(static_cast<unsigned>(index)));
  // targetPath_ changes only when openArchive returns 0; otherwise the combo shows the pick but
  // targetPath_ keeps its old value.
  if (owner_->openArchive(picked, "", nullptr) == 0) targetPath_ = picked;
}

void CDragAndDropPropertyPage::OnTargetEditChange() {
  explorer_settings::Record().SetSelectedArchivePath(FromWx(target_->GetValue()));
}
