// The unit files of a job under a systemd user manager: a oneshot service that
// runs the program and a timer that starts it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ScheduledTaskParams.h"

namespace scheduler {

// A text as `systemd-escape` writes it: "/" becomes "-", a leading "." and every
// byte outside [A-Za-z0-9:_.] become "\xNN".
std::string SystemdEscape(std::string_view text);
// "brontal-task-<escaped name>"; the units add ".service" and ".timer".
std::string UnitBaseName(const std::string& taskName);

// The program and its arguments as an ExecStart value: each word in double
// quotes, backslash and quote escaped, "%" and "$" doubled, control bytes and
// bytes that are not UTF-8 as "\xNN".
std::string ExecStartText(const std::vector<std::string>& arguments);

std::string ServiceUnitText(const ScheduledTaskParams& params);
std::string TimerUnitText(const ScheduledTaskParams& params);

}  // namespace scheduler
