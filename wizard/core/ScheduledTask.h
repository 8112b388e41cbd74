// The start of a scheduled run: the task file named on the command line is
// found, locked for this run and read into the record.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "ReportLog.h"
#include "TaskInfoRecord.h"

// An exclusive lock on a task file for the life of one run.
class TaskFileLock {
 public:
  TaskFileLock() = default;
  ~TaskFileLock();
  TaskFileLock(const TaskFileLock&) = delete;
  TaskFileLock& operator=(const TaskFileLock&) = delete;

  // False when the file cannot be opened or another run holds it.
  bool Acquire(const std::string& path);
  bool held() const { return fd_ >= 0; }
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

enum ScheduledTaskCheck : int {
  TASK_READY = 0,
  TASK_RUNNING_ELSEWHERE = -1,    // another run of this task holds its file
  TASK_NOT_DUE = -2,              // outside the task's start and end: end quietly
  TASK_NO_FILE_NAMED = 103,
  TASK_FILE_MISSING = 630,
  TASK_FILE_REFUSED = 102,
  TASK_FILE_READ_FAILED = 627,
};

// Finds, locks and reads the record's command-line task file and checks that
// `now` lies within the task's start and end; on success the log has the
// verification event and the task's values, and the run stands in the task's
// originating folder. Otherwise the message number.
// `why`, when given, gets the reason a task file that exists was refused
// (a file others can change, say); empty when only its content failed.
int PrepareScheduledTask(TaskInfoRecord* record, CReportLog* log, TaskFileLock* lock,
                         std::time_t now = std::time(nullptr), std::string* why = nullptr);
// The text of a refusal: the reason when there is one, else message `check`.
std::string ScheduledTaskRefusalText(int check, const std::string& why);

// The opening every scheduled run shares, with or without windows: the task
// prepared as PrepareScheduledTask does it. -1 when the run goes on; otherwise
// the program's exit status, after a refused task was handed to `refuse` with
// its message number and text (a run of the task already under way is told on
// stderr, a task not due ends quietly).
int OpenScheduledRun(TaskInfoRecord* record, CReportLog* log, TaskFileLock* lock,
                     const std::function<void(int id, const std::string& text)>& refuse);

// The folder of the record's command-line task file ("" without one).
std::string TaskFileFolder(const TaskInfoRecord& record);

// Beside the task file; its time is that of the task's last run. A task file
// written anew (registered again) has none: its own time stands for it.
std::string LastRunStamp(const std::string& taskFile);

// The values of the task the log reports.
ReportTaskInfo TaskInfoForLog(const TaskInfoRecord& record);
