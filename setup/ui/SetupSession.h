// What the setup's wizard pages share and drive: the choices of the options
// page, what the detection found, the installation and its outcome, and the
// wizard's buttons. The application owns it; the pages know only this.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

#include "PayloadArchive.h"
#include "ProductDetection.h"
#include "RunningPrograms.h"

class wxButton;

// An earlier installation the detection found.
struct FoundProduct {
  std::string productKey;
  std::string version;
  std::string folder;
};

// What the options page chose; the check boxes in their page order.
struct SetupChoices {
  std::string installationFolder;  // checked, ending in "/"
  std::string explorerPath;
  std::string uninstallCommand;
  bool defaultZipProgram = true;
  bool launchWhenDone = true;
  bool desktopShortcut = true;
  bool startMenuShortcut = true;
  bool quickLaunchShortcut = false;  // no Quick Launch bar on Linux desktops
  bool programGroup = true;
};

struct InstallOutcome {
  bool started = false;
  bool completed = false;
  int failedStep = 0;  // the installation's step number, 0 when none failed
  std::string reason;
};

class CSetupSession {
 public:
  using ProductDetector = std::function<std::vector<FoundProduct>()>;

  CSetupSession();
  CSetupSession(const CSetupSession&) = delete;
  CSetupSession& operator=(const CSetupSession&) = delete;

  // The earlier installations; fills foundProducts and earlierVersionFound.
  size_t DetectInstalledProducts();
  // Something was found, but no installation of the setup's: only the settings
  // a copy that ran from its own folder left behind.
  bool FoundSettingsOnly() const;
  // FoundSettingsOnly as it was before the removal took the manifest away;
  // without a removal, as it is now.
  bool FoundSettingsOnlyBeforeRemoval() const { return settingsOnlyBeforeRemoval_.value_or(FoundSettingsOnly()); }
  void NoteRemovalStarts() { settingsOnlyBeforeRemoval_ = FoundSettingsOnly(); }
  // The hive's records by default; tests put their own in.
  void SetProductDetector(ProductDetector detector) { detector_ = std::move(detector); }

  // A balloon at a screen point, texts formatted with the product title.
  void ShowBalloon(const wxPoint& screenPoint, unsigned titleId, unsigned textId);

  // Stores the options page's choices: the folder with the paths built on it.
  void StoreChoices(const std::string& folder, const SetupChoices& boxes);
  // The installation into the chosen folder; `step` hears each step number
  // (1 to 6), the payload callback each extracted file. Fills `outcome`.
  void RunInstallation(const std::function<void(int)>& step, PayloadCallback callback, void* owner);
  // The setup program's file as it stands on disk; empty when it was deleted.
  std::string RunningSetupProgram() const;
  // Empty when the payload is whole; else what is damaged, naming the installer.
  std::string CheckPayload() const;

  SetupChoices choices;
  InstallOutcome outcome;
  std::vector<FoundProduct> foundProducts;
  int earlierVersionFound = 0;
  // The product records the detection fills and the removal works through.
  CInstalledProducts installedProducts;
  // Warns once per run before the suite's programs are closed.
  CRunningPrograms runningPrograms;
  // "Also remove my settings" on the uninstall wizard's first page.
  bool removeSettings = false;
  bool uninstallMode = false;
  // The setup program's own file: it carries the payload, and is copied into
  // the folder as BrontalSetup.
  std::string payloadPath;
  std::string setupProgramPath;

  // The sheet's buttons, found by the first page shown.
  wxButton* nextButton = nullptr;
  wxButton* backButton = nullptr;
  wxButton* cancelButton = nullptr;
  wxFont titleFont;

 private:
  std::optional<bool> settingsOnlyBeforeRemoval_;
  ProductDetector detector_;
};

// What texts call the file a payload is read from: its real path.
std::string PayloadName(const std::string& payloadPath);
// Empty when the payload in `payloadPath` is whole; else what is damaged, or
// that the program carries no payload at all, naming the installer by its real path.
std::string InstallerDamage(const std::string& payloadPath);
