/*
 * Asks how the session should start, using four radio buttons whose positions map through
 * kChoiceValues to the Choice values. The constructor preselects a button from the stored start-up
 * mode and the stored remember flag. Run returns the stored mode at once when the flag is set and
 * showing is not forced. Otherwise it shows the dialog and writes both the choice and the flag
 * back into the settings record.
 */
#include "StartSelectionDlg.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ExplorerSettings.h"
#include "HelpKey.h"
#include "ProgramSettings.h"

namespace {
// Button i of choices_ yields kChoiceValues[i]. The last value, kNoAction, is also the fallback.
const int kChoiceValues[4] = {CStartSelectionDlg::kNewArchive, CStartSelectionDlg::kOpenArchive,
                              CStartSelectionDlg::kFavorites, CStartSelectionDlg::kNoAction};
}

CStartSelectionDlg::CStartSelectionDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Start Brontal Explorer 2.5") {
  auto* welcome = new wxStaticText(this, 1326, "WELCOME! How would you like to start this session?");
  welcome->SetFont(welcome->GetFont().Bold());
  choices_[0] = new wxRadioButton(this, 1059, "&Create New ZIP", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
  choices_[0]->SetFont(choices_[0]->GetFont().Bold());
  // The toolkit measures the button before its bold font takes effect: room is
  // kept for the bold text, else the button gets less than it needs.
  {
    wxClientDC dc(choices_[0]);
    dc.SetFont(choices_[0]->GetFont());
    const wxSize text = dc.GetTextExtent(choices_[0]->GetLabelText());
    const wxSize best = choices_[0]->GetBestSize();
    choices_[0]->SetMinSize(wxSize(std::max(best.x, text.x + FromDIP(32)), best.y));
  }
  choices_[1] = new wxRadioButton(this, 1157, "&Open Existing ZIP");
  choices_[2] = new wxRadioButton(this, 1161, "Open &Existing ZIP from Favorites");
  choices_[3] = new wxRadioButton(this, 1062, "&Take No Action");
  always_ = new wxCheckBox(this, 1202, "Always start making this selection");

  const int stored = explorer_settings::Record().GetStartUpMode();
  // Any stored mode other than the first three values, including an unknown number, preselects
  // "Take No Action". For example, a stored 18 checks button 1.
  int checked = 3;
  for (int i = 0; i < 3; ++i)
    if (kChoiceValues[i] == stored) checked = i;
  choices_[checked]->SetValue(true);
  always_->SetValue(explorer_settings::Record().GetStartUpCheckShowDlg() != 0);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(welcome, 0, wxALL, 12);
  for (wxRadioButton* choice : choices_) sizer->Add(choice, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  sizer->Add(always_, 0, wxALL, 12);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
  SetSizerAndFit(sizer);
  CentreOnScreen();
  SetWindowHelpTopic(this, "explorer dialog_boxes.html#start_selection_dialog");
}

int CStartSelectionDlg::GetSelection() const {
  for (int i = 0; i < 4; ++i)
    if (choices_[i]->GetValue()) return kChoiceValues[i];
  // Reached only when no button is checked.
  return kNoAction;
}

bool CStartSelectionDlg::GetAlways() const { return always_->GetValue(); }

int CStartSelectionDlg::Run(bool forceShow, wxWindow* parent) {
  if (!forceShow && explorer_settings::Record().GetStartUpCheckShowDlg() != 0) {
    const int stored = explorer_settings::Record().GetStartUpMode();
    // An unknown stored mode is reported as kNoAction, not passed through.
    return stored == kNewArchive || stored == kOpenArchive || stored == kFavorites ? stored
                                                                                  : kNoAction;
  }
  CStartSelectionDlg dialog(parent);
  // Cancel writes nothing and returns -1.
  if (dialog.ShowModal() != wxID_OK) return -1;
  // The choice is written into the settings record, so the next start preselects it.
  explorer_settings::Record().SetStartUpMode(dialog.GetSelection());
  explorer_settings::Record().SetStartUpCheckShowDlg(dialog.GetAlways() ? 1 : 0);
  return dialog.GetSelection();
}
