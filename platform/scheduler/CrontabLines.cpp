/*
 * Turns a task into crontab lines and swaps them into or out of the user's crontab text.
 * CrontabLine joins CronFields, each argument quoted by CronShellWord, and the tag from
 * CrontabTag. HasTaskLine and EditTaskLine find the task's lines only by that tag at the line's
 * end.
 */
#include "CrontabLines.h"

#include "SystemdUnits.h"
#include "TaskCalendar.h"

namespace scheduler {

namespace {

constexpr char kTagText[] = " # brontal-task:";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Splits at each newline; a final newline adds no empty line, while an empty line in the middle is
// kept.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    lines.push_back(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  }
  return lines;
}

}  // namespace

// Example: it's 50% becomes 'it'\''s 50'\%'' — the quote closes, an escaped quote or \% follows,
// and a new quote opens.
std::string CronShellWord(std::string_view argument) {
  std::string word = "'";
  for (const char c : argument) {
    if (c == '\'') word += "'\\''";
    else if (c == '%') word += "'\\%'";
    else word += c;
  }
  return word + "'";
}

std::string CrontabTag(const std::string& taskName) { return kTagText + SystemdEscape(taskName); }

bool CrontabLine(const ScheduledTaskParams& params, const std::string& taskName, std::string* line) {
  std::string text = CronFields(params);
  for (const std::string& argument : params.arguments) {
    // The three-character string includes the NUL byte.
    if (argument.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return false;
    text += ' ' + CronShellWord(argument);
  }
  *line = text + CrontabTag(taskName);
  return true;
}

bool CrontabLines(const ScheduledTaskParams& params, const std::string& taskName, std::string* lines) {
  if (!CrontabLine(params, taskName, lines)) return false;
  if (params.catchUpArgument.empty()) return true;
  ScheduledTaskParams catchUp = params;
  catchUp.arguments.push_back(params.catchUpArgument);
  std::string timed;
  if (!CrontabLine(catchUp, taskName, &timed)) return false;
  // The catch-up copy differs only in its arguments, so its fields match the timed line's, and
  // cutting them leaves the command with the extra argument and the tag. For the hourly line, a
  // timed minute of 45 gives 15 * * * *.
  const std::string command = timed.substr(CronFields(params).size());  // " 'program' ... # tag"
  *lines += "\n@reboot" + command;
  *lines += "\n" + std::to_string((params.start.minute + 30) % 60) + " * * * *" + command;
  return true;
}

bool HasTaskLine(const std::string& crontab, const std::string& taskName) {
  const std::string tag = CrontabTag(taskName);
  for (std::string_view line : Lines(crontab))
    if (EndsWith(line, tag)) return true;
  return false;
}

// The first tagged line is replaced by `line` and later tagged lines are dropped, so the timed,
// boot and hourly lines of an earlier edit become the new block. An untagged last line without a
// newline gains one.
std::string EditTaskLine(const std::string& crontab, const std::string& taskName,
                         const std::string& line) {
  const std::string tag = CrontabTag(taskName);
  std::string edited;
  bool placed = false;
  for (std::string_view old : Lines(crontab)) {
    if (!EndsWith(old, tag)) {
      edited.append(old).append("\n");
    } else if (!placed && !line.empty()) {
      edited += line + "\n";
      placed = true;
    }
  }
  // No tagged line was found, so the task's lines go at the end.
  if (!placed && !line.empty()) edited += line + "\n";
  return edited;
}

}  // namespace scheduler
