#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "SetupApp.h"
#include "SetupCommandLine.h"
#include "SetupStrings.h"
#include "StringTable.h"
#include "OutOfMemoryExit.h"

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalInstaller");
  RegisterProgramStringTable(&kSetupStringTable);
  if (std::getenv("DISPLAY") != nullptr) setenv("GDK_BACKEND", "x11,wayland", 0);
  auto* app = new CSetupApp();
  wxApp::SetInstance(app);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!wxEntryStart(wxArgc, wxArgv)) {
    // A damaged installer is told as such wherever it runs.
    CSetupCommandLineInfo commandLine;
    commandLine.ParseAll(arguments);
    // (wx has deleted the application object by now.)
    const std::string damage =
        commandLine.uninstallMode() ? std::string() : InstallerDamage(CPayloadArchive::OwnImagePath());
    if (!damage.empty()) std::fprintf(stderr, "%s\n", damage.c_str());
    else std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 1;
  }
  wxTheApp->CallOnInit();
  const int status = app->InitInstance(arguments);
  wxEntryCleanup();
  return status;
}
