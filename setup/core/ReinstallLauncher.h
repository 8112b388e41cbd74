// After the uninstall wizard: a menu launcher that starts the setup program
// again, so the suite can be reinstalled from the menu. Only when the setup
// file still exists outside a temporary folder (an uninstall from the installed
// copy removed that copy); the launcher goes into the manifest, so the next
// uninstall removes it.
#pragma once

#include <string>
#include <vector>

inline constexpr char kReinstallLauncherName[] = "Reinstall Brontal Explorer v2.5";

// The setup program's own file as the system names it; empty when it was
// deleted while running.
std::string RunningSetupFile();

// $TMPDIR, /tmp, /var/tmp.
std::vector<std::string> TemporaryFolders();

// Whether a launcher should point at `setupFile`: an existing file outside
// the temporary folders.
bool SetupFileLasts(const std::string& setupFile,
                    const std::vector<std::string>& temporaryFolders = TemporaryFolders());

// Writes the launcher into $XDG_DATA_HOME/applications when SetupFileLasts.
// 0 written, -1 not wanted, else an errno value.
int CreateReinstallLauncher(const std::string& setupFile,
                            const std::vector<std::string>& temporaryFolders = TemporaryFolders());

// Where that launcher is written.
std::string ReinstallLauncherPath();
// Removes the launcher once the suite is installed again: it would offer to
// install what is there. Only a file that is that launcher goes; true when
// none is left (none was there, or it went).
bool RemoveReinstallLauncher();
