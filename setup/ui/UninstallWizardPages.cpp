#include "UninstallWizardPages.h"

#include "MyNewInstallerPropertySheet.h"
#include "VornelInstallerSubStepDlg3.h"
#include "VornelUnInstallPage1.h"

void AddUninstallPages(CMyNewInstallerPropertySheet* sheet, CSetupApp& app) {
  sheet->AddPage(new CVornelUnInstallPage1(sheet, app));
  sheet->AddPage(new CVornelInstallerSubStepDlg3(sheet, app, true));
}

void AddRemovalPage(CMyNewInstallerPropertySheet* sheet, CSetupApp& app) {
  sheet->SetRemovalPage(new CVornelInstallerSubStepDlg3(sheet, app, false));
}
