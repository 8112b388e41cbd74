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
  // The failures under the error's number; what became of the archive, after
  // a run that went well, under the result's.
  const unsigned reasonId = done.resultTextId == 118 ? 671u : static_cast<unsigned>(done.resultTextId);
  for (const std::string& reason : done.reasons) PrintWizardLine(reasonId, reason);
  TaskLogOptions options;
  options.folderForBareName = record->originatingFolder;
  options.fallbackFolder = TaskFileFolder(*record);
  TaskLogWhere where;
  WriteTaskLog(log, result, options, nullptr, &where);
  if (where.id != 0) PrintWizardLine(where.id, where.text);
  return result == 0 ? 0 : 1;
}
