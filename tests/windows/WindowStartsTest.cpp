// Each windowed program started ten times under a window manager, closed the
// way a logout closes it: its window comes back exactly where and as large as
// it was left, as the X server sees it, and the toolkit warns of nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "TerminatedProgram.h"
#include "ToolkitWarningsFail.h"
#include "WindowManager.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The window's place and size on the screen, its frame left out.
std::optional<Geometry> GeometryOf(const std::string& title) {
  const std::string text = Output("xwininfo -name '" + title + "' 2>/dev/null");
  Geometry g;
  const std::pair<const char*, int*> fields[] = {{"Absolute upper-left X:", &g.x},
                                                 {"Absolute upper-left Y:", &g.y},
                                                 {"Width:", &g.width},
                                                 {"Height:", &g.height}};
  for (const auto& [label, value] : fields) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return std::nullopt;
    *value = std::stoi(text.substr(at + std::string(label).size()));
  }
  return g;
}

// Once the window manager has framed it and the program has put it in place:
// the same geometry seen over a second and a half. A loaded machine may take
// a while to frame the window and the program to set its size again once it
// knows the frame, so a short calm is no proof.
std::optional<Geometry> SettledGeometry(const std::string& title) {
  std::optional<Geometry> last;
  int calm = 0;
  for (int i = 0; i < 200 && calm < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto now = GeometryOf(title);
    calm = now && last && *now == *last ? calm + 1 : 0;
    last = now;
  }
  return last;
}

// A later start: the geometry it was left with, once reached (the frame comes
// when the window manager gets to it), and kept over half a second.
std::optional<Geometry> GeometryComingBackTo(const std::string& title, const Geometry& left) {
  std::optional<Geometry> now;
  int calm = 0;
  for (int i = 0; i < 200 && calm < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    now = GeometryOf(title);
    calm = now && *now == left ? calm + 1 : 0;
  }
  return calm >= 4 ? now : SettledGeometry(title);
}

struct Program {
  const char* name;
  std::vector<std::string> argv;
  const char* title;
};

// The test list shows a case by its name; the default byte dump holds addresses,
// which would rename the tests on every build.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class WindowStarts : public ::testing::TestWithParam<Program> {};

TEST_P(WindowStarts, TheWindowComesBackAsItWasLeft) {
  if (Output("command -v xwininfo").empty()) GTEST_SKIP() << "xwininfo missing (x11-utils)";
  TestWindowManager manager;
  if (!manager.started()) GTEST_SKIP() << "no window manager could be started on the display";
  const Program& p = GetParam();
  const fs::path home = fs::temp_directory_path() / ("window-starts-" + std::to_string(getpid()) + "-" + p.name);
  fs::remove_all(home);
  for (const char* sub : {"hive", "config", "data", "cache", "runtime"}) fs::create_directories(home / sub);
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const std::vector<std::string> environment = {
      "HOME=" + home.string(), "BRONTAL_HIVE_DIR=" + (home / "hive").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_RUNTIME_DIR=" + (home / "runtime").string()};
  std::optional<Geometry> first;
  for (int start = 1; start <= 10; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    TerminatedProgram program(p.argv, environment);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitForWindow("\"" + std::string(p.title) + "\""))
        << TerminatedProgram::WindowTitles() << program.Errors();
    const auto geometry = first ? GeometryComingBackTo(p.title, *first) : SettledGeometry(p.title);
    ASSERT_TRUE(geometry);
    if (!first) first = geometry;
    EXPECT_EQ(*geometry, *first);
    const auto status = program.Terminate();
    ASSERT_TRUE(program.EndedCleanly(status)) << TerminatedProgram::Describe(status) << "\n" << program.Errors();
    EXPECT_EQ(ToolkitLines(program.Errors()), "");
  }
  fs::remove_all(home);
}

const std::string kBin = BRONTAL_BIN_DIR;
// The in-place dialogs show what they would unzip or zip; nothing is written
// before the user presses the button, so a file of the repository serves.
const std::string kArchive = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";
const std::string kFile = std::string(BRONTAL_SOURCE_ROOT) + "/tests/windows/CMakeLists.txt";

INSTANTIATE_TEST_SUITE_P(
    Programs, WindowStarts,
    ::testing::Values(Program{"explorer", {kBin + "/BrontalExplorer"}, "Brontal Explorer 2.5"},
                      Program{"wizard", {kBin + "/BrontalExplorerWizard"}, "Welcome to Brontal Explorer Wizard v2.5"},
                      Program{"searchzips", {kBin + "/BrontalSearchZips"}, "Brontal Explorer Search ZIPs"},
                      Program{"inplace_unzip", {kBin + "/BrontalInPlace", kArchive, "0"},
                              "Brontal Explorer v2.5 - UnZIP In-Place Module"},
                      Program{"inplace_zip", {kBin + "/BrontalInPlace", kFile, "0"},
                              "Brontal Explorer v2.5 - ZIP In-Place Module"}),
    [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
