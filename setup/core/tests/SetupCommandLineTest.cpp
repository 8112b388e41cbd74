// Which command lines start the uninstall wizard.
#include "SetupCommandLine.h"

#include <gtest/gtest.h>

// The word matches with one leading '-' or '/', or with none, in any case, and it may follow other
// arguments; "--uninstall", a longer word or another word leave it off.
TEST(SetupCommandLine, TheWordUninstallInAnyFormPicksTheUninstallWizard) {
  const struct {
    std::vector<std::string> arguments;
    bool uninstall;
  } cases[] = {
      {{}, false},
      {{"-uninstall"}, true},
      {{"/uninstall"}, true},
      {{"uninstall"}, true},
      {{"UNINSTALL"}, true},
      {{"-UnInstall"}, true},
      {{"--uninstall"}, false},
      {{"uninstall2"}, false},
      {{"-install"}, false},
      {{"/tmp/archive.zip", "-uninstall"}, true},
  };
  for (const auto& c : cases) {
    // A new parser per case, so only that case's arguments decide the result.
    CSetupCommandLineInfo info;
    info.ParseAll(c.arguments);
    EXPECT_EQ(info.uninstallMode(), c.uninstall) << ::testing::PrintToString(c.arguments);
  }
}
