// Each window program started where no window can be shown (no display named,
// an empty name, a display nobody serves): it says so in one line and ends
// with status 1, with no toolkit assert, critical or trap.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "TerminatedProgram.h"
#include "TestPaths.h"

namespace {

struct NoDisplayProgram {
  const char* name;
  std::vector<std::string> argv;
};

std::ostream& operator<<(std::ostream& out, const NoDisplayProgram& program) { return out << program.name; }

class ProgramWithoutDisplay : public ::testing::TestWithParam<NoDisplayProgram> {};

TEST_P(ProgramWithoutDisplay, SaysSoInOneLineAndEndsWithStatusOne) {
  const NoDisplayProgram& p = GetParam();
  // No socket of that number exists: the name is set, the display unreachable.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"unset", {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"}},
      {"empty", {"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY="}},
      {"unreachable", {"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:31999"}},
  };
  for (const auto& [display, prefix] : cases) {
    SCOPED_TRACE(std::string("DISPLAY ") + display);
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), p.argv.begin(), p.argv.end());
    TerminatedProgram program(argv);
    ASSERT_TRUE(program.started());
    const auto status = program.WaitForEnd(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << TerminatedProgram::Describe(status);
    const std::string errors = program.Errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find(": no display: "), std::string::npos) << errors;
    for (const char* noise : {"Gtk-", "Gdk-", "GLib", "assert", "Unhandled"})
      EXPECT_EQ(errors.find(noise), std::string::npos) << errors;
  }
}

const std::string kBinDir = BRONTAL_BIN_DIR;
const std::string kInPlaceArchive = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramWithoutDisplay,
    ::testing::Values(NoDisplayProgram{"explorer", {kBinDir + "/BrontalExplorer"}},
                      NoDisplayProgram{"wizard", {kBinDir + "/BrontalExplorerWizard"}},
                      NoDisplayProgram{"searchzips", {kBinDir + "/BrontalSearchZips"}},
                      NoDisplayProgram{"inplace", {kBinDir + "/BrontalInPlace", kInPlaceArchive, "0"}},
                      NoDisplayProgram{"setup", {kBinDir + "/../tools/BrontalSetup", "-uninstall"}}),
    [](const ::testing::TestParamInfo<NoDisplayProgram>& info) { return std::string(info.param.name); });

}  // namespace
