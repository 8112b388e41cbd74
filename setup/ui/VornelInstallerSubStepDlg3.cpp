/*
 * Runs the removal of the found products once, synchronously, inside a kRemoveTimer tick.
 * CRemovalProgressView owns the controls and receives the progress. removed_ stops the work from
 * running twice, running_ refuses Cancel while it runs, and result_ keeps what RemoveFoundProducts
 * returned. In uninstall mode this page ends the wizard; otherwise Next leads to the options page.
 */
#include "VornelInstallerSubStepDlg3.h"

#include <wx/button.h>

#include "MyNewInstallerPropertySheet.h"
#include "SetupSession.h"
#include "VornelInstallerSubStepDlg4.h"

CVornelInstallerSubStepDlg3::CVornelInstallerSubStepDlg3(CMyNewInstallerPropertySheet* sheet,
                                                         CSetupSession& session, bool uninstallMode)
    : CVornelInstallerGenericPropertyPage(sheet, kTemplateId, session, uninstallMode),
      uninstallMode_(uninstallMode),
      view_(std::make_unique<CRemovalProgressView>(this, CreateTitle(std::string()), sheet)) {
  // Fitted with the list shown, so the page keeps room for what stayed.
  SetSizerAndFit(view_->sizer());
  FindWindow(kDetailsId)->Hide();
}

wxWizardPage* CVornelInstallerSubStepDlg3::GetNext() const {
  // A null next page makes this the last page in the uninstall wizard.
  return uninstallMode_ ? nullptr : Sheet()->PageById(CVornelInstallerSubStepDlg4::kTemplateId);
}

void CVornelInstallerSubStepDlg3::OnInitDialog() {
  view_->Reset();
  Sheet()->SetWizardButtons(PSWIZB_NEXT);
  StartTimer(kRemoveTimer, 16);
}

void CVornelInstallerSubStepDlg3::OnSetActive() {
  // When the page is shown again before the removal has finished, Next stays off.
  Sheet()->SetWizardButtons(removed_ ? PSWIZB_NEXT : 0);
}

void CVornelInstallerSubStepDlg3::OnKillActive() { KillTimer(kRemoveTimer); }

bool CVornelInstallerSubStepDlg3::OnQueryCancel() {
  // While the removal runs, Cancel is refused no matter what the base class would allow.
  return !running_ && CVornelInstallerGenericPropertyPage::OnQueryCancel();
}

void CVornelInstallerSubStepDlg3::OnTimer(int id) {
  // Once the removal is done, any later tick does nothing, so products are never removed twice.
  if (id != kRemoveTimer || removed_) return;
  running_ = true;
  // Buttons stay off until the removal finishes, since it blocks inside this call.
  Sheet()->SetWizardButtons(0);
  if (session_.cancelButton != nullptr) session_.cancelButton->Disable();
  UninstallOptions options;
  // Settings only go when the user asked on the uninstall wizard's first page.
  options.removeSettings = uninstallMode_ && session_.removeSettings;
  view_->SetSettingsRemoved(options.removeSettings);
  session_.NoteRemovalStarts();
  // result_ starts at 1 and is replaced by the returned value only here.
  result_ = RemoveFoundProducts(*view_, session_.installedProducts.records(), options, session_.runningPrograms);
  running_ = false;
  removed_ = true;
  if (session_.cancelButton != nullptr) session_.cancelButton->Enable();
  Sheet()->SetWizardButtons(PSWIZB_NEXT);
  if (uninstallMode_) Sheet()->SetFinishText("Done!");
  Layout();
}
