/*
 * Loads saved settings into the shared record, lets the command line override them, then chooses
 * how to run. A scheduled task runs headless when there is no display or the display cannot be
 * opened. Any other run without a display fails with status 1. Otherwise the toolkit starts with
 * only the program name as its argument, since the command line is already parsed, and the windows
 * run until the sheet closes.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "DisplayStart.h"
#include "HeadlessRun.h"
#include "ProgramProfile.h"
#include "StringTable.h"
#include "TerminateSignal.h"
#include "WizardApp.h"
#include "WizardCommandLine.h"
#include "WizardRunner.h"
#include "WizardSettings.h"
#include "WizardStrings.h"
#include "OutOfMemoryExit.h"

namespace {

// `systemctl --user stop`, logout or kill end a run the way Stop does; the
// windows then close as Cancel would (CloseOnTerminate).
void OnTerminate(int) { WizardStopFlag() = kStopBySignal; }

// A display counts only when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

int main(int argc, char** argv) {
  InstallOutOfMemoryExit("BrontalExplorerWizard");
  RegisterProgramStringTable(&kWizardStringTable);
  SetProgramProfile(kWizardTitle);
  TaskInfoRecord& record = TaskInfo();
  // Reset comes first so that settings and then command-line options build on a known state, with
  // the command line parsed last so it wins.
  record.Reset();
  LoadWizardSettings(&record);
  CWizardCommandLineInfo(&record).ParseAll(std::vector<std::string>(argv + 1, argv + argc));

  // Installed after parsing and before either kind of run, so a stop reaches headless and windowed
  // runs alike.
  InstallTerminateSignals(&OnTerminate);

  const bool scheduled = record.mode == WIZARD_MODE_SCHEDULED;
  if (scheduled && !HasDisplay()) return RunScheduledTaskHeadless(&record);

  std::string noDisplay;
  if (!OpenDisplay(&noDisplay)) {
    if (scheduled) return RunScheduledTaskHeadless(&record);
    std::fprintf(stderr, "%s: no display: %s\n", argv[0], noDisplay.c_str());
    return 1;
  }
  wxApp::SetInstance(new CWizardApp());
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "%s: the toolkit did not start\n", argv[0]);
    return 1;
  }
  wxTheApp->CallOnInit();
  const int status = RunWizardWindows(&record);
  // The toolkit is torn down after the status is taken and before main returns it.
  wxEntryCleanup();
  return status;
}
