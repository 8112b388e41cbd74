// Registration of the context menu with the desktop's file managers, per user:
// Dolphin service menus, Nemo actions, Thunar custom actions and a Nautilus
// extension, generated from the options and listed in the manifest. Static files
// cannot read the options, so they are written again whenever the options change.
#pragma once

#include <string>
#include <vector>

#include "ContextMenuOptions.h"
#include "FileManagerFormats.h"

struct RegistrationReport {
  bool ok = true;
  std::vector<std::string> lines;  // one or more per format, or per thing that remains
};

inline constexpr char kCntxMenuIconFile[] = "brontal-cntxmenu.svg";
// The launcher the actions call; it lies beside the explorer.
inline constexpr char kCntxMenuLauncherFile[] = "BrontalInPlaceCntxMenu";

// The launcher's own path and its icon beside it when the option asks for icons.
RegistrationContext ContextForLauncher(const std::string& launcherPath,
                                       const ContextMenuOptions& options);

RegistrationReport RegisterContextMenu(const ContextMenuOptions& options,
                                       const RegistrationContext& context);
// Removes what the manifest lists: files unchanged since they were written and
// our Thunar actions. Not ok, naming each, when anything remains.
RegistrationReport UnregisterContextMenu();

// Whether Nautilus can load Python extensions (python3-nautilus).
bool NautilusPythonInstalled();
