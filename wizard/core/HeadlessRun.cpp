#include "HeadlessRun.h"

#include <cstdio>

#include "ArchiveWriteLock.h"
#include "ReportLog.h"
#include "ResultCodes.h"
#include "ScheduledTask.h"
#include "StringTable.h"
#include "TaskLog.h"
#include "WizardRunner.h"
#include "ZipBackend.h"

namespace {
// A scheduled run has no one to press Stop: another writer holding the archive
// longer than this ends the run.
constexpr int kLockWaitSeconds = 600;
}  // namespace

void PrintWizardMessage(unsigned id) {
  std::string text = LoadString(id);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%u: %s\n", id, text.c_str());
}

int RunScheduledTaskHeadless(TaskInfoRecord* record) {
  CReportLog log;
  TaskFileLock lock;
  const int check = PrepareScheduledTask(record, &log, &lock);
  if (check == TASK_NOT_DUE) return 0;
  if (check == TASK_RUNNING_ELSEWHERE) {
    std::fprintf(stderr, "%s: this task is already running\n", record->commandLineTaskFile.c_str());
    return 1;
  }
  if (check != TASK_READY) {
    PrintWizardMessage(static_cast<unsigned>(check));
    return 1;
  }
  LimitArchiveLockWait(kLockWaitSeconds);
  WizardRunDisplay quiet;
  CWizardRunner runner(record, &log, &quiet, MakeZipEntryPoints());
  runner.Begin();
  const int result = runner.Run();
  runner.Complete(result);
  if (result != AR_OK) {
    std::fprintf(stderr, "%s: %s\n", record->archivePath.c_str(), ExtractionErrorText(result));
    log.AddEvent(ExtractionErrorText(result), record->archivePath.c_str());
  }
  TaskLogOptions options;
  options.folderForBareName = record->originatingFolder;
  WriteTaskLog(log, result, options);
  return result == 0 ? 0 : 1;
}
