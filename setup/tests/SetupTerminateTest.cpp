// Told to end (logout, `kill`) on a page of its wizard, the setup program ends
// promptly and cleanly, as Cancel would.
#include <gtest/gtest.h>

#include "TerminatedProgram.h"

namespace {

TEST(SetupTerminate, EndsCleanlyOnTheUninstallWelcomePage) {
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  TerminatedProgram program({SETUP_PROGRAM, "-uninstall"});
  ASSERT_TRUE(program.WaitForWindow("\"Welcome to Brontal Installer Wizard")) << program.Errors();
  const auto status = program.Terminate();
  EXPECT_TRUE(program.EndedCleanly(status)) << TerminatedProgram::Describe(status) << "\n" << program.Errors();
}

}  // namespace
