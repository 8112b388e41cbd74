// What a scheduled job is: when it starts, until when, how often, and the
// program it runs with its arguments.
#pragma once

#include <compare>
#include <string>
#include <vector>

namespace scheduler {

struct TaskDate {
  int year = 0;  // 0: no date
  int month = 0;
  int day = 0;
  auto operator<=>(const TaskDate&) const = default;
};

struct TaskStart {
  TaskDate date;
  int hour = 0;
  int minute = 0;
  auto operator<=>(const TaskStart&) const = default;
};

enum TaskFrequency : int { kOnce = 1, kDaily = 2, kWeekly = 3, kMonthly = 4 };

struct ScheduledTaskParams {
  TaskStart start;
  TaskDate end;  // year 0: no end
  int frequency = kOnce;
  // The program's absolute path, then its arguments.
  std::vector<std::string> arguments;
  std::string comment;
  bool dontStartOnBatteries = true;
  // Where the back end cannot run a missed start later by itself (crontab), it
  // runs the program at boot and hourly with this argument added: the program
  // then runs the job only when its last due start has not run. Empty: none.
  std::string catchUpArgument;
};

}  // namespace scheduler
