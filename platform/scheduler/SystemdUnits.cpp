/*
 * Writes a task's systemd unit names and the text of its service and timer files. SystemdEscape
 * gives both the unit base name and, through CrontabTag, the crontab tag. ExecStartText quotes the
 * program and arguments for the service, and the timer's schedule comes from OnCalendarText.
 */
#include "SystemdUnits.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "TaskCalendar.h"

namespace scheduler {

namespace {

constexpr char kUnitPrefix[] = "brontal-task-";

// Lowercase \xNN; five bytes hold the four characters and the terminator.
std::string HexByte(unsigned char c) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", c);
  return text;
}

// The length of the UTF-8 sequence at `text[i]`, or 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4.
  // Any other lead byte, or a sequence cut off by the end, gives 0.
  const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  // Each following byte must be a continuation byte, 10xxxxxx.
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// A one-line value for Description: specifiers doubled, control bytes as blanks,
// no trailing backslash (it would join the next line).
std::string DescriptionValue(const std::string& comment) {
  // Example: a comment of 50% done with a trailing newline becomes 50%% done, the newline first
  // turned to a blank and then trimmed along with any trailing backslash.
  std::string value;
  for (const char c : comment) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) value += ' ';
    else if (c == '%') value += "%%";
    else value += c;
  }
  while (!value.empty() && (value.back() == '\\' || value.back() == ' ')) value.pop_back();
  return value;
}

}  // namespace

std::string SystemdEscape(std::string_view text) {
  std::string escaped;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Testing c < 0x80 first keeps locale letters above ASCII out of the plain set.
    const bool plain = (c < 0x80 && std::isalnum(c)) || c == ':' || c == '_' || c == '.';
    // Example: a/b c gives a-b\x20c, and .x gives \x2ex.
    if (c == '/') escaped += '-';
    else if (!plain || (c == '.' && i == 0)) escaped += HexByte(c);
    else escaped += static_cast<char>(c);
  }
  return escaped;
}

std::string UnitBaseName(const std::string& taskName) {
  return kUnitPrefix + SystemdEscape(taskName);
}

std::string ExecStartText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    if (argument == ";") {  // a bare ";" separates commands
      text += "\\;";
      continue;
    }
    text += '"';
    for (size_t i = 0; i < argument.size();) {
      const char c = argument[i];
      const size_t length = Utf8Length(argument, i);
      // A byte that starts no valid sequence is escaped alone and the scan resumes at the next
      // byte, so a valid sequence after it is still copied.
      if (length == 0 || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        text += HexByte(static_cast<unsigned char>(c));
        ++i;
        continue;
      }
      // Example: the argument 50% "x" becomes "50%% \"x\"".
      if (c == '\\' || c == '"') text += '\\';
      if (c == '%' || c == '$') text += c;
      text.append(argument, i, length);
      i += length;
    }
    text += '"';
  }
  return text;
}

std::string ServiceUnitText(const ScheduledTaskParams& params) {
  std::string unit = "[Unit]\n";
  const std::string description = DescriptionValue(params.comment);
  if (!description.empty()) unit += "Description=" + description + "\n";
  if (params.dontStartOnBatteries) unit += "ConditionACPower=true\n";
  // With oneshot, the service counts as done when the program exits.
  unit += "\n[Service]\nType=oneshot\nExecStart=" + ExecStartText(params.arguments) + "\n";
  return unit;
}

std::string TimerUnitText(const ScheduledTaskParams& params) {
  std::string unit = "[Unit]\n";
  const std::string description = DescriptionValue(params.comment);
  if (!description.empty()) unit += "Description=" + description + "\n";
  // A start missed while the machine was off or the user logged out still runs.
  unit += "\n[Timer]\nOnCalendar=" + OnCalendarText(params) + "\nPersistent=true\n";
  // Enabling the timer hooks it into timers.target.
  unit += "\n[Install]\nWantedBy=timers.target\n";
  return unit;
}

}  // namespace scheduler
