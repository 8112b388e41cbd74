// The wizard's application object and its windows' road: the sheet with the
// pages a mode needs, run modally; the program ends when it closes.
#pragma once

#include "SuiteApp.h"

#include "TaskInfoRecord.h"

class CReportLog;
class CWizardSheet;

class CWizardApp : public CSuiteApp {
 public:
  // The command line was read before the window toolkit started.
  bool OnInit() override;
};

// The sheet of an interactive run with its pages, in the order Next follows.
CWizardSheet* BuildWizardSheet(TaskInfoRecord* record, CReportLog* log);

// Runs the wizard's sheet for the record's mode; the exit status of the program
// (in a scheduled run 0 only when the operation succeeded).
int RunWizardWindows(TaskInfoRecord* record);
