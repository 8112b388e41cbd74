// The uninstall wizard's pages, added to its sheet; false when this build has
// none to add.
#pragma once

class CMyNewInstallerPropertySheet;
class CSetupApp;

bool AddUninstallPages(CMyNewInstallerPropertySheet* sheet, CSetupApp& app);
