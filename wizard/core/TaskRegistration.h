// The scheduling page's work without a display: the task's values, its task
// file and its scheduled job. The file is written first and the job after it;
// when either fails, both are removed. A name already taken (as a job, or as a
// task file when not replacing) moves on to "<name> ClonedTASK <n>".
#pragma once

#include <ctime>
#include <string>

#include "ScheduledTaskParams.h"
#include "TaskInfoRecord.h"

// What the page's controls hold.
struct TaskScheduleChoice {
  std::string name;
  std::string comment;
  scheduler::TaskStart start;
  scheduler::TaskDate end;  // year 0: none
  int frequency = scheduler::kOnce;
  bool replace = true;
};

struct TaskRegistration {
  bool ok = false;
  std::string why;  // when not ok
  bool crontab = false;  // the job is a crontab line, not a systemd timer
};

// $XDG_CONFIG_HOME/brontal/tasks, private to the user (made 0700 when missing);
// empty when it cannot be made private.
std::string TaskFileFolder();
// The task file of a task name in that folder.
std::string TaskFilePathFor(const std::string& folder, const std::string& taskName);

// The login name of the user who runs the wizard.
std::string CurrentUserName();
// Text 136 "Scheduled <operation> <archive name>".
std::string DefaultTaskName(int mode, const std::string& archivePath);
// Text 131 with the program title, the locale's name of the day and the time.
std::string DefaultTaskComment(const std::tm& now);

// Registers the job that runs `programPath /scheduled <task file>` and writes
// its task file (encrypted when the record asks to prevent tampering). On
// success the record holds the name used, the task file and the task's values.
// A job that runs once must start after `now`: its minute would never come.
TaskRegistration RegisterScheduledTask(TaskInfoRecord* record, const TaskScheduleChoice& choice,
                                       const std::string& programPath,
                                       std::time_t now = std::time(nullptr));
// Why a job that runs once cannot start then, or empty.
std::string PassedStartProblem(const TaskScheduleChoice& choice, std::time_t now);
