// Told to end (logout, `kill`, the uninstall) whatever it shows, the explorer
// ends promptly, cleanly, and saves what a normal close saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramProfile.h"
#include "TerminatedProgram.h"

namespace {

namespace fs = std::filesystem;

const std::string kExplorer = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorer";

TEST(ExplorerTerminate, EndsCleanlyWhateverIsOpen) {
  if (TerminatedProgram::WindowTitles().empty()) GTEST_SKIP() << "xwininfo missing (x11-utils)";
  const fs::path work = fs::temp_directory_path() / ("explorer-terminate-" + std::to_string(getpid()));
  fs::create_directories(work);
  const std::string broken = (work / "broken.zip").string();
  std::ofstream(broken) << "not an archive at all\n";

  const struct {
    const char* state;
    int tipAtStart;
    std::vector<std::string> args;
    const char* window;
  } cases[] = {
      {"the start-up tip", 1, {}, "\"Tip of the Day\""},
      {"an error box over the window", 0, {broken}, "\"Warning!\""},
  };
  const CProgramProfile profile(kExplorerProfileTitle);
  for (const auto& c : cases) {
    profile.WriteInt("Tip", "StartUp", static_cast<uint32_t>(c.tipAtStart));
    profile.DeleteEntry("Settings", "WindowPlacement");
    std::vector<std::string> argv = {kExplorer};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TerminatedProgram program(argv);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitForWindow(c.window)) << c.state << "\n" << TerminatedProgram::WindowTitles()
                                                 << program.Errors();
    const auto status = program.Terminate();
    EXPECT_TRUE(program.EndedCleanly(status))
        << c.state << ": " << TerminatedProgram::Describe(status) << "\n" << program.Errors();
    std::vector<uint8_t> placement;
    EXPECT_TRUE(profile.GetBinary("Settings", "WindowPlacement", &placement)) << c.state << ": not saved";
  }
  fs::remove_all(work);
}

}  // namespace
