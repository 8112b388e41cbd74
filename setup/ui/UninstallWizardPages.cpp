/*
 * The uninstall wizard chains its welcome page and a removal page built with true; the
 * installation wizard's removal page is built with false and set on the sheet apart from the
 * chain.
 */
#include "UninstallWizardPages.h"

#include "MyNewInstallerPropertySheet.h"
#include "VornelInstallerSubStepDlg3.h"
#include "VornelUnInstallPage1.h"

void AddUninstallPages(CMyNewInstallerPropertySheet* sheet, CSetupSession& session) {
  sheet->AddPage(new CVornelUnInstallPage1(sheet, session));
  sheet->AddPage(new CVornelInstallerSubStepDlg3(sheet, session, true));
}

void AddRemovalPage(CMyNewInstallerPropertySheet* sheet, CSetupSession& session) {
  sheet->SetRemovalPage(new CVornelInstallerSubStepDlg3(sheet, session, false));
}
