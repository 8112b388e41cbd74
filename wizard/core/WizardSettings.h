// The wizard's remembered choices in its profile's "Settings" section.
#pragma once

#include "TaskInfoRecord.h"

// Reads the flags and the log file name into the record (start-up).
void LoadWizardSettings(TaskInfoRecord* record);
// Writes what the extra-parameters page edits; nothing in a scheduled run.
void SaveExtraParameterSettings(const TaskInfoRecord& record);
// The operation page's choice: the stored mode and monitoring flag.
void LoadOperationSettings(TaskInfoRecord* record);
void SaveOperationSettings(const TaskInfoRecord& record);
