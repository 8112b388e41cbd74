// A suite program ends cleanly when told to (SIGTERM, SIGINT, SIGHUP; see
// TerminateSignal.h), whatever it shows: on its main loop, every message box
// and modal dialog ends as Cancel would, innermost first; a running job stops
// as its Stop does (progress reports poll TerminateRequested()); then the main
// window closes as a normal close does, saving what that saves. The main window
// is closed only once no dialog is open, and no dialog opens after the signal,
// so no dialog on a stack is destroyed with its parent. Called once in each
// program's OnInit.
#pragma once

#include <functional>

// `closeMain` closes the program's main window; it runs once no dialog is open,
// and again every half second while the program still runs (a job may still be
// stopping). Without one, the top window is closed, or the main loop ended
// when there is none.
void CloseMainWindowOnTerminate(std::function<void()> closeMain = {});
