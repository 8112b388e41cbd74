// The context menu as each file manager's static action files describe it:
// Dolphin service menus, Nemo actions, Thunar custom actions and a Nautilus
// extension. Every action runs the launcher with fixed words and the file
// manager's %F; the launcher checks the command against the selection.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "ContextMenuModel.h"

struct RegistrationContext {
  std::string launcherPath;
  std::string iconFile;  // empty: no icon
};

struct GeneratedFile {
  std::string path;
  std::string text;
  mode_t mode = 0644;
};

struct ThunarAction {
  std::string uniqueId;  // "brontal-..."
  std::string name;
  std::string submenu;   // empty: in the menu itself
  std::string icon;
  std::string command;
  std::string description;
  std::string patterns;
  std::string range;
  bool directories = false;
};

inline constexpr char kOwnActionPrefix[] = "brontal-";

// The enabled commands of both modes with their fixed labels, unzip first.
std::vector<ContextMenuCommand> StaticCommands(const ContextMenuOptions& options);
// The launcher's argument vector for a command, before the selected paths.
std::vector<std::string> LauncherCommand(const std::string& launcherPath,
                                         const ContextMenuCommand& command);

std::string DolphinFolder();
std::string NemoFolder();
std::string ThunarActionsFile();
std::string NautilusExtensionFile();

std::vector<GeneratedFile> DolphinServiceMenus(const ContextMenuOptions& options,
                                               const RegistrationContext& context);
std::vector<GeneratedFile> NemoActions(const ContextMenuOptions& options,
                                       const RegistrationContext& context);
std::vector<ThunarAction> ThunarActions(const ContextMenuOptions& options,
                                        const RegistrationContext& context);
GeneratedFile NautilusExtension(const RegistrationContext& context);

// A word as GLib's shell parser reads it back ('...' with '\'' for a quote).
std::string ShellQuote(std::string_view word);
