/*
 * Does the date arithmetic behind a task's schedule. It turns the start and frequency into an
 * OnCalendar value or cron fields, writes the start and end as text records and parses them back,
 * and decides from those records or the start whether a catch-up run is due. DayOfWeek feeds both
 * the weekly schedules and the due checks. TaskEndRecord caps a one-time task at a year because
 * its cron fields repeat yearly.
 */
#include "TaskCalendar.h"

#include <cstdio>
#include <utility>

namespace scheduler {

namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, because kDays is indexed by month - 1.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// All five numbers are always passed; a format with fewer conversions ignores the rest.
std::string Format(const char* format, int a, int b, int c = 0, int d = 0, int e = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c, d, e);
  return text;
}

// The whole text must be consumed by the pattern.
bool ScanAll(const std::string& text, const char* format, int* a, int* b, int* c, int* d, int* e) {
  int used = -1;
  const int count = d != nullptr ? std::sscanf(text.c_str(), format, a, b, c, d, e, &used)
                                 : std::sscanf(text.c_str(), format, a, b, c, &used);
  return count == (d != nullptr ? 5 : 3) && used == static_cast<int>(text.size());
}

// A run that once missed its minute (the machine was off) is still due for a
// year; the crontab line's repeat on that day a year later is not.
TaskDate DayBeforeAYearLater(const TaskDate& date) {
  // Examples: 2024-03-01 gives 2025-02-28; 2024-01-01 gives 2024-12-31; 2024-02-29 goes to
  // 2025-02-28 and then 2025-02-27.
  TaskDate end{date.year + 1, date.month, date.day};
  if (end.month == 2 && end.day == 29 && !IsLeap(end.year)) end.day = 28;
  if (--end.day == 0) {
    end.month = end.month == 1 ? 12 : end.month - 1;
    end.year = end.month == 12 ? end.year - 1 : end.year;
    end.day = DaysInMonth(end.year, end.month);
  }
  return end;
}

}  // namespace

bool IsValidDate(const TaskDate& date) {
  // Years 1 to 9999 also keep the %04d records at four digits.
  return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
         date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

int DayOfWeek(const TaskDate& date) {
  // Sakamoto's method.
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int year = date.month < 3 ? date.year - 1 : date.year;
  // 0 is Sunday, as in kDayNames and the cron weekday field. Example 2024-01-01: year 2023, and
  // 2023 + 505 - 20 + 5 + 0 + 1 = 2514, and 2514 % 7 = 1, which is Monday.
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[date.month - 1] + date.day) % 7;
}

std::string OnCalendarText(const ScheduledTaskParams& params) {
  const TaskStart& s = params.start;
  const std::string time = Format("%02d:%02d:00", s.hour, s.minute);
  switch (params.frequency) {
    case kDaily: return "*-*-* " + time;
    case kWeekly: return std::string(kDayNames[DayOfWeek(s.date)]) + " *-*-* " + time;
    // The 0 fills an unused slot.
    case kMonthly: return Format("*-*-%02d ", s.date.day, 0) + time;
    default: return Format("%04d-%02d-%02d ", s.date.year, s.date.month, s.date.day) + time;
  }
}

std::string CronFields(const ScheduledTaskParams& params) {
  const TaskStart& s = params.start;
  // Cron wants the minute before the hour, unpadded.
  const std::string time = Format("%d %d ", s.minute, s.hour);
  switch (params.frequency) {
    case kDaily: return time + "* * *";
    case kWeekly: return time + "* * " + std::to_string(DayOfWeek(s.date));
    case kMonthly: return time + std::to_string(s.date.day) + " * *";
    // Day and month with any weekday, so this line fires again every year; TaskEndRecord's cap on
    // one-time tasks answers that.
    default: return time + Format("%d %d *", s.date.day, s.date.month);
  }
}

std::string TaskStartRecord(const ScheduledTaskParams& params) {
  const TaskStart& s = params.start;
  return Format("%04d-%02d-%02d %02d:%02d", s.date.year, s.date.month, s.date.day, s.hour,
                s.minute);
}

std::string TaskEndRecord(const ScheduledTaskParams& params) {
  TaskDate end = params.end;
  // A one-time task ends at most on the day before its start a year later; an earlier explicit end
  // stays.
  if (params.frequency == kOnce) {
    const TaskDate last = DayBeforeAYearLater(params.start.date);
    if (end.year == 0 || last < end) end = last;
  }
  // No end, which is possible only for repeating tasks, gives an empty record.
  if (end.year == 0) return {};
  return Format("%04d-%02d-%02d", end.year, end.month, end.day);
}

bool ParseTaskStartRecord(const std::string& text, TaskStart* start) {
  TaskStart s;
  // The widths bound the digits and the checks below bound the values; the comma expression writes
  // *start only after every check has passed.
  return ScanAll(text, "%4d-%2d-%2d %2d:%2d%n", &s.date.year, &s.date.month, &s.date.day, &s.hour,
                 &s.minute) &&
         IsValidDate(s.date) && s.hour >= 0 && s.hour < 24 && s.minute >= 0 && s.minute < 60 &&
         (*start = s, true);
}

bool ParseTaskEndRecord(const std::string& text, TaskDate* end) {
  TaskDate d;
  return ScanAll(text, "%4d-%2d-%2d%n", &d.year, &d.month, &d.day, nullptr, nullptr) &&
         IsValidDate(d) && (*end = d, true);
}

// An empty or unparsable record does not block the run. The start is compared to the minute and
// the end by date, so the whole end day is still due.
bool IsTaskRunDue(const std::string& startRecord, const std::string& endRecord,
                  const std::tm& now) {
  const TaskStart current{{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday}, now.tm_hour,
                          now.tm_min};
  TaskStart start;
  if (!startRecord.empty() && ParseTaskStartRecord(startRecord, &start) && current < start)
    return false;
  TaskDate end;
  if (!endRecord.empty() && ParseTaskEndRecord(endRecord, &end) && end < current.date)
    return false;
  return true;
}

// Walks back from today one day at a time, trying the start's hour and minute on each day, and
// returns the latest such time not after now that the frequency allows. It returns -1 once the day
// falls before the start date, on a mktime failure, or after 401 days. Example: weekly from a
// Monday at 08:00, with now a Wednesday at 10:00, gives that Monday's 08:00.
std::time_t LastDueTime(const TaskStart& start, int frequency, std::time_t now) {
  std::tm today{};
  localtime_r(&now, &today);
  // Back a day at a time: a monthly job's day may be missing for months, never
  // for more than a year.
  for (int back = 0; back <= 400; ++back) {
    std::tm day = today;
    day.tm_mday -= back;
    day.tm_hour = start.hour;
    day.tm_min = start.minute;
    day.tm_sec = 0;
    // -1 lets mktime decide daylight saving for that day's local time.
    day.tm_isdst = -1;
    const std::time_t at = mktime(&day);  // also normalises the date
    if (at == -1) return -1;
    const TaskDate date{day.tm_year + 1900, day.tm_mon + 1, day.tm_mday};
    if (date < start.date) return -1;
    // A start today that is still ahead of now is not yet due.
    if (at > now) continue;
    const bool due = frequency == kDaily ? true
                     : frequency == kWeekly ? DayOfWeek(date) == DayOfWeek(start.date)
                     : frequency == kMonthly ? date.day == start.date.day
                                             : date == start.date;
    if (due) return at;
  }
  return -1;
}

namespace {
// One table serves both directions; an unknown number gives an empty word, and an unknown word
// gives 0.
constexpr std::pair<int, const char*> kFrequencyWords[] = {
    {kOnce, "once"}, {kDaily, "daily"}, {kWeekly, "weekly"}, {kMonthly, "monthly"}};
}  // namespace

std::string FrequencyWord(int frequency) {
  for (const auto& [value, word] : kFrequencyWords)
    if (value == frequency) return word;
  return {};
}

int FrequencyOfWord(const std::string& word) {
  for (const auto& [value, name] : kFrequencyWords)
    if (word == name) return value;
  return 0;
}

}  // namespace scheduler
