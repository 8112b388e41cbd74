/*
 * Shows the installation result each time the page becomes active, read from session_.outcome. On
 * success it shows the product title and installation folder; otherwise it names the failed step
 * and gives the reason. OnWizardNext starts the installed explorer only when the installation
 * completed, launch was chosen and a path is known, and it returns true whether or not the start
 * succeeded.
 */
#include "VornelInstallerSubStepDlg6.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "InstallOperations.h"
#include "MessageBox.h"
#include "MyNewInstallerPropertySheet.h"
#include "ProgramLauncher.h"
#include "SetupSession.h"
#include "SetupStrings.h"
#include "WxText.h"

CVornelInstallerSubStepDlg6::CVornelInstallerSubStepDlg6(CMyNewInstallerPropertySheet* sheet,
                                                         CSetupSession& session)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, session, true) {
  title_ = CreateTitle(FormatString(240, kSetupProductTitle));
  result_ = new wxStaticText(this, kResultId, wxString(), wxDefaultPosition, wxSize(500, -1));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(HeaderHeight() + 8);
  column->Add(result_, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(column);
}

void CVornelInstallerSubStepDlg6::OnSetActive() {
  // The page offers only Finish, relabelled "Done!".
  Sheet()->SetFinishText("Done!");
  Sheet()->SetWizardButtons(PSWIZB_FINISH);
  const InstallOutcome& outcome = session_.outcome;
  // The labels are set again on each activation, so they match the outcome at that moment.
  if (outcome.completed) {
    title_->SetLabel(ToWx(FormatString(240, kSetupProductTitle)));
    result_->SetLabel(ToWx(FormatString(259, kSetupProductTitle, session_.choices.installationFolder)));
  } else {
    title_->SetLabel(ToWx(FormatString(256, kSetupProductTitle)));
    // The failure text is string 257 with the failed step's text, then the reason on its own line,
    // then string 258 after a blank line.
    result_->SetLabel(ToWx(FormatString(257, CInstallOperations::StepText(outcome.failedStep)) + "\n" +
                           outcome.reason + "\n\n" + LoadString(258)));
  }
  title_->Wrap(440);
  result_->Wrap(500);
  Layout();
}

bool CVornelInstallerSubStepDlg6::OnWizardNext() {
  const SetupChoices& choices = session_.choices;
  // An empty explorer path skips the launch even when launch was ticked.
  if (session_.outcome.completed && choices.launchWhenDone && !choices.explorerPath.empty()) {
    // The installed explorer lies outside this program's folder, so it is started
    // as the program it is rather than opened as a document.
    const int rc = shell::StartProgram(choices.explorerPath, {});
    // Any return other than kStarted is reported with the explorer path in string 254; the wizard
    // still closes.
    if (rc != shell::kStarted)
      ShowMessageBox(Sheet(), FormatString(254, choices.explorerPath), LoadString(134),
                     MB_OK | MB_ICONERROR);
  }
  return true;
}
