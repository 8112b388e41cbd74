/*
 * Holds the state the wizard pages share and the work on it. The constructor wires the detector:
 * it fills installedProducts, then copies each found record into a FoundProduct.
 * DetectInstalledProducts runs the detector and derives earlierVersionFound. StoreChoices must run
 * before RunInstallation, which builds the install settings from the stored choices and records
 * the outcome only once per session.
 */
#include "SetupSession.h"

#include "BalloonHelp.h"
#include "InstallOperations.h"
#include "MessageBox.h"
#include "PayloadVerification.h"
#include "ReinstallLauncher.h"
#include "SetupStrings.h"
#include "SuiteTraces.h"

namespace {
// Topmost, closed by a key or a left click anywhere.
constexpr uint32_t kBalloonOptions = 0x1088;
}  // namespace

// runningPrograms gets the warning it shows before the suite's programs are closed; payloadPath
// and setupProgramPath both start as this program's own image path.
CSetupSession::CSetupSession()
    : runningPrograms([] { ShowMessageBox(nullptr, LoadString(163), LoadString(134), MB_OK | MB_ICONWARNING); }),
      payloadPath(CPayloadArchive::OwnImagePath()),
      setupProgramPath(CPayloadArchive::OwnImagePath()),
      detector_([this] {
        installedProducts.DetectInstalledProducts();
        // The uninstall looks further than the installation does: settings, tasks
        // and context-menu entries the programs left with no installation (the
        // explorer never ran, or an earlier uninstall kept them) are offered too.
        if (uninstallMode && !installedProducts.AnyFound() && !FindSuiteTraces().empty())
          installedProducts.records().front().found = true;
        std::vector<FoundProduct> found;
        for (const ProductRecord& record : installedProducts.records())
          if (record.found) found.push_back({record.productKey, record.version, record.folder});
        return found;
      }) {}

std::string CSetupSession::RunningSetupProgram() const {
  // While the path is still the own image, the running program's file on disk is named instead; a
  // path set elsewhere is returned unchanged.
  return setupProgramPath == CPayloadArchive::OwnImagePath() ? RunningSetupFile() : setupProgramPath;
}

std::string PayloadName(const std::string& payloadPath) {
  // When RunningSetupFile gives an empty name, the given path is used, so no text ever names an
  // empty file.
  const std::string name = payloadPath == CPayloadArchive::OwnImagePath() ? RunningSetupFile() : payloadPath;
  return name.empty() ? payloadPath : name;
}

std::string InstallerDamage(const std::string& payloadPath) {
  const std::string name = PayloadName(payloadPath);
  // Not damaged: a build's setup program has no payload to install from.
  if (IsBareProgram(payloadPath))
    return name + " is the setup program alone, without the suite's files: it can remove an installation "
                  "but not install one.\nPlease run the complete installer.";
  const PayloadDamage damage = VerifyPayload(payloadPath, name);
  if (!damage.damaged) return {};
  return FormatString(270, name, damage.text);
}

std::string CSetupSession::CheckPayload() const { return InstallerDamage(payloadPath); }

size_t CSetupSession::DetectInstalledProducts() {
  // Clearing the remembered answer makes FoundSettingsOnlyBeforeRemoval follow this new detection
  // until NoteRemovalStarts records it again.
  settingsOnlyBeforeRemoval_.reset();  // a new look, before any removal
  foundProducts = detector_ ? detector_() : std::vector<FoundProduct>();
  // A flag, not a count: three found products still give 1.
  earlierVersionFound = foundProducts.empty() ? 0 : 1;
  return foundProducts.size();
}

bool CSetupSession::FoundSettingsOnly() const {
  // Nothing found gives false; it gives true only when every found record lacks a manifest.
  if (earlierVersionFound == 0) return false;
  for (const ProductRecord& record : installedProducts.records())
    if (record.found && record.HasManifest()) return false;
  return true;
}

void CSetupSession::ShowBalloon(const wxPoint& screenPoint, unsigned titleId, unsigned textId) {
  CBalloonHelp::Launch(FormatString(titleId, kSetupProductTitle), FormatString(textId, kSetupProductTitle),
                       screenPoint, CBalloonHelp::kInformationIcon, kBalloonOptions, nullptr,
                       std::string(), 3000);
}

void CSetupSession::StoreChoices(const std::string& folder, const SetupChoices& boxes) {
  choices = boxes;
  // The paths are plain concatenations, so the folder must already end in "/", e.g. "/opt/x/" plus
  // the file name.
  choices.installationFolder = folder;
  choices.explorerPath = folder + install_names::kExplorer;
  choices.uninstallCommand = folder + install_names::kSetupProgram + " -uninstall";
}

void CSetupSession::RunInstallation(const std::function<void(int)>& step, PayloadCallback callback,
                                    void* owner) {
  // Runs at most once: a second call, or a call made before StoreChoices set a folder, does
  // nothing and leaves outcome as it was.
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
  // completed holds only when RunInstallation returned step 0; otherwise failedStep names the
  // step, and reason gives the operations' failure text.
  outcome.completed = outcome.failedStep == 0;
  outcome.reason = operations.FailureReason();
}
