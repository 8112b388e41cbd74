#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "SetupApp.h"
#include "SetupStrings.h"
#include "StringTable.h"

int main(int argc, char** argv) {
  RegisterProgramStringTable(&kSetupStringTable);
  if (std::getenv("DISPLAY") != nullptr) setenv("GDK_BACKEND", "x11,wayland", 0);
  auto* app = new CSetupApp();
  wxApp::SetInstance(app);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 1;
  }
  wxTheApp->CallOnInit();
  const int status = app->InitInstance(std::vector<std::string>(argv + 1, argv + argc));
  wxEntryCleanup();
  return status;
}
