/*
 * Runs the setup program once the toolkit has started. It parses the command line, stops when an
 * installer's payload is damaged, fills one sheet with either the installation or the uninstall
 * pages, runs it modally, and then does the after-wizard work. The application is itself the
 * session, so every page receives `*this` and shares its choices, outcome and detection results.
 * main calls OnInit, which sets the program's identity, closing on terminate and the message
 * boxes, before InitInstance.
 */
#include "SetupApp.h"

#include <wx/button.h>

#include <cstdio>

#include "CloseOnTerminate.h"
#include "FirstUserSettings.h"
#include "InstallOperations.h"
#include "MessageBox.h"
#include "MyNewInstallerPropertySheet.h"
#include "PayloadVerification.h"
#include "ProgramIcon.h"
#include "ProgramProfile.h"
#include "ReinstallLauncher.h"
#include "SetupCommandLine.h"
#include "SetupStrings.h"
#include "UninstallWizardPages.h"
#include "VornelInstallerSubStepDlg1.h"
#include "VornelInstallerSubStepDlg2.h"
#include "VornelInstallerSubStepDlg4.h"
#include "VornelInstallerSubStepDlg5.h"
#include "VornelInstallerSubStepDlg6.h"
#include "WxMessageBox.h"

bool CSetupApp::OnInit() {
  // The installer puts the explorer on the desktop: its picture stands for both.
  SetProgramIdentity(ProgramPicture::kExplorer, install_names::kSetupProgram);
  CloseMainWindowOnTerminate();
  InstallWxMessageBoxes();
  return true;
}

void CSetupApp::AfterWizard() {
  if (uninstallMode) {
    // Only a setup that can install again earns a menu entry: not after a
    // removal of settings alone, and not for a copy without its payload (a
    // build tree's), which would only report itself damaged.
    const std::string setup = RunningSetupProgram();
    if (!FoundSettingsOnlyBeforeRemoval() && !VerifyPayload(setup, PayloadName(setup)).damaged)
      CreateReinstallLauncher(setup);
    return;
  }
  // A cancelled installation, or one that stopped at a failed step, writes no first settings and
  // rebuilds no context menu.
  if (!outcome.completed) return;
  WriteFirstUserSettings();
  std::string failure;
  // A nonzero result only warns with the failure text; the installation stays, and InitInstance
  // still returns 0.
  if (RegenerateContextMenu(choices.installationFolder, &failure) != 0)
    ShowMessageBox(nullptr, failure, LoadString(134), MB_OK | MB_ICONWARNING);
}

CMyNewInstallerPropertySheet* CreateSetupSheet() {
  auto* sheet = new CMyNewInstallerPropertySheet(
      "Welcome to Brontal Installer Wizard, brought to you by Brontal!", nullptr);
  sheet->SetBrandText("Brontal Setup");
  sheet->SetBrandFont(wxFont(wxFontInfo(wxSize(0, 24)).Family(wxFONTFAMILY_SWISS).Italic().Bold()));
  return sheet;
}

CMyNewInstallerPropertySheet* CreateInstallationWizard(CSetupSession& session) {
  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  // Pages 1, 2, 4, 5 and 6 form the chain in this order; the removal page goes to the sheet
  // separately and is not one of the chained pages.
  sheet->AddPage(new CVornelInstallerSubStepDlg1(sheet, session));
  sheet->AddPage(new CVornelInstallerSubStepDlg2(sheet, session));
  AddRemovalPage(sheet, session);
  sheet->AddPage(new CVornelInstallerSubStepDlg4(sheet, session));
  sheet->AddPage(new CVornelInstallerSubStepDlg5(sheet, session));
  sheet->AddPage(new CVornelInstallerSubStepDlg6(sheet, session));
  return sheet;
}

int CSetupApp::InitInstance(const std::vector<std::string>& arguments) {
  SetProgramProfile(kSetupProfileTitle);
  CSetupCommandLineInfo commandLine;
  commandLine.ParseAll(arguments);
  uninstallMode = commandLine.uninstallMode();
  // A damaged installer shows no page it could not go through with.
  if (!uninstallMode) {
    // Only the install mode checks the payload, since an uninstall can run from a setup copy that
    // carries none.
    if (const std::string damage = CheckPayload(); !damage.empty()) {
      std::fprintf(stderr, "%s\n", damage.c_str());
      ShowMessageBox(nullptr, damage, LoadString(134), MB_OK | MB_ICONERROR);
      return 1;
    }
  }
  // Set before the pages are built, because CreateTitle reads it from the session and uses the
  // page's bold font when it is unset.
  titleFont = wxFont(wxFontInfo(wxSize(0, 18)).Family(wxFONTFAMILY_SWISS).Bold());

  CMyNewInstallerPropertySheet* sheet = nullptr;
  if (uninstallMode) {
    sheet = CreateSetupSheet();
    AddUninstallPages(sheet, *this);
  } else {
    sheet = CreateInstallationWizard(*this);
  }
  sheet->DoModal();
  sheet->Destroy();
  // Runs after the sheet is destroyed, so it reads only the session's state and not the pages.
  AfterWizard();
  titleFont = wxFont();
  return 0;
}
