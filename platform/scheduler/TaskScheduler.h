// Registers and removes the user's scheduled jobs: systemd user timers when a
// systemd user manager answers, else lines in the user's crontab, else nothing.
// The tools run as argument vectors; nothing goes through a shell here.
#pragma once

#include <string>
#include <vector>

#include "ScheduledTaskParams.h"

namespace scheduler {

enum class SchedulerBackEnd { kNone, kSystemd, kCrontab };
// systemd when `systemctl --user show-environment` succeeds, crontab when it is
// installed, else none.
SchedulerBackEnd DetectBackEnd();

enum class ScheduleOutcome { kDone, kExists, kFailed };
struct ScheduleResult {
  ScheduleOutcome outcome = ScheduleOutcome::kFailed;
  std::string why;  // for kFailed
  SchedulerBackEnd backEnd = SchedulerBackEnd::kNone;  // the one that was asked
  bool ok() const { return outcome == ScheduleOutcome::kDone; }
};

// Why a task name cannot be used, or empty: it becomes a unit name, a crontab
// tag and a file name, so it must not be empty, ".", "..", hold "/" or control
// characters, or make a unit name longer than 255 bytes.
std::string TaskNameProblem(const std::string& name);

// A job of that name replaces an existing one unless `failIfExists` (then kExists).
// A failure leaves no part of the new job behind.
ScheduleResult CreateScheduledTask(const ScheduledTaskParams& params, const std::string& name,
                                   bool failIfExists);
// Removes the job (its units or its crontab line).
ScheduleResult DeleteScheduledTask(const std::string& name);

// Removes every job the suite made, under both back ends: its timers disabled
// and its units deleted (they lie in this configuration folder), its tagged
// crontab lines dropped (other lines stay). With `taskFolder`, only the
// crontab lines that run a task file in that folder: the user's crontab also
// serves the tasks of other configuration folders. What could not be removed,
// one line each; empty when all went.
std::vector<std::string> DeleteEveryScheduledTask(const std::string& taskFolder = {});

}  // namespace scheduler
