// The setup program's application object: the state the wizard's pages share
// (the choices of the options page, what the detection found, the outcome of
// the installation), the routines the pages drive, and the program's life:
// the wizard of its mode, then, after a completed installation, the explorer's
// first settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include "PayloadArchive.h"
#include "ProductDetection.h"
#include "RunningPrograms.h"

class CMyNewInstallerPropertySheet;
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

class CSetupApp : public wxApp {
 public:
  using ProductDetector = std::function<std::vector<FoundProduct>()>;

  CSetupApp();

  bool OnInit() override;
  // The whole run after the toolkit has started; the program's exit status.
  int InitInstance(const std::vector<std::string>& arguments);

  // The earlier installations; fills foundProducts and earlierVersionFound.
  size_t DetectInstalledProducts();
  // Something was found, but no installation of the setup's: only the settings
  // a copy that ran from its own folder left behind.
  bool FoundSettingsOnly() const;
  // The hive's records by default; tests put their own in.
  void SetProductDetector(ProductDetector detector) { detector_ = std::move(detector); }

  // Looks up the sheet's Next, Back and Cancel buttons; false without a sheet.
  bool FindWizardButtons(CMyNewInstallerPropertySheet* sheet);
  // A balloon at a screen point, texts formatted with the product title.
  void ShowBalloon(const wxPoint& screenPoint, unsigned titleId, unsigned textId);

  // Stores the options page's choices: the folder with the paths built on it.
  void StoreChoices(const std::string& folder, const SetupChoices& boxes);
  // The installation into the chosen folder; `step` hears each step number
  // (1 to 6), the payload callback each extracted file. Fills `outcome`.
  void RunInstallation(const std::function<void(int)>& step, PayloadCallback callback, void* owner);
  // After the wizard closed: the first settings only when the installation
  // completed; after the uninstall wizard, the launcher that reinstalls.
  void AfterWizard();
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

  wxButton* nextButton = nullptr;
  wxButton* backButton = nullptr;
  wxButton* cancelButton = nullptr;
  wxFont titleFont;

 private:
  ProductDetector detector_;
};

// What texts call the file a payload is read from: its real path.
std::string PayloadName(const std::string& payloadPath);
// Empty when the payload in `payloadPath` is whole; else what is damaged,
// naming the installer by its real path.
std::string InstallerDamage(const std::string& payloadPath);

// The setup program's profile: "Software\Brontal\SetupApplication".
inline constexpr char kSetupProfileTitle[] = "SetupApplication";

// The sheet both wizards run in, with its caption and brand text, no pages yet.
CMyNewInstallerPropertySheet* CreateSetupSheet();
// The installation wizard's sheet with its pages, not yet run.
CMyNewInstallerPropertySheet* CreateInstallationWizard(CSetupApp& app);
