#include "ContextMenuOptions.h"

#include <string>

#include "ProgramProfile.h"

namespace {
constexpr char kSection[] = "Settings\\ShellCntxMenuOptions";
}

ContextMenuOptions ReadContextMenuOptions() {
  const CProgramProfile profile(kExplorerProfileTitle);
  const auto on = [&](const std::string& name) { return profile.GetInt(kSection, name, 0) != 0; };
  ContextMenuOptions options;
  options.usage = on("ShellCntxMenusUsage");
  options.showIcons = on("ShellCntxShowIconswMenus");
  options.cascade = on("ShellCntxCascadeMenus");
  for (int i = 0; i < 3; ++i) {
    options.addItems[i] = on("ShellCntxUseAddMenuItem" + std::to_string(i + 1));
    options.extractionItems[i] = on("ShellCntxUseExtractionMenuItem" + std::to_string(i + 1));
  }
  return options;
}
