// The installation, per user and without a display: payload into the folder,
// the setup program beside it, the product and uninstall values, the file type
// and its MIME defaults, launchers, the program group, and the context menu's
// registration. Each step adds what it wrote to the manifest, which is saved
// after the step. A failed step stops the installation, so nothing refers to
// files that were not extracted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "InstallManifest.h"
#include "PayloadArchive.h"

// Names the programs, values and launchers are known by.
namespace install_names {
inline constexpr char kProductKey[] = "Brontal Explorer v2.5";
inline constexpr char kVersion[] = "2.5.8727";
inline constexpr char kProductValuesKey[] = "Software\\Brontal\\Brontal Explorer v2.5";
inline constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brontal Explorer v2.5";
inline constexpr char kDisplayName[] = "Brontal Explorer, by Brontal";
inline constexpr char kProgId[] = "BrontalExplorerFileType";
inline constexpr char kFileTypeText[] = "Brontal Explorer v2.5";
// Each program's file name is also its windows' WM_CLASS (the launchers' StartupWMClass).
inline constexpr char kSetupProgram[] = "BrontalSetup";
inline constexpr char kExplorer[] = "BrontalExplorer";
inline constexpr char kSearchZips[] = "BrontalSearchZips";
inline constexpr char kWizard[] = "BrontalExplorerWizard";
inline constexpr char kContextMenuLauncher[] = "BrontalInPlaceCntxMenu";
inline constexpr char kExplorerLauncher[] = "Brontal Explorer v2.5";
inline constexpr char kSearchLauncher[] = "Brontal Explorer Search and Find ZIPs v2.5";
inline constexpr char kWizardLauncher[] = "Brontal Explorer Wizard v2.5";
inline constexpr char kProgramGroup[] = "Brontal Explorer v2.5";
}  // namespace install_names

// The folders of `path` that do not exist yet, outermost first.
std::vector<std::string> MissingFolders(const std::string& path);

struct InstallChoices {
  std::string folder;           // normalized, ending in "/"
  std::string payloadPath;      // the setup program's own file in use
  std::string payloadName;      // how texts name it, when not by payloadPath
  std::string setupProgramPath; // copied into the folder as BrontalSetup
  bool desktopShortcut = true;
  bool startMenuShortcut = true;
  bool programGroup = true;
  bool defaultZipProgram = true;
};

// Progress: a step number (1..6) before it runs.
using InstallProgress = std::function<void(int step)>;

class CInstallOperations {
 public:
  explicit CInstallOperations(InstallChoices choices);

  // 0 success; else the number of the failed step, with FailedStepText and
  // FailureReason saying which and why.
  int RunInstallation(const InstallProgress& progress = {});
  // Told 1284 before the first payload entry (second value = entry count), 1281
  // after each (text = its name, first value = its index) and 1285 after the
  // last; a non-zero answer stops the installation.
  void SetPayloadCallback(PayloadCallback callback, void* owner) {
    payloadCallback_ = callback;
    payloadOwner_ = owner;
  }

  int InstallPayload();
  // The programs' icons the payload carried, into the user's icon theme.
  int InstallIcons();
  int WriteProductKeys();
  int RegisterFileType();
  int AssociateExtensions();
  int CreateShortcuts();
  int CreateProgramGroups();
  int RegisterServers();

  const std::string& FailureReason() const { return failure_; }
  const InstallManifest& Manifest() const { return manifest_; }
  std::string ExplorerPath() const;
  std::string UninstallCommand() const;

  static const char* StepText(int step);

 private:
  int Fail(std::string reason);
  int Save();
  int WriteLauncher(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields);
  int WriteMenuFile(const std::string& path, const std::string& text);
  void MakeFolders(const std::string& folder);
  void RecordFolder(const std::string& folder);
  void RecordMenuFile(const std::string& path);
  // The launcher's Icon= name for `program`, when its icon was installed.
  std::string IconFor(const std::string& program) const;

  InstallChoices choices_;
  InstallManifest manifest_;
  std::vector<ManifestMimeDefault> earlierMimeDefaults_;
  std::vector<std::string> installedIcons_;
  std::string failure_;
  PayloadCallback payloadCallback_ = nullptr;
  void* payloadOwner_ = nullptr;
};
