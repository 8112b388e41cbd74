#include "UninstallWizardPages.h"

// Removing an installation comes with its own pages; until they exist the
// uninstall wizard has nothing to show.
bool AddUninstallPages(CMyNewInstallerPropertySheet*, CSetupApp&) { return false; }
