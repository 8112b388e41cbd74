// The wizard's remembered choices: their defaults, and no writing in a scheduled run.
#include <gtest/gtest.h>

#include "ProgramProfile.h"
#include "WizardSettings.h"
#include "WizardStrings.h"

TEST(WizardSettingsTest, DefaultsAndScheduledRunsWriteNothing) {
  SetProgramProfile(kWizardTitle);
  EXPECT_EQ(ProgramProfile().KeyPath(), "Software\\Brontal\\Brontal Explorer Wizard v2.5");
  // A profile of its own, so the runs of the other tests keep their settings.
  SetProgramProfile("Brontal Explorer Wizard settings test");
  ProgramProfile().DeleteSection("Settings");
  TaskInfoRecord record;
  record.Reset();
  LoadWizardSettings(&record);
  EXPECT_EQ(record.logFileName, "MorvikInfo.log");
  EXPECT_EQ(record.fasterCompression + record.deleteAfterZip + record.preventTampering + record.allowLog, 0);

  record.mode = WIZARD_MODE_SCHEDULED;
  record.allowLog = 1;
  record.monitoring = 1;
  SaveExtraParameterSettings(record);
  SaveOperationSettings(record);
  TaskInfoRecord reread;
  LoadWizardSettings(&reread);
  LoadOperationSettings(&reread);
  EXPECT_EQ(reread.allowLog, 0);
  EXPECT_EQ(reread.monitoring, 0);

  record.mode = WIZARD_MODE_EXTRACT;
  record.logFileName = "/logs/task.log";
  SaveExtraParameterSettings(record);
  SaveOperationSettings(record);
  LoadWizardSettings(&reread);
  LoadOperationSettings(&reread);
  EXPECT_EQ(reread.allowLog, 1);
  EXPECT_EQ(reread.logFileName, "/logs/task.log");
  EXPECT_EQ(reread.mode, WIZARD_MODE_EXTRACT);
  EXPECT_EQ(reread.monitoring, 1);
  ProgramProfile().DeleteSection("Settings");
  SetProgramProfile(kWizardTitle);
}
