// Number and date texts.
#include <cinttypes>
#include <cstdio>
#include <clocale>
#include <ctime>
#include <limits>
#include <vector>

#include "FileFacts.h"
#include "NumberTexts.h"

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};

std::string Printf(const char* format, auto... values) {
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, format, values...);
  return length <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(length));
}

// The locale's full weekday name (LC_TIME of the program's locale).
std::string LocaleDayName(const std::tm& time) {
  char buffer[64];
  const size_t length = std::strftime(buffer, sizeof buffer, "%A", &time);
  return std::string(buffer, length);
}

}  // namespace

namespace number_text {

std::string FormatNumberWithSeparators(int64_t value) {
  if (value < 1000) return Printf("%" PRId64, value);
  std::vector<int> groups;  // least significant first
  for (int64_t rest = value; rest > 0; rest /= 1000) groups.push_back(static_cast<int>(rest % 1000));
  std::string text = Printf("%3d", groups.back());
  for (size_t i = groups.size() - 1; i-- > 0;) text += Printf(",%03d", groups[i]);
  return text;
}

std::string GroupDigits(uint64_t value) {
  const char* separator = std::localeconv()->thousands_sep;
  const std::string mark = separator != nullptr && *separator != '\0' ? separator : ",";
  std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 * mark.size());
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += mark;
    text += digits[i];
  }
  return text;
}

int64_t ComputeRatioPerMille(int64_t part, int64_t whole) {
  if (whole <= 0) whole = 1;
  // Rounded to the nearest per mille, as archivers print ratios.
  const __int128 scaled = static_cast<__int128>(part) * 1000;
  const __int128 ratio = (scaled >= 0 ? scaled + whole / 2 : scaled - whole / 2) / whole;
  if (ratio > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (ratio < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ratio);
}

std::string FormatFileModifiedDate(std::string_view path) {
  int64_t seconds = 0;
  if (!file_facts::GetFileModifiedTime(path, seconds)) return "N/A";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr) return "N/A";
  const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  return LocaleDayName(tm) + Printf(", %s %2d, %4d, %2d:%02d %s", kMonthNames[tm.tm_mon],
                                    tm.tm_mday, tm.tm_year + 1900, hour12, tm.tm_min,
                                    tm.tm_hour < 12 ? "AM" : "PM");
}

}  // namespace number_text
