// The HTML page a scheduled run leaves behind: the task's events and its
// overall result, named after the configured log file and the time of the run.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "ReportLog.h"

struct TaskLogOptions {
  std::time_t now = 0;             // 0: the current time
  std::string folderForBareName;   // where a log name without a folder goes ("" the current folder)
  // Where the page goes when it cannot be written in its own place (its folder
  // has gone, say): a failed run's log matters most. Empty: nowhere else.
  std::string fallbackFolder;
  // Opens the finished page; none in a run without a display.
  std::function<bool(const std::string&)> opener;
};

// The page's path for a log file name at a time: "<name> [<time>].log.html".
std::string TaskLogPagePath(const std::string& logFileName, std::time_t when,
                            const std::string& folderForBareName);

// Where the page went, as the user is told: text 672 (in its place), 673 (in
// the fallback folder, with the reason its place failed) or 674 (nowhere).
struct TaskLogWhere {
  unsigned id = 0;  // 0: no page was to be written
  std::string text;
};

// 1 when the page was attempted, 0 when logging is not allowed. Only a page that
// was written whole is opened. `written` receives its path when it was. A page
// written in the fallback folder says so itself.
int WriteTaskLog(CReportLog& log, int result, const TaskLogOptions& options = {},
                 std::string* written = nullptr, TaskLogWhere* where = nullptr);
