/*
 * Reads the context-menu switches from the explorer's profile section and holds the defaults
 * written there; each call opens its own CProgramProfile, so nothing is cached between calls.
 */
#include "ContextMenuOptions.h"

#include <cstdint>
#include <string>

#include "ProgramProfile.h"

namespace {
constexpr char kSection[] = "Settings\\ShellCntxMenuOptions";
}

ContextMenuOptions ReadContextMenuOptions() {
  const CProgramProfile profile(kExplorerProfileTitle);
  // Missing keys read as 0, which is off; any non-zero value is on.
  const auto on = [&](const std::string& name) { return profile.GetInt(kSection, name, 0) != 0; };
  ContextMenuOptions options;
  options.usage = on("ShellCntxMenusUsage");
  options.showIcons = on("ShellCntxShowIconswMenus");
  options.cascade = on("ShellCntxCascadeMenus");
  for (int i = 0; i < 3; ++i) {
    // Keys count from 1, so slot 0 reads ShellCntxUseAddMenuItem1.
    options.addItems[i] = on("ShellCntxUseAddMenuItem" + std::to_string(i + 1));
    options.extractionItems[i] = on("ShellCntxUseExtractionMenuItem" + std::to_string(i + 1));
  }
  return options;
}

const std::vector<ContextMenuValue>& DefaultContextMenuValues() {
  static const std::vector<ContextMenuValue> kValues = {
      {"ShellCntxMenusUsage", 1},
      {"ShellCntxCascadeMenus", 0},
      {"ShellCntxShowIconswMenus", 1},
      {"ShellCntxUseAddMenuItem1", 1},
      {"ShellCntxUseAddMenuItem2", 1},
      {"ShellCntxUseAddMenuItem3", 1},
      {"ShellCntxUseExtractionMenuItem1", 1},
      {"ShellCntxUseExtractionMenuItem2", 1},
      {"ShellCntxUseExtractionMenuItem3", 1},
  };
  return kValues;
}

bool ContextMenuOptionsStored() {
  // UINT32_MAX as the default separates an absent key from any stored value, 0 included.
  return CProgramProfile(kExplorerProfileTitle).GetInt(kSection, "ShellCntxMenusUsage", UINT32_MAX) != UINT32_MAX;
}

bool WriteDefaultContextMenuOptions() {
  const CProgramProfile profile(kExplorerProfileTitle);
  bool all = true;
  for (const ContextMenuValue& value : DefaultContextMenuValues())
    all = profile.WriteInt(kSection, value.name, value.data) && all;
  return all;
}
