/*
 * Writes the explorer's first settings under the product key, and registers the context menu again
 * from the saved options. The files that registration writes are then added to the installation
 * manifest so the uninstall removes them.
 */
#include "FirstUserSettings.h"

#include <sys/stat.h>

#include <algorithm>

#include "ContextMenuOptions.h"
#include "ExtensionRegistration.h"
#include "InstallManifest.h"
#include "InstallOperations.h"
#include "ProgramProfile.h"
#include "RegistrationManifest.h"

bool WriteFirstUserSettings() {
  struct Value {
    const char* section;
    const char* name;
    uint32_t data;
  };
  static const Value kValues[] = {
      {"Settings", "StartUpMode", 20},
      {"Settings", "StartUpCheckShowDlg", 0},
      {"Settings\\OptionsPanels", "StartUpCheckShowDlg", 1},
  };
  const CProgramProfile profile(install_names::kProductKey);
  bool all = true;
  // `&& all` comes last so every value is written even after one fails.
  for (const Value& value : kValues) all = profile.WriteInt(value.section, value.name, value.data) && all;
  // The menu's values, with the unzip commands on too: without them an
  // installed suite offers no way to unzip from the file manager.
  return WriteDefaultContextMenuOptions() && all;
}

int RegenerateContextMenu(const std::string& folder, std::string* failure) {
  const std::string launcher = folder + install_names::kContextMenuLauncher;
  struct stat st {};
  // The launcher must be a regular file with at least one execute bit set.
  if (stat(launcher.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) {
    *failure = "Cannot register the context menu: " + launcher + " was not installed.";
    return 1;
  }
  const ContextMenuOptions options = ReadContextMenuOptions();
  const RegistrationReport report = RegisterContextMenu(options, ContextForLauncher(launcher, options));
  // The uninstall removes what the manifest lists, so the new files join it.
  InstallManifest manifest;
  // When no manifest can be opened, `manifest` stays empty and the saved one lists only the
  // context menu files.
  LoadInstallManifest(install_names::kProductKey, &manifest);
  for (const WrittenFile& file : ReadRegistrationManifest().files) {
    // Skips paths already listed, so repeated regeneration adds no duplicates.
    if (std::find(manifest.contextMenuFiles.begin(), manifest.contextMenuFiles.end(), file.path) ==
        manifest.contextMenuFiles.end())
      manifest.contextMenuFiles.push_back(file.path);
  }
  // The manifest is saved before the report is checked, so files written by a partly failed
  // registration are still recorded.
  if (SaveInstallManifest(install_names::kProductKey, manifest) != 0) {
    *failure = "Cannot write the installation manifest.";
    return 1;
  }
  if (!report.ok) {
    *failure = "Cannot register the context menu.";
    for (const auto& line : report.lines) *failure += "\n" + line;
    return 1;
  }
  return 0;
}
