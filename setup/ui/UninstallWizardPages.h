// The pages that remove installations: the uninstall wizard's two pages, and
// the removal page the installation wizard's detection page leads to when it
// found earlier versions.
#pragma once

class CMyNewInstallerPropertySheet;
class CSetupSession;

// The uninstall welcome page and the removal page.
void AddUninstallPages(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);
// The installation wizard's removal page, outside the chain of its pages.
void AddRemovalPage(CMyNewInstallerPropertySheet* sheet, CSetupSession& session);
