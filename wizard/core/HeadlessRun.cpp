#include "HeadlessRun.h"

#include <cstdio>
#include <ctime>

#include "ArchiveWriteLock.h"
#include "ReportLog.h"
#include "ScheduledTask.h"
#include "StringTable.h"
#include "TaskLog.h"
#include "WizardRunner.h"
#include "ZipFormatHandler.h"

namespace {
// A scheduled run has no one to press Stop: another writer holding the archive
// longer than this ends the run.
constexpr int kLockWaitSeconds = 600;
}  // namespace

void PrintWizardLine(unsigned id, std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%u: %s\n", id, text.c_str());
}

void PrintWizardMessage(unsigned id) { PrintWizardLine(id, LoadString(id)); }

int RunScheduledTaskHeadless(TaskInfoRecord* record) {
  CReportLog log;
  TaskFileLock lock;
  std::string why;
  const int check = PrepareScheduledTask(record, &log, &lock, std::time(nullptr), &why);
  if (check == TASK_NOT_DUE) return 0;
  if (check == TASK_RUNNING_ELSEWHERE) {
    std::fprintf(stderr, "%s: this task is already running\n", record->commandLineTaskFile.c_str());
    return 1;
  }
  if (check != TASK_READY) {
    PrintWizardLine(static_cast<unsigned>(check), ScheduledTaskRefusalText(check, why));
    return 1;
  }
  LimitArchiveLockWait(kLockWaitSeconds);
  WizardRunDisplay quiet;
  CWizardRunner runner(record, &log, &quiet, MakeZipFormatHandler());
  runner.Begin();
  const int result = runner.Run();
  const WizardCompletion done = runner.Complete(result);
  PrintWizardMessage(static_cast<unsigned>(done.resultTextId));
  for (const std::string& reason : done.reasons) PrintWizardLine(671, reason);
  TaskLogOptions options;
  options.folderForBareName = record->originatingFolder;
  options.fallbackFolder = TaskFileFolder(*record);
  std::string written;
  if (WriteTaskLog(log, result, options, &written) == 1 && written.empty())
    std::fprintf(stderr, "%s: the log page could not be written\n", log.taskInfo().logFileName.c_str());
  return result == 0 ? 0 : 1;
}
