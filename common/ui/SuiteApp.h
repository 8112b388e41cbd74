// The application class of the suite's window programs: memory that runs out
// inside a window's event (a std::bad_alloc, a thread that cannot start) ends
// the program with the suite's memory line and exit status 1, not with the
// toolkit's "unhandled exception" and a signal.
#pragma once

#include <wx/app.h>

class CSuiteApp : public wxApp {
 public:
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;
};
