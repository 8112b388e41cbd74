// A suite program ends cleanly when told to (SIGTERM, SIGINT, SIGHUP; see
// TerminateSignal.h), whatever it shows: on its main loop, every message box
// and modal dialog ends as Cancel would, innermost first; a running job stops
// as its Stop does (progress reports poll TerminateRequested()); then the main
// window closes as a normal close does, saving what that saves (and is asked
// again every half second while a job still stops). The main window
// is closed only once no dialog is open, and no dialog opens after the signal,
// so no dialog on a stack is destroyed with its parent. Called once in each
// program's OnInit.
#pragma once

void CloseMainWindowOnTerminate();
