/*
 * Starts the setup program: it registers the out-of-memory exit and the string table, then opens a
 * display. Without a display it writes either the installer's damage or the display failure to
 * stderr and exits with 1. Otherwise it starts wxWidgets with only the program's name, calls
 * OnInit, runs InitInstance with the real arguments and returns that status.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "DisplayStart.h"
#include "SetupApp.h"
#include "SetupCommandLine.h"
#include "SetupStrings.h"
#include "StringTable.h"
#include "OutOfMemoryExit.h"

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalInstaller");
  RegisterProgramStringTable(&kSetupStringTable);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string noDisplay;
  if (!OpenDisplay(&noDisplay)) {
    // A damaged installer is told as such wherever it runs.
    CSetupCommandLineInfo commandLine;
    commandLine.ParseAll(arguments);
    const std::string damage =
        commandLine.uninstallMode() ? std::string() : InstallerDamage(CPayloadArchive::OwnImagePath());
    if (!damage.empty()) std::fprintf(stderr, "%s\n", damage.c_str());
    else std::fprintf(stderr, "%s: no display: %s\n", argv[0], noDisplay.c_str());
    return 1;
  }
  auto* app = new CSetupApp();
  wxApp::SetInstance(app);
  // The arguments are the program's own, none of them the toolkit's.
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "%s: the toolkit did not start\n", argv[0]);
    return 1;
  }
  wxTheApp->CallOnInit();
  const int status = app->InitInstance(arguments);
  wxEntryCleanup();
  return status;
}
