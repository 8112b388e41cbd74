// The setup program's application object: the session its wizard's pages
// share, and the program's life: the wizard of its mode, then, after a
// completed installation, the explorer's first settings.
#pragma once

#include <string>
#include <vector>

#include "SuiteApp.h"

#include "SetupSession.h"
#include "SuiteKeys.h"

class CMyNewInstallerPropertySheet;

class CSetupApp : public CSuiteApp, public CSetupSession {
 public:
  bool OnInit() override;
  // The whole run after the toolkit has started; the program's exit status.
  int InitInstance(const std::vector<std::string>& arguments);

  // After the wizard closed: the first settings only when the installation
  // completed; after the uninstall wizard, the launcher that reinstalls.
  void AfterWizard();
};

// The setup program's profile: "Software\Brontal\SetupApplication".
inline constexpr const char* kSetupProfileTitle = suite_keys::kSetup;

// The sheet both wizards run in, with its caption and brand text, no pages yet.
CMyNewInstallerPropertySheet* CreateSetupSheet();
// The installation wizard's sheet with its pages, not yet run.
CMyNewInstallerPropertySheet* CreateInstallationWizard(CSetupSession& session);
