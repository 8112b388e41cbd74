// A scheduled run without a display: no window toolkit at all. Each message
// goes to stderr as one line with its number; the log page is written but not
// opened. Exit status 0 when the operation succeeded, else 1, with the reason
// on stderr and in the log. Another program changing the archive is waited
// for, up to a limit.
#pragma once

#include "TaskInfoRecord.h"

// Prints message `id` of the wizard's string table as "<id>: <text>".
void PrintWizardMessage(unsigned id);

int RunScheduledTaskHeadless(TaskInfoRecord* record);
