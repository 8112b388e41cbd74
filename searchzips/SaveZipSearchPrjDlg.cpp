/*
 * Builds a modal dialog that asks for the name a search is saved under. The name box keeps its own
 * history under "ZIPSearchPrjName". Save closes with wxID_OK and hands the typed text to the
 * caller; Cancel leaves name_ empty.
 */
#include "SaveZipSearchPrjDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "MyHistoryComboBox.h"
#include "WindowOperations.h"
#include "WxText.h"

CVornelSaveZipSearchPrj::CVornelSaveZipSearchPrj(wxWindow* parent)
    : wxDialog(parent, 151, "Save ZIP Files Search Project", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Save Project As...");
  group->GetStaticBox()->SetId(kGroupId);
  group->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "&Project Name:"), 0, wxALL, 4);
  nameBox_ = new CMyHistoryComboBox(group->GetStaticBox(), kNameBoxId);
  nameBox_->SetHistoryName("ZIPSearchPrjName");
  nameBox_->SetMinSize(FromDIP(wxSize(260, -1)));
  group->Add(nameBox_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* save = new wxButton(this, wxID_OK, "&Save");
  save->SetDefault();
  buttons->Add(save, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(group, 1, wxEXPAND | wxALL, 8);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(sizer);
  MakeRoomForTitle(this);
  // Save stays disabled while the box is empty.
  save->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    event.Enable(!nameBox_->GetValue().IsEmpty());
  });
  save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    name_ = FromWx(nameBox_->GetValue());
    // Repeats the enable rule for a click that arrives with an empty box: name_ is then empty and
    // the dialog stays open.
    if (!name_.empty()) {
      // The name goes into the box's history only on a successful save, so a cancelled name is not
      // offered next time.
      nameBox_->AddToHistory(name_, false);
      EndModal(wxID_OK);
    }
  });
  CentreOnParent();
}
