#include "SetupApp.h"

#include <wx/button.h>

#include <cstdio>

#include "BalloonHelp.h"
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

namespace {
// Topmost, closed by a key or a left click anywhere.
constexpr uint32_t kBalloonOptions = 0x1088;
}  // namespace

CSetupApp::CSetupApp()
    : payloadPath(CPayloadArchive::OwnImagePath()),
      setupProgramPath(CPayloadArchive::OwnImagePath()),
      runningPrograms([] { ShowMessageBox(nullptr, LoadString(163), LoadString(134), MB_OK | MB_ICONWARNING); }),
      detector_([this] {
        installedProducts.DetectInstalledProducts();
        std::vector<FoundProduct> found;
        for (const ProductRecord& record : installedProducts.records())
          if (record.found) found.push_back({record.productKey, record.version, record.folder});
        return found;
      }) {}

bool CSetupApp::OnInit() {
  // The installer puts the explorer on the desktop: its picture stands for both.
  SetProgramIdentity(ProgramPicture::kExplorer, install_names::kSetupProgram);
  CloseMainWindowOnTerminate();
  InstallWxMessageBoxes();
  return true;
}

std::string CSetupApp::RunningSetupProgram() const {
  return setupProgramPath == CPayloadArchive::OwnImagePath() ? RunningSetupFile() : setupProgramPath;
}

std::string PayloadName(const std::string& payloadPath) {
  const std::string name = payloadPath == CPayloadArchive::OwnImagePath() ? RunningSetupFile() : payloadPath;
  return name.empty() ? payloadPath : name;
}

std::string InstallerDamage(const std::string& payloadPath) {
  const std::string name = PayloadName(payloadPath);
  const PayloadDamage damage = VerifyPayload(payloadPath, name);
  if (!damage.damaged) return {};
  return FormatString(270, name, damage.text);
}

std::string CSetupApp::CheckPayload() const { return InstallerDamage(payloadPath); }

size_t CSetupApp::DetectInstalledProducts() {
  foundProducts = detector_ ? detector_() : std::vector<FoundProduct>();
  earlierVersionFound = foundProducts.empty() ? 0 : 1;
  return foundProducts.size();
}

bool CSetupApp::FoundSettingsOnly() const {
  if (earlierVersionFound == 0) return false;
  for (const ProductRecord& record : installedProducts.records())
    if (record.found && record.HasManifest()) return false;
  return true;
}

bool CSetupApp::FindWizardButtons(CMyNewInstallerPropertySheet* sheet) {
  if (sheet == nullptr) return false;
  cancelButton = sheet->CancelButton();
  nextButton = sheet->NextButton();
  backButton = sheet->BackButton();
  return cancelButton != nullptr && nextButton != nullptr && backButton != nullptr;
}

void CSetupApp::ShowBalloon(const wxPoint& screenPoint, unsigned titleId, unsigned textId) {
  CBalloonHelp::Launch(FormatString(titleId, kSetupProductTitle), FormatString(textId, kSetupProductTitle),
                       screenPoint, CBalloonHelp::kInformationIcon, kBalloonOptions, nullptr,
                       std::string(), 3000);
}

void CSetupApp::StoreChoices(const std::string& folder, const SetupChoices& boxes) {
  choices = boxes;
  choices.installationFolder = folder;
  choices.explorerPath = folder + install_names::kExplorer;
  choices.uninstallCommand = folder + install_names::kSetupProgram + " -uninstall";
}

void CSetupApp::RunInstallation(const std::function<void(int)>& step, PayloadCallback callback,
                                void* owner) {
  if (outcome.started || choices.installationFolder.empty()) return;
  outcome.started = true;
  InstallChoices install;
  install.folder = choices.installationFolder;
  install.payloadPath = payloadPath;
  install.payloadName = PayloadName(payloadPath);
  install.setupProgramPath = setupProgramPath;
  install.desktopShortcut = choices.desktopShortcut;
  install.startMenuShortcut = choices.startMenuShortcut;
  install.programGroup = choices.programGroup;
  install.defaultZipProgram = choices.defaultZipProgram;
  CInstallOperations operations(install);
  operations.SetPayloadCallback(callback, owner);
  outcome.failedStep = operations.RunInstallation(step);
  outcome.completed = outcome.failedStep == 0;
  outcome.reason = operations.FailureReason();
}

void CSetupApp::AfterWizard() {
  if (uninstallMode) {
    // Only a setup that can install again earns a menu entry: not after a
    // removal of settings alone, and not for a copy without its payload (a
    // build tree's), which would only report itself damaged.
    const std::string setup = RunningSetupProgram();
    if (!FoundSettingsOnly() && !VerifyPayload(setup, PayloadName(setup)).damaged)
      CreateReinstallLauncher(setup);
    return;
  }
  if (!outcome.completed) return;
  WriteFirstUserSettings();
  std::string failure;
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

CMyNewInstallerPropertySheet* CreateInstallationWizard(CSetupApp& app) {
  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  sheet->AddPage(new CVornelInstallerSubStepDlg1(sheet, app));
  sheet->AddPage(new CVornelInstallerSubStepDlg2(sheet, app));
  AddRemovalPage(sheet, app);
  sheet->AddPage(new CVornelInstallerSubStepDlg4(sheet, app));
  sheet->AddPage(new CVornelInstallerSubStepDlg5(sheet, app));
  sheet->AddPage(new CVornelInstallerSubStepDlg6(sheet, app));
  return sheet;
}

int CSetupApp::InitInstance(const std::vector<std::string>& arguments) {
  SetProgramProfile(kSetupProfileTitle);
  CSetupCommandLineInfo commandLine;
  commandLine.ParseAll(arguments);
  uninstallMode = commandLine.uninstallMode();
  // A damaged installer shows no page it could not go through with.
  if (!uninstallMode) {
    if (const std::string damage = CheckPayload(); !damage.empty()) {
      std::fprintf(stderr, "%s\n", damage.c_str());
      ShowMessageBox(nullptr, damage, LoadString(134), MB_OK | MB_ICONERROR);
      return 1;
    }
  }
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
  AfterWizard();
  titleFont = wxFont();
  return 0;
}
