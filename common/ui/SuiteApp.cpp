#include "SuiteApp.h"

#include "OutOfMemoryExit.h"

// Both are called inside the toolkit's catch, the exception at hand.
bool CSuiteApp::OnExceptionInMainLoop() {
  ExitIfOutOfMemory();
  return wxApp::OnExceptionInMainLoop();
}

void CSuiteApp::OnUnhandledException() {
  ExitIfOutOfMemory();
  wxApp::OnUnhandledException();
}
