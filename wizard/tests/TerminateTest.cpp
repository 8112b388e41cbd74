// Told to end (logout, `kill`, the uninstall) on any page, the wizard ends
// promptly, cleanly, as Cancel would, keeping its window's place.
#include <gtest/gtest.h>

#include "ProgramProfile.h"
#include "TerminatedProgram.h"
#include "WizardStrings.h"
#include "TestPaths.h"

namespace {

TEST(WizardTerminate, EndsCleanlyOnItsFirstPage) {
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  const CProgramProfile profile(kWizardTitle);
  profile.DeleteEntry("WizardPosData", "WindowPlacement");
  TerminatedProgram program({std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerWizard"});
  ASSERT_TRUE(program.WaitForWindow("\"Welcome to Brontal Explorer Wizard")) << program.Errors();
  const auto status = program.Terminate();
  EXPECT_TRUE(program.EndedCleanly(status))
      << TerminatedProgram::Describe(status) << "\n" << program.Errors();
  std::vector<uint8_t> placement;
  EXPECT_TRUE(profile.GetBinary("WizardPosData", "WindowPlacement", &placement)) << "not saved";
}

}  // namespace
