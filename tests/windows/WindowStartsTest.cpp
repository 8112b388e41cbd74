// Each windowed program started ten times under a window manager, closed the
// way a logout closes it: its window comes back exactly where and as large as
// it was left, as the X server sees it, and the toolkit warns of nothing. The
// explorer also comes back where the user dragged it, and as it was given
// when it is closed before the window manager has framed it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "TerminatedProgram.h"
#include "ToolkitWarningsFail.h"
#include "WindowManager.h"
#include "TestPaths.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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

// The programs' own home and folders, removed when the test ends (early too,
// when an assertion fails).
class ProgramHome {
 public:
  explicit ProgramHome(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    for (const char* sub : {"hive", "config", "data", "cache", "runtime"}) fs::create_directories(path_ / sub);
    fs::permissions(path_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  ~ProgramHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  std::vector<std::string> Environment() const {
    return {"HOME=" + path_.string(),
            "BRONTAL_HIVE_DIR=" + (path_ / "hive").string(),
            "XDG_CONFIG_HOME=" + (path_ / "config").string(),
            "XDG_DATA_HOME=" + (path_ / "data").string(),
            "XDG_CACHE_HOME=" + (path_ / "cache").string(),
            "XDG_RUNTIME_DIR=" + (path_ / "runtime").string()};
  }

 private:
  fs::path path_;
};

struct Program {
  const char* name;
  std::vector<std::string> argv;
  const char* title;
};

// The test list shows a case by its name; the default byte dump holds addresses,
// which would rename the tests on every build.
std::ostream& operator<<(std::ostream& out, const Program& program) { return out << program.name; }

class WindowStarts : public ::testing::TestWithParam<Program> {};

// A drift shows over many starts, which the plain build makes; under the
// address sanitizer (four seconds a start) a memory fault shows in the first.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStarts = 3;
#else
constexpr int kStarts = 10;
#endif

TEST_P(WindowStarts, TheWindowComesBackAsItWasLeft) {
  if (Output("command -v xwininfo").empty()) GTEST_SKIP() << "xwininfo missing (x11-utils)";
  TestWindowManager manager;
  if (!manager.started()) GTEST_SKIP() << "no window manager could be started on the display";
  const Program& p = GetParam();
  const ProgramHome home(std::string("window-starts-") + p.name);
  const std::vector<std::string> environment = home.Environment();
  std::optional<Geometry> first;
  for (int start = 1; start <= kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    TerminatedProgram program(p.argv, environment);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitForWindow("\"" + std::string(p.title) + "\""))
        << DisplayWindowTitles() << program.Errors();
    const auto geometry = first ? GeometryComingBackTo(p.title, *first) : SettledGeometry(p.title);
    ASSERT_TRUE(geometry);
    if (!first) first = geometry;
    EXPECT_EQ(*geometry, *first);
    const auto status = program.Terminate();
    ASSERT_TRUE(program.EndedCleanly(status)) << TerminatedProgram::Describe(status) << "\n" << program.Errors();
    EXPECT_EQ(ToolkitLines(program.Errors()), "");
  }
}

// The user's drag of a window's title bar by (dx, dy), through the window
// manager; false when the window or a title bar to hold is not there.
bool DragTitleBar(const std::string& title, int dx, int dy) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  // The window of that title, then the frame the window manager put it in.
  std::function<Window(Window)> find = [&](Window w) -> Window {
    char* name = nullptr;
    if (XFetchName(display, w, &name) != 0 && name != nullptr) {
      const bool same = title == name;
      XFree(name);
      if (same) return w;
    }
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, w, &rootReturn, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = find(children[i]);
    if (children != nullptr) XFree(children);
    return found;
  };
  const Window client = find(root);
  Window frame = client;
  for (Window w = client; w != 0;) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, w, &rootReturn, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == root) {
      frame = w;
      break;
    }
    w = parent;
  }
  XWindowAttributes frameAttributes{};
  int clientX = 0, clientY = 0;
  Window child = 0;
  const bool framed = client != 0 && frame != client && XGetWindowAttributes(display, frame, &frameAttributes) != 0 &&
                      XTranslateCoordinates(display, client, root, 0, 0, &clientX, &clientY, &child) != 0 &&
                      clientY > frameAttributes.y;
  if (framed) {
    const int x = frameAttributes.x + frameAttributes.width / 2;
    const int y = frameAttributes.y + (clientY - frameAttributes.y) / 2;
    const auto step = [&] {
      XSync(display, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    XTestFakeMotionEvent(display, -1, x, y, 0);
    step();
    XTestFakeButtonEvent(display, 1, 1, 0);
    step();
    for (int i = 1; i <= 10; ++i) {
      XTestFakeMotionEvent(display, -1, x + dx * i / 10, y + dy * i / 10, 0);
      step();
    }
    XTestFakeButtonEvent(display, 1, 0, 0);
    step();
  }
  XCloseDisplay(display);
  return framed;
}

const std::string kBin = BRONTAL_BIN_DIR;
// The in-place dialogs show what they would unzip or zip; nothing is written
// before the user presses the button, so a file of the repository serves.
const std::string kArchive = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";
const std::string kFile = std::string(BRONTAL_SOURCE_ROOT) + "/tests/windows/CMakeLists.txt";

// Dragged by its title bar, then closed: the explorer comes back where it was
// left; closed the moment it shows, before the window manager has framed it
// (a logout at once after the start), it comes back as it was given, never
// larger or lower.
TEST(WindowStarts, TheExplorerComesBackWhereItWasDraggedOrGiven) {
  if (Output("command -v xwininfo").empty()) GTEST_SKIP() << "xwininfo missing (x11-utils)";
  TestWindowManager manager;
  if (!manager.started()) GTEST_SKIP() << "no window manager could be started on the display";
  const ProgramHome home("window-drags");
  const std::vector<std::string> environment = home.Environment();
  const char* title = "Brontal Explorer 2.5";
  std::optional<Geometry> left;
  for (int start = 1; start <= 8; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    TerminatedProgram program({kBin + "/BrontalExplorer"}, environment);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.WaitForWindow("\"" + std::string(title) + "\"")) << program.Errors();
    if (start % 3 == 2) {
      // Closed at once: what it was left with last time stays.
      const auto status = program.Terminate();
      ASSERT_TRUE(program.EndedCleanly(status)) << TerminatedProgram::Describe(status) << "\n" << program.Errors();
      continue;
    }
    const auto geometry = left ? GeometryComingBackTo(title, *left) : SettledGeometry(title);
    ASSERT_TRUE(geometry);
    if (left) EXPECT_EQ(*geometry, *left);
    // Back and forth, so it stays on the screen.
    const int sign = start % 2 == 0 ? -1 : 1;
    ASSERT_TRUE(DragTitleBar(title, sign * 40, sign * 30)) << "no title bar to drag";
    left = SettledGeometry(title);
    ASSERT_TRUE(left);
    EXPECT_NE(left->x, geometry->x) << "the drag moved the window";
    const auto status = program.Terminate();
    ASSERT_TRUE(program.EndedCleanly(status)) << TerminatedProgram::Describe(status) << "\n" << program.Errors();
  }
}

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
