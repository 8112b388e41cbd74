/*
 * Loads and saves the wizard's remembered choices in the profile's Settings section: four flags,
 * the log file name, the operation mode and the monitoring flag. Each flag read through Flag comes
 * back as 0 or 1. Both save functions return before writing anything in a scheduled run, so a
 * scheduled task's values never replace what the interactive wizard stored.
 */
#include "WizardSettings.h"

#include "ProgramProfile.h"

namespace {
constexpr char kSection[] = "Settings";
constexpr char kDefaultLogFileName[] = "MorvikInfo.log";

// Any nonzero stored value, such as 5 or -1, reads as 1, and a missing key reads as 0.
int Flag(const char* name) { return ProgramProfile().GetInt(kSection, name, 0) != 0 ? 1 : 0; }
}  // namespace

void LoadWizardSettings(TaskInfoRecord* record) {
  record->fasterCompression = Flag("UseFasterCompression");
  record->deleteAfterZip = Flag("DeleteFilesAfterZIP");
  record->preventTampering = Flag("MorvikPreventTampering");
  record->allowLog = Flag("Morvik_AllowLog");
  // A missing name falls back to the default file name, which has no folder part.
  record->logFileName = ProgramProfile().GetString(kSection, "Morvik_LogFileName", kDefaultLogFileName);
}

void SaveExtraParameterSettings(const TaskInfoRecord& record) {
  if (record.mode == WIZARD_MODE_SCHEDULED) return;
  const CProgramProfile& profile = ProgramProfile();
  profile.WriteInt(kSection, "UseFasterCompression", record.fasterCompression);
  profile.WriteInt(kSection, "DeleteFilesAfterZIP", record.deleteAfterZip);
  profile.WriteInt(kSection, "MorvikPreventTampering", record.preventTampering);
  profile.WriteInt(kSection, "Morvik_AllowLog", record.allowLog);
  profile.WriteString(kSection, "Morvik_LogFileName", record.logFileName);
}

void LoadOperationSettings(TaskInfoRecord* record) {
  // The mode is not normalized like the flags: whatever integer is stored becomes the mode, and a
  // missing key gives 0.
  record->mode = static_cast<int>(ProgramProfile().GetInt(kSection, "WizardOperationRdButon", 0));
  record->monitoring = Flag("WizardTaskMonitoring");
}

void SaveOperationSettings(const TaskInfoRecord& record) {
  if (record.mode == WIZARD_MODE_SCHEDULED) return;
  const CProgramProfile& profile = ProgramProfile();
  profile.WriteInt(kSection, "WizardOperationRdButon", static_cast<uint32_t>(record.mode));
  profile.WriteInt(kSection, "WizardTaskMonitoring", record.monitoring);
}
