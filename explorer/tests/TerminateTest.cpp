// Told to end (logout, `kill`, the uninstall) whatever it shows, the explorer
// ends promptly, cleanly, and saves what a normal close saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <wx/weakref.h>

#include "Accelerators.h"
#include "CloseOnTerminate.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "MyResizePropSheet.h"
#include "ProgramProfile.h"
#include "TemporaryHive.h"
#include "TerminateSignal.h"
#include "TerminatedProgram.h"
#include "UserDrivenWindow.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// The explorer runs as a separate process here, so the signal ends a real program with its own
// event loop and not this test.
const std::string kExplorer = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorer";

using ExplorerTerminate = ExplorerFrameTest;

TEST_F(ExplorerTerminate, EndsCleanlyWhateverIsOpen) {
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  // The process id in the folder name keeps concurrent runs from sharing one folder.
  const fs::path work = fs::temp_directory_path() / ("explorer-terminate-" + std::to_string(getpid()));
  fs::create_directories(work);
  const std::string broken = (work / "broken.zip").string();
  // Plain text under a .zip name, so passing it on the command line raises the "Warning!" box of
  // the second case.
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
    // Each case sets the start-up tip and deletes the saved placement before starting, so a
    // placement found afterwards was written by this run's ending.
    profile.WriteInt("Tip", "StartUp", static_cast<uint32_t>(c.tipAtStart));
    profile.DeleteEntry("Settings", "WindowPlacement");
    std::vector<std::string> argv = {kExplorer};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TerminatedProgram program(argv);
    ASSERT_TRUE(program.started());
    // The signal is sent only once the window with this quoted title is on the display, so the
    // program ends while showing it.
    ASSERT_TRUE(program.WaitForWindow(c.window)) << c.state << "\n" << DisplayWindowTitles()
                                                 << program.Errors();
    const auto status = program.Terminate();
    EXPECT_TRUE(program.EndedCleanly(status))
        << c.state << ": " << TerminatedProgram::Describe(status) << "\n" << program.Errors();
    std::vector<uint8_t> placement;
    EXPECT_TRUE(profile.GetBinary("Settings", "WindowPlacement", &placement)) << c.state << ": not saved";
  }
  fs::remove_all(work);
}

// In the program's own process: the settings sheet open when the signal comes
// ends as Cancel (nothing it shows is stored), then the window closes.
TEST_F(ExplorerTerminate, TheSettingsSheetEndsAsCancelThenTheWindowCloses) {
  TemporaryHive hive;
  AnswerMessageBoxesUnseen();
  settings_.Load();
  OpenFrame();
  // The weak reference clears when the frame is destroyed, which is what ends the five-second wait
  // loop below.
  wxWeakRef<CMainFrame> alive(frame_);
  CloseMainWindowOnTerminate();

  UserScript user;
  bool sheetShown = false;
  user.Then<CMyResizePropSheet>([&](wxDialog&) {
    sheetShown = true;
    // Sent from the script's handler, so the signal arrives while the settings sheet is modal.
    kill(getpid(), SIGTERM);
  });
  // Opens the settings sheet, which the script above answers.
  user::Command(frame_, WindowCommandId(1694));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (alive && std::chrono::steady_clock::now() < deadline) wxYield();
  EXPECT_TRUE(sheetShown);
  EXPECT_FALSE(alive) << "the window stayed open";
  EXPECT_TRUE(profile_.ReadBinary("Settings", "WindowPlacement").has_value()) << "the close saved the window";
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();

  // Cleared before CloseFrame so the request raised by the signal does not carry into the rest of
  // the run.
  ResetTerminateRequest();
  CloseFrame();
}

}  // namespace
