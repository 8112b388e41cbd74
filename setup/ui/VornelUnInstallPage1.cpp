/*
 * Builds the uninstall wizard's first page and runs detection in the constructor, so GetNext
 * already knows whether a removal page follows. OnInitDialog then chooses the texts. With
 * something found, the page offers a settings checkbox, which is ticked and locked when only
 * settings were found. With nothing found, it shows a link to the running setup program and
 * becomes the last page.
 */
#include "VornelUnInstallPage1.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ReinstallLink.h"
#include "MyNewInstallerPropertySheet.h"
#include "SetupSession.h"
#include "SetupStrings.h"
#include "WxText.h"

CVornelUnInstallPage1::CVornelUnInstallPage1(CMyNewInstallerPropertySheet* sheet, CSetupSession& session)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, session, true) {
  title_ = CreateTitle(std::string());
  message_ = new wxStaticText(this, kMessageId, ToWx(FormatString(264, kSetupProductTitle)),
                              wxDefaultPosition, wxSize(500, -1));
  reinstallLabel_ = new wxStaticText(this, kReinstallLabelId, wxString());
  // The link's target is set only in OnInitDialog, to the running setup program.
  reinstallLink_ = new CMyHyperLinkText(this, kReinstallLinkId, FormatString(1139, kSetupProductTitle));
  prompt_ = new wxStaticText(this, kPromptId, wxString(), wxDefaultPosition, wxSize(500, -1));
  removeSettings_ = new wxCheckBox(this, kRemoveSettingsId, ToWx(LoadString(263)));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(HeaderHeight() + 8);
  column->Add(message_, 0, wxEXPAND | wxALL, 8);
  column->Add(reinstallLabel_, 0, wxLEFT | wxRIGHT, 8);
  column->Add(reinstallLink_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  column->Add(prompt_, 0, wxEXPAND | wxALL, 8);
  column->Add(removeSettings_, 0, wxALL, 8);
  SetSizerAndFit(column);
  // Detected before the page shows, so the wizard knows whether it is the last.
  session_.DetectInstalledProducts();
  // The box writes session_.removeSettings directly; the removal page reads that flag.
  removeSettings_->Bind(wxEVT_CHECKBOX,
                        [this](wxCommandEvent&) { session_.removeSettings = removeSettings_->GetValue(); });
}

wxWizardPage* CVornelUnInstallPage1::GetNext() const {
  // With nothing found, null makes this page the last one, so the wizard offers Finish instead of
  // Next.
  return session_.earlierVersionFound != 0 ? wxWizardPageSimple::GetNext() : nullptr;
}

void CVornelUnInstallPage1::OnInitDialog() {
  // The reinstall link starts hidden and is shown only when nothing was found.
  reinstallLabel_->Hide();
  reinstallLink_->Hide();
  reinstallLabel_->SetLabel(ToWx(FormatString(1129, kSetupProductTitle)));
  reinstallLink_->SetTarget(session_.RunningSetupProgram());
  FindWizardButtons();
  if (session_.earlierVersionFound != 0) {
    title_->SetLabel(ToWx(FormatString(121, kSetupProductTitle)));
    prompt_->SetLabel(ToWx(FormatString(127, kSetupProductTitle)));
    if (session_.FoundSettingsOnly()) {
      // No file of it was installed here, so the settings are all there is to remove.
      message_->SetLabel(ToWx(FormatString(271, kSetupProductTitle)));
      // SetValue sends no checkbox event, so the session flag is set by hand, and disabling the
      // box stops the user from unticking it.
      removeSettings_->SetValue(true);
      removeSettings_->Disable();
      session_.removeSettings = true;
    }
  } else {
    title_->SetLabel(ToWx(FormatString(123, kSetupProductTitle)));
    prompt_->SetLabel(ToWx(LoadString(125)));
    reinstallLabel_->Show();
    reinstallLink_->Show();
    // With nothing installed there are no settings to offer, so the box is hidden.
    removeSettings_->Hide();
    message_->SetLabel(ToWx(FormatString(115, kSetupProductTitle)));
    Sheet()->SetFinishText("Finish!");
  }
  title_->Wrap(440);
  message_->Wrap(500);
  prompt_->Wrap(500);
  Layout();
}

void CVornelUnInstallPage1::OnSetActive() {
  // This is the wizard's first page, so Back is always disabled here.
  if (session_.backButton != nullptr) session_.backButton->Disable();
  // With something found, the finish text is left as it is; only the nothing-found case sets
  // "Finish!".
  if (session_.earlierVersionFound == 0) Sheet()->SetFinishText("Finish!");
}
