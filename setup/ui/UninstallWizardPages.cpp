#include "UninstallWizardPages.h"

#include <wx/sizer.h>

#include "MyNewInstallerPropertySheet.h"
#include "VornelInstallerSubStepDlg3.h"
#include "VornelUnInstallPage1.h"

bool AddUninstallPages(CMyNewInstallerPropertySheet* sheet, CSetupApp& app) {
  sheet->AddPage(new CVornelUnInstallPage1(sheet, app));
  sheet->AddPage(new CVornelInstallerSubStepDlg3(sheet, app, true));
  return true;
}

void AddRemovalPage(CMyNewInstallerPropertySheet* sheet, CSetupApp& app) {
  auto* page = new CVornelInstallerSubStepDlg3(sheet, app, false);
  sheet->GetPageAreaSizer()->Add(page);
  sheet->SetRemovalPage(page);
}
