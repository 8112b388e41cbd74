// SIGTERM, SIGINT and SIGHUP (logout, `kill`, `systemctl stop`, the uninstall)
// become a request to end: a flag any thread can poll and one byte on a pipe an
// event loop can watch. The handler does nothing else, so it stays
// async-signal-safe; the program ends itself from its own loop.
#pragma once

// SIGXFSZ is ignored too: a write past the file size limit then fails with
// EFBIG, which the program tells, rather than ending it.
// Installs the handlers once per process (later calls only set `inHandler`).
// `inHandler`, when given, runs inside the signal handler and must itself be
// async-signal-safe (a store to a lock-free atomic).
void InstallTerminateSignals(void (*inHandler)(int signal) = nullptr);

// Whether one of the signals arrived.
bool TerminateRequested();
// The file descriptor that becomes readable when a signal arrives, or -1 before
// the handlers are installed. Reading it is left to DrainTerminateWakeUp.
int TerminateWakeUpFd();
void DrainTerminateWakeUp();

// For tests: forget an earlier request (and stop the closing it began).
void ResetTerminateRequest();
