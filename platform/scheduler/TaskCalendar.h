// When a job runs, in the forms the back ends and the task file take: a systemd
// calendar event, crontab time fields, and the start and end records a run
// checks itself, since neither back end keeps a first or last day or a year.
#pragma once

#include <ctime>
#include <string>

#include "ScheduledTaskParams.h"

namespace scheduler {

bool IsValidDate(const TaskDate& date);
// 0 Sunday ... 6 Saturday.
int DayOfWeek(const TaskDate& date);

// OnCalendar: Once "YYYY-MM-DD HH:MM:00", Daily "*-*-* HH:MM:00", Weekly
// "Wed *-*-* HH:MM:00", Monthly "*-*-DD HH:MM:00" (months without that day skipped).
std::string OnCalendarText(const ScheduledTaskParams& params);
// The five crontab time fields for the same rule (Once: every year on that day;
// the start and end records keep it to one run).
std::string CronFields(const ScheduledTaskParams& params);

// TASK_START "YYYY-MM-DD HH:MM"; TASK_END "YYYY-MM-DD" or empty for none. A job
// that runs once ends the day before its start's first anniversary, so a missed
// start still runs later while the crontab's repeat a year on does not.
std::string TaskStartRecord(const ScheduledTaskParams& params);
std::string TaskEndRecord(const ScheduledTaskParams& params);
bool ParseTaskStartRecord(const std::string& text, TaskStart* start);
bool ParseTaskEndRecord(const std::string& text, TaskDate* end);

// Whether a run at local time `now` falls inside the records (empty records
// never stop it): not before the start minute, not after the end day.
bool IsTaskRunDue(const std::string& startRecord, const std::string& endRecord,
                  const std::tm& now);

// The latest start of the job at or before `now`, not before its first start
// (local time); -1 when there is none yet.
std::time_t LastDueTime(const TaskStart& start, int frequency, std::time_t now);
// "once", "daily", "weekly", "monthly", and back; 0 for another word.
std::string FrequencyWord(int frequency);
int FrequencyOfWord(const std::string& word);

}  // namespace scheduler
