// A job as one line of the user's crontab. cron cuts its command at an
// unescaped "%" and hands the rest to /bin/sh, so every argument is single-quoted
// and each "%" stands outside the quotes as "\%". Our lines end with a shell
// comment that names the task; other lines are never changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ScheduledTaskParams.h"

namespace scheduler {

// One argument as cron and then /bin/sh read it back unchanged.
std::string CronShellWord(std::string_view argument);
// " # brontal-task:<escaped name>", the end of our line for the task.
std::string CrontabTag(const std::string& taskName);
// The whole line without its newline; false when an argument holds a line break
// or a NUL, which no crontab line can carry.
bool CrontabLine(const ScheduledTaskParams& params, const std::string& taskName, std::string* line);

// The task's lines without the last newline: the timed line, then, when the
// params ask for it, the catch-up runs at boot and hourly (half an hour off
// the timed minute, so the two never meet); all end with the task's tag.
bool CrontabLines(const ScheduledTaskParams& params, const std::string& taskName, std::string* lines);

// Whether the crontab text holds the task's line.
bool HasTaskLine(const std::string& crontab, const std::string& taskName);
// The crontab with the task's lines replaced by `line` (one line or several,
// put where the first was, or at the end when it has none; removed when `line`
// is empty). Every other line stays byte for byte;
// the text ends with a newline, as crontab wants.
std::string EditTaskLine(const std::string& crontab, const std::string& taskName,
                         const std::string& line);

}  // namespace scheduler
