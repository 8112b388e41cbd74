// Taskbars and Alt+Tab show each suite program's own picture, and docks match
// its windows to the installed launchers: the window's _NET_WM_ICON is the
// installed SVG (drawn here by librsvg, not by the program's own renderer) and
// its WM_CLASS is the class the launchers name.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <wx/image.h>

#include "InstallOperations.h"
#include "TerminatedProgram.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// The identity one shown window offers a taskbar or dock: the class half of its WM_CLASS hint, and
// its icon list as the window property holds it.
struct WindowIdentity {
  std::string windowClass;
  std::vector<unsigned long> icons;  // _NET_WM_ICON: width, height, then ARGB per pixel, repeated
};

// Reads a property stored in 32-bit format, up to 1 << 22 items, as a list. A missing property, a
// failed call or any other format gives an empty list. Xlib returns 32-bit items as one unsigned
// long each, so the data is copied as longs rather than as 4-byte words.
std::vector<unsigned long> LongProperty(Display* display, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 22, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  // The data is freed whenever it was set, including when the format was not 32.
  if (data) XFree(data);
  return values;
}

// A shown top-level window of process `pid` that carries an icon.
std::optional<WindowIdentity> ShownWindowOf(Display* display, pid_t pid) {
  // Only direct children of the root window are searched, in the order the server returns them.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::optional<WindowIdentity> found;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // Windows that are not currently viewable are skipped, so a hidden or not-yet-mapped window is
    // never chosen.
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    const auto owner = LongProperty(display, children[i], "_NET_WM_PID", XA_CARDINAL);
    // The window's _NET_WM_PID must hold exactly one value, and that value must equal `pid`.
    // Windows without it never match.
    if (owner.size() != 1 || static_cast<pid_t>(owner[0]) != pid) continue;
    WindowIdentity identity;
    identity.icons = LongProperty(display, children[i], "_NET_WM_ICON", XA_CARDINAL);
    XClassHint hint{};
    // Only the class part is kept, and both strings the call allocates are freed. A window without
    // the hint keeps an empty class, which then fails the class check.
    if (XGetClassHint(display, children[i], &hint)) {
      identity.windowClass = hint.res_class ? hint.res_class : "";
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    // A matching window without an icon does not end the search, so a later window of the same
    // process can still be found. The loop stops at the first window that has icons.
    if (!identity.icons.empty()) found = identity;
  }
  if (children) XFree(children);
  return found;
}

// The icon of `size` pixels square, as RGBA.
std::optional<wxImage> IconOfSize(const std::vector<unsigned long>& icons, int size) {
  // Walks the blocks of the icon list; each block is width, height, then width*height pixels.
  // Example: [16, 16, 256 pixels, 48, 48, 2304 pixels] has blocks at 0 and 258, so asking for 48
  // skips 2 + 256 = 258 items and reads pixels from 260. A block whose pixels would run past the
  // end stops the walk, so a truncated list is never read beyond its size.
  for (size_t at = 0; at + 2 <= icons.size();) {
    const auto width = static_cast<size_t>(icons[at]), height = static_cast<size_t>(icons[at + 1]);
    if (at + 2 + width * height > icons.size()) break;
    if (width == static_cast<size_t>(size) && height == static_cast<size_t>(size)) {
      wxImage image(size, size);
      image.InitAlpha();
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          // Pixel (x, y) sits at row-major index y * size + x, after the block's two header
          // values.
          const unsigned long argb = icons[at + 2 + static_cast<size_t>(y * size + x)];
          // Each item packs A, R, G, B from the top byte of its low 32 bits down. Only those bits
          // are used, whatever the width of unsigned long.
          image.SetRGB(x, y, (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff);
          image.SetAlpha(x, y, (argb >> 24) & 0xff);
        }
      return image;
    }
    at += 2 + width * height;
  }
  return std::nullopt;
}

// Rasterises the SVG with the rsvg-convert tool into a PNG in the test temporary folder, named by
// process id, then loads it and deletes it. Gives nothing if the tool fails or the file cannot be
// read.
std::optional<wxImage> RenderedByLibrsvg(const fs::path& svg, int size) {
  const fs::path png = fs::path(::testing::TempDir()) / ("icon-" + std::to_string(getpid()) + ".png");
  // Both paths are wrapped in single quotes for the shell, so spaces in them do not split the
  // arguments.
  const std::string command = "rsvg-convert -w " + std::to_string(size) + " -h " + std::to_string(size) + " -o '" +
                              png.string() + "' '" + svg.string() + "'";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  // The PNG handler is registered only on the first call; later calls find it already there.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxImage image(png.string(), wxBITMAP_TYPE_PNG);
  fs::remove(png);
  if (!image.IsOk()) return std::nullopt;
  // Gets an alpha channel when the PNG had none, so MeanDifference can read alpha from both
  // pictures alike.
  if (!image.HasAlpha()) image.InitAlpha();
  return image;
}

// Mean difference per channel, both pictures laid over mid grey.
double MeanDifference(const wxImage& a, const wxImage& b) {
  // Only a's size is read, so b must be at least as large. Every pixel is laid over grey 128
  // first, so fully transparent pixels compare equal whatever their colour. Example: red 255 gives
  // 128 at alpha 0, 255 at alpha 255, and (255*128 + 128*127)/255 ≈ 191.7 at alpha 128.
  double total = 0;
  const int w = a.GetWidth(), h = a.GetHeight();
  auto over = [](int colour, int alpha) { return (colour * alpha + 128 * (255 - alpha)) / 255.0; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      total += std::abs(over(a.GetRed(x, y), a.GetAlpha(x, y)) - over(b.GetRed(x, y), b.GetAlpha(x, y)));
      total += std::abs(over(a.GetGreen(x, y), a.GetAlpha(x, y)) - over(b.GetGreen(x, y), b.GetAlpha(x, y)));
      total += std::abs(over(a.GetBlue(x, y), a.GetAlpha(x, y)) - over(b.GetBlue(x, y), b.GetAlpha(x, y)));
    }
  // The result is the mean difference per channel sample, from 0 to 255; the test below accepts
  // anything under 10.
  return total / (3.0 * w * h);
}

TEST(ProgramWindowIdentity, EachProgramShowsItsOwnPictureAndTheClassItsLaunchersName) {
  // The reference pictures need the rsvg-convert tool, so without it the test fails here rather
  // than at the first comparison.
  ASSERT_EQ(std::system("rsvg-convert --version >/dev/null 2>&1"), 0) << "rsvg-convert missing (librsvg2-bin)";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const fs::path source = BRONTAL_SOURCE_ROOT;
  const fs::path bin = BRONTAL_BIN_DIR;
  // Each row gives the command to start, the WM_CLASS its window must carry, and the SVG its icon
  // must match.
  const struct {
    std::vector<std::string> argv;
    const char* windowClass;
    fs::path picture;
  } programs[] = {
      {{(bin / install_names::kExplorer).string()}, install_names::kExplorer,
       source / "resources/icons/brontal-explorer.svg"},
      {{(bin / install_names::kSearchZips).string()}, install_names::kSearchZips,
       source / "resources/icons/brontal-searchzips.svg"},
      {{(bin / install_names::kWizard).string()}, install_names::kWizard, source / "resources/icons/brontal-wizard.svg"},
      // Started from the file manager's context menu, it shows that menu entry's picture.
      {{(bin / "BrontalInPlace").string()}, "BrontalInPlace", source / "shellext/resources/brontal-cntxmenu.svg"},
      {{SETUP_PROGRAM, "-uninstall"}, install_names::kSetupProgram, source / "resources/icons/brontal-explorer.svg"},
  };
  // Programs start one at a time. Each window is polled every 100 ms for up to 60 seconds, and the
  // program is terminated before the next one starts.
  for (const auto& p : programs) {
    TerminatedProgram program(p.argv);
    ASSERT_TRUE(program.started()) << p.argv[0];
    std::optional<WindowIdentity> window;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      window = ShownWindowOf(display, program.pid());
    }
    ASSERT_TRUE(window) << p.argv[0] << " showed no window with an icon\n" << program.Errors();
    EXPECT_EQ(window->windowClass, p.windowClass);
    // All three sizes must be present in the icon list, and each is compared with the SVG rendered
    // at that same size.
    for (const int size : {16, 48, 256}) {
      const std::optional<wxImage> shown = IconOfSize(window->icons, size);
      ASSERT_TRUE(shown) << p.argv[0] << ": no " << size << "px icon";
      const std::optional<wxImage> expected = RenderedByLibrsvg(p.picture, size);
      ASSERT_TRUE(expected) << p.picture;
      // Two rasterisers differ only along anti-aliased edges.
      EXPECT_LT(MeanDifference(*shown, *expected), 10.0) << p.argv[0] << " at " << size << "px";
    }
    program.Terminate();
  }
  XCloseDisplay(display);
}

}  // namespace
