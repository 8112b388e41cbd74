// What the context menu offers for a selection of local paths: nothing, or up to
// three zip or unzip commands, plain or in one sub-menu. Every file manager's
// menu and the launcher's check of a chosen command come from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ContextMenuOptions.h"

enum class MenuMode { kZip, kUnzip };

std::string_view MenuModeWord(MenuMode mode);  // "zip", "unzip"
bool ParseMenuModeWord(std::string_view word, MenuMode* mode);

struct ContextMenuCommand {
  MenuMode mode = MenuMode::kZip;
  int commandNumber = 0;     // 0..2, the number on the started program's command line
  std::string label;
  unsigned helpStringId = 0;
  std::string helpText;
  std::string programFile;   // started beside the launcher
  int32_t listKind = 0;      // 0: the program asks first, 1: it runs at once
};

struct ContextMenuModel {
  MenuMode mode = MenuMode::kZip;
  bool cascade = false;
  std::string submenuCaption;
  bool showIcons = false;
  std::vector<ContextMenuCommand> commands;  // in menu order; empty: nothing is shown
};

inline constexpr char kInPlaceProgram[] = "BrontalInPlace";
inline constexpr char kExplorerProgram[] = "BrontalExplorer";

// Command `commandNumber` of `mode` with its fixed label; the named item carries
// the label without a name, as static menus show it.
ContextMenuCommand FixedCommand(MenuMode mode, int commandNumber);
std::string SubmenuCaption(MenuMode mode);

ContextMenuModel BuildContextMenuModel(const std::vector<std::string>& paths,
                                       const ContextMenuOptions& options);

// The in-place program's test of an archive name: the file name's extension, cut
// to four characters, is ".zip" in any case (so ".zipx" passes, "notes.zip.txt" not).
bool HasZipExtension(std::string_view path);
// The archive name a zip command proposes, for display: one item's name part, or
// the folder name of several, "NewZIP" in "/"; with ".zip".
std::string OneItemArchiveName(std::string_view path);
std::string ManyItemsArchiveName(std::string_view firstPath);
// True inside (or at) a folder of XDG menu entries, where no commands are offered.
bool IsInApplicationsFolder(std::string_view path);
