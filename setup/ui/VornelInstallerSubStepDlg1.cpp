/*
 * Shows the licence agreement read from the payload in a read-only box, with two grouped radio
 * buttons that switch the session's Next button on and off directly. OnInitDialog fills the text
 * once, and each OnSetActive resets the choice to decline and starts kBalloonTimer. On that timer,
 * while the accept button is on screen, the page goes back to decline and a balloon is shown
 * beside the accept button.
 */
#include "VornelInstallerSubStepDlg1.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "BalloonHelp.h"
#include "MyNewInstallerPropertySheet.h"
#include "PayloadText.h"
#include "SetupSession.h"
#include "SetupStrings.h"
#include "WxText.h"

CVornelInstallerSubStepDlg1::CVornelInstallerSubStepDlg1(CMyNewInstallerPropertySheet* sheet,
                                                         CSetupSession& session)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, session, true) {
  CreateTitle(FormatString(162, kSetupProductTitle));
  // Multi-line, read-only and word-wrapped, so the agreement can be scrolled but not edited; it
  // stays empty until OnInitDialog loads it.
  text_ = new wxTextCtrl(this, kLicenceTextId, wxString(), wxDefaultPosition, wxSize(500, 200),
                         wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
  // wxRB_GROUP starts the group, so accept and the decline button created after it exclude each
  // other.
  accept_ = new wxRadioButton(this, kAcceptId, ToWx(LoadString(1130)), wxDefaultPosition,
                              wxDefaultSize, wxRB_GROUP);
  decline_ = new wxRadioButton(this, kDeclineId, ToWx(LoadString(1131)));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(HeaderHeight());
  column->Add(text_, 1, wxEXPAND | wxALL, 8);
  column->Add(accept_, 0, wxLEFT | wxRIGHT, 8);
  column->Add(decline_, 0, wxALL, 8);
  SetSizerAndFit(column);
  // Next is enabled through the session's button rather than SetWizardButtons, so only a user
  // click on accept lets the wizard move on.
  accept_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { session_.nextButton->Enable(true); });
  decline_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { session_.nextButton->Enable(false); });
}

void CVornelInstallerSubStepDlg1::OnInitDialog() {
  FindWizardButtons();
  // Next starts disabled, because FindWizardButtons must have found the buttons before the accept
  // handler can enable session_.nextButton.
  Sheet()->SetWizardButtons(0);
  const std::string licence =
      ReadPayloadText(session_.payloadPath, kLicenceEntry);
  // An empty read, such as a missing entry, leaves the box empty rather than clearing any text it
  // already holds.
  if (!licence.empty()) text_->ChangeValue(ToWx(licence));
}

void CVornelInstallerSubStepDlg1::OnSetActive() {
  // SetValue sends no wxEVT_RADIOBUTTON, so the next line must disable Next itself; the decline
  // handler never runs here.
  decline_->SetValue(true);
  Sheet()->SetWizardButtons(0);
  StartTimer(kBalloonTimer, 100);
}

void CVornelInstallerSubStepDlg1::OnKillActive() { KillTimer(kBalloonTimer); }

void CVornelInstallerSubStepDlg1::OnTimer(int id) {
  // The timer ticks only matter while the accept button is actually visible.
  if (id != kBalloonTimer || !accept_->IsShownOnScreen()) return;
  accept_->SetValue(false);
  decline_->SetValue(true);
  session_.ShowBalloon(accept_->GetScreenPosition() + wxPoint(5, 5), 133, 136);
}
