// The context-menu options the explorer's settings and setup write, read afresh
// for every menu: a missing key or value reads as 0, any non-zero value is on.
#pragma once

#include <array>

struct ContextMenuOptions {
  bool usage = false;          // ShellCntxMenusUsage: off adds nothing
  bool showIcons = false;      // ShellCntxShowIconswMenus
  bool cascade = false;        // ShellCntxCascadeMenus: one sub-menu
  std::array<bool, 3> addItems{};         // ShellCntxUseAddMenuItem1..3
  std::array<bool, 3> extractionItems{};  // ShellCntxUseExtractionMenuItem1..3
};

// From Software\Brontal\Brontal Explorer v2.5\Settings\ShellCntxMenuOptions.
ContextMenuOptions ReadContextMenuOptions();
