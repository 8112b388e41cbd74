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

const char* const kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdayAbbreviations[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};

// Formats into a fixed 128-byte buffer; a negative (encoding error) or zero result from snprintf
// gives an empty string.
std::string Printf(const char* format, auto... values) {
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, format, values...);
  return length <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(length));
}

// The locale's full weekday name (LC_TIME of the program's locale).
std::string LocaleDayName(const std::tm& time) {
  char buffer[64];
  // strftime returns 0 when the name does not fit the buffer, which gives an empty string.
  const size_t length = std::strftime(buffer, sizeof buffer, "%A", &time);
  return std::string(buffer, length);
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
  // Each step takes one lead byte and every continuation byte (10xxxxxx) after it, so a multi-byte
  // character is never cut: "Mittwoch" with a count of 3 gives "Mit".
  size_t end = 0;
  for (size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct instead of a shared static one; if it fails, the
  // zero-initialised struct is returned.
  localtime_r(&now, &local);
  return local;
}

}  // namespace

namespace number_text {

std::string FormatNumberWithSeparators(int64_t value) {
  // Negative values also take this branch, so they are printed plainly without grouping.
  if (value < 1000) return Printf("%" PRId64, value);
  std::vector<int> groups;  // least significant first
  // 1234567 gives groups {567, 234, 1}; the first is printed with "%3d" as "  1", then the loop
  // walks i = 1, 0 adding ",234" and ",567", giving "  1,234,567".
  for (int64_t rest = value; rest > 0; rest /= 1000) groups.push_back(static_cast<int>(rest % 1000));
  std::string text = Printf("%3d", groups.back());
  for (size_t i = groups.size() - 1; i-- > 0;) text += Printf(",%03d", groups[i]);
  return text;
}

std::string FormatInteger(int64_t value) { return Printf("%" PRId64, value); }

std::string GroupDigits(uint64_t value) {
  const char* separator = std::localeconv()->thousands_sep;
  const std::string mark = separator != nullptr && *separator != '\0' ? separator : ",";
  std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 * mark.size());
  for (size_t i = 0; i < digits.size(); ++i) {
    // A mark goes before each digit whose count of remaining digits, itself included, is a
    // multiple of three: for "1234567" that is before index 1 and index 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += mark;
    text += digits[i];
  }
  return text;
}

int64_t ComputeRatioPerMille(int64_t part, int64_t whole) {
  if (whole <= 0) whole = 1;
  // Rounded to the nearest per mille, as archivers print ratios.
  const __int128 scaled = static_cast<__int128>(part) * 1000;
  // Adding or subtracting half the whole before the truncating division rounds half away from
  // zero: 1 of 3 gives (1000 + 1) / 3 = 333, and 2 of 3 gives (2000 + 1) / 3 = 667.
  const __int128 ratio = (scaled >= 0 ? scaled + whole / 2 : scaled - whole / 2) / whole;
  // The 128-bit product cannot overflow, so clamping is needed only for the final 64-bit result.
  if (ratio > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (ratio < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ratio);
}

std::string FormatDosDateTime(uint32_t dosDateTime, bool numeric) {
  // The time holds seconds/2 in bits 0-4, minutes in bits 5-10 and hours in bits 11-15; the date
  // holds the day in bits 0-4, the month in bits 5-8 and years since 1980 in bits 9-15. For
  // 0x2EEE68B5, 0x2EEE is 2003-07-14 and 0x68B5 is 13:05:42 (21 * 2 seconds).
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  std::tm tm{};
  tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
  tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
  tm.tm_hour = static_cast<int>(time >> 11);
  tm.tm_mday = static_cast<int>(date & 0x1F);
  tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  // tm_year counts from 1900, so the 1980 base adds 80.
  tm.tm_year = static_cast<int>(date >> 9) + 80;
  // -1 lets mktime decide daylight saving for the local zone itself.
  tm.tm_isdst = -1;
  std::mktime(&tm);  // day 0 becomes the previous month's last, and so on
  if (numeric) {
    return Printf("%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
  // A month field of 0 gives tm_mon -1; if mktime leaves it unnormalised, this keeps the table
  // index in range.
  const int month = tm.tm_mon >= 0 && tm.tm_mon < 12 ? tm.tm_mon : 0;
  return FirstCharacters(LocaleDayName(tm), 3) +
         Printf(" %s %2d %02d:%02d:%02d %02d", kMonthAbbreviations[month], tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

std::string GetCurrentTimeText() {
  const std::tm now = LocalNow();
  return Printf("%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
}

std::string GetCurrentDateText() {
  const std::tm now = LocalNow();
  // Weekday and month names come from the fixed English tables here, unlike the locale day name
  // used by FormatDosDateTime.
  return Printf("%s %s %02d [%02d/%02d/%02d]", kWeekdayAbbreviations[now.tm_wday],
                kMonthAbbreviations[now.tm_mon], now.tm_mday, now.tm_mon + 1, now.tm_mday,
                now.tm_year % 100);
}

std::string FormatFileModifiedDate(std::string_view path) {
  int64_t seconds = 0;
  if (!file_facts::GetFileModifiedTime(path, seconds)) return "N/A";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr) return "N/A";
  // Hour 0 maps to 12 AM, 12 to 12 PM and 13 to 1 PM.
  const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  return LocaleDayName(tm) + Printf(", %s %2d, %4d, %2d:%02d %s", kMonthNames[tm.tm_mon],
                                    tm.tm_mday, tm.tm_year + 1900, hour12, tm.tm_min,
                                    tm.tm_hour < 12 ? "AM" : "PM");
}

}  // namespace number_text
