// Switches every context-menu option on in the hive BRONTAL_HIVE_DIR names, as
// setup leaves them, for the menu latency benchmark.
#include "ProgramProfile.h"

int main() {
  const CProgramProfile profile(kExplorerProfileTitle);
  bool ok = true;
  for (const char* name :
       {"ShellCntxMenusUsage", "ShellCntxShowIconswMenus", "ShellCntxCascadeMenus",
        "ShellCntxUseAddMenuItem1", "ShellCntxUseAddMenuItem2", "ShellCntxUseAddMenuItem3",
        "ShellCntxUseExtractionMenuItem1", "ShellCntxUseExtractionMenuItem2",
        "ShellCntxUseExtractionMenuItem3"})
    ok &= profile.WriteInt("Settings\\ShellCntxMenuOptions", name, 1);
  return ok ? 0 : 1;
}
