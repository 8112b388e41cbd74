// The context-menu options the explorer's settings and setup write, read afresh
// for every menu: a missing key or value reads as 0, any non-zero value is on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct ContextMenuOptions {
  bool usage = false;          // ShellCntxMenusUsage: off adds nothing
  bool showIcons = false;      // ShellCntxShowIconswMenus
  bool cascade = false;        // ShellCntxCascadeMenus: one sub-menu
  std::array<bool, 3> addItems{};         // ShellCntxUseAddMenuItem1..3
  std::array<bool, 3> extractionItems{};  // ShellCntxUseExtractionMenuItem1..3
};

// From Software\Brontal\Brontal Explorer v2.5\Settings\ShellCntxMenuOptions.
ContextMenuOptions ReadContextMenuOptions();

// The values the setup writes after installing, and `--register` on an account
// that has none yet: the menu on, with icons, without a sub-menu, the first two
// zip commands and all three unzip commands.
struct ContextMenuValue {
  const char* name;
  uint32_t data;
};
const std::vector<ContextMenuValue>& DefaultContextMenuValues();
// Whether the account holds the menu's main switch at all.
bool ContextMenuOptionsStored();
// Writes DefaultContextMenuValues(); false when a value cannot be written.
bool WriteDefaultContextMenuOptions();
