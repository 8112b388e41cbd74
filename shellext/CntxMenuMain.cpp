// BrontalInPlaceCntxMenu: the context-menu extension as a program the file
// managers' actions call.
//   --menu -- PATH...              the menu for a selection, as JSON (Nautilus)
//   --run zip|unzip N -- PATH...   runs command N if the selection offers it
//   --register | --unregister      the file managers' action files
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ContextMenuJson.h"
#include "ContextMenuLauncher.h"
#include "ContextMenuOptions.h"
#include "ExtensionRegistration.h"
#include "OutOfMemoryExit.h"

namespace {

constexpr char kUsage[] =
    "usage: BrontalInPlaceCntxMenu --menu -- PATH...\n"
    "       BrontalInPlaceCntxMenu --run zip|unzip 0|1|2 -- PATH...\n"
    "       BrontalInPlaceCntxMenu --register | --unregister\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kLaunchUsage;
}

// The paths after "--" at `at`; false when the separator is missing.
bool PathsAfterSeparator(const std::vector<std::string_view>& args, size_t at,
                         std::vector<std::string>* paths) {
  if (at >= args.size() || args[at] != "--") return false;
  paths->assign(args.begin() + static_cast<long>(at) + 1, args.end());
  return true;
}

int Report(const RegistrationReport& report) {
  for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  return report.ok ? 0 : kLaunchFailed;
}

}  // namespace

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalInPlaceCntxMenu");
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string_view verb = args[0];
  std::vector<std::string> paths;

  if (verb == "--menu") {
    if (!PathsAfterSeparator(args, 1, &paths)) return Usage();
    const ContextMenuModel model = BuildContextMenuModel(paths, ReadContextMenuOptions());
    const std::string icon = ContextForLauncher(OwnProgramPath(), {.showIcons = true}).iconFile;
    std::fputs(ContextMenuModelJson(model, icon).c_str(), stdout);
    return 0;
  }
  if (verb == "--run") {
    MenuMode mode{};
    if (args.size() < 3 || !ParseMenuModeWord(args[1], &mode) || !PathsAfterSeparator(args, 3, &paths))
      return Usage();
    if (paths.empty()) return Usage();
    const std::string_view number = args[2];
    std::string error;
    LaunchStatus status = kLaunchRefused;
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '2') {
      status = RunContextMenuCommand(mode, number[0] - '0', paths, ReadContextMenuOptions(),
                                     OwnProgramFolder(), &error);
    } else {
      error = "no command " + std::string(number);
    }
    if (status != kLaunchStarted) std::fprintf(stderr, "BrontalInPlaceCntxMenu: %s\n", error.c_str());
    return status;
  }
  if (verb == "--register" && args.size() == 1) {
    // An account that never had the suite's settings gets the installation's.
    if (!ContextMenuOptionsStored() && !WriteDefaultContextMenuOptions()) {
      std::fprintf(stderr, "BrontalInPlaceCntxMenu: cannot write the context menu's options to the settings hive\n");
      return 1;
    }
    const ContextMenuOptions options = ReadContextMenuOptions();
    return Report(RegisterContextMenu(options, ContextForLauncher(OwnProgramPath(), options)));
  }
  if (verb == "--unregister" && args.size() == 1) return Report(UnregisterContextMenu());
  return Usage();
}
