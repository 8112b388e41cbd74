// Told to end (logout, `kill`, the uninstall), the search program ends promptly,
// cleanly, and saves what a normal close saves.
#include <gtest/gtest.h>

#include "ProgramProfile.h"
#include "TerminatedProgram.h"
#include "TestPaths.h"

namespace {

TEST(SearchZipsTerminate, EndsCleanlyAndSavesItsState) {
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  const CProgramProfile profile("Brontal Explorer FindZips\\Brontal Explorer Search ZIPs");
  profile.DeleteEntry("Settings", "RuntimesSearchFindZIPs");
  TerminatedProgram program({std::string(BRONTAL_BIN_DIR) + "/BrontalSearchZips"});
  ASSERT_TRUE(program.WaitForWindow("\"Brontal Explorer Search ZIPs")) << program.Errors();
  const auto status = program.Terminate();
  EXPECT_TRUE(program.EndedCleanly(status))
      << TerminatedProgram::Describe(status) << "\n" << program.Errors();
  EXPECT_EQ(profile.GetInt("Settings", "RuntimesSearchFindZIPs", 0), 1u) << "not saved";
}

}  // namespace
