#include "HeadlessRun.h"

#include <cstdio>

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
  const int refused = OpenScheduledRun(record, &log, &lock, [](int id, const std::string& text) {
    PrintWizardLine(static_cast<unsigned>(id), text);
  });
  if (refused >= 0) return refused;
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
