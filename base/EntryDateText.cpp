/*
 * Turns an entry's stored timestamp into one fixed-width text through a shared formatter; the
 * timestamp is either a packed DOS date and time pair or seconds converted to local time.
 */
#include "EntryDateText.h"

#include <cstdio>
#include <ctime>

namespace {

// Written by hand for the common case: a listing formats one per entry.
std::string DateText(int year, int month, int day, int hour, int minute, int second) {
  // A year outside 0..9999 cannot fill the four fixed digits, so snprintf prints it at its full
  // width instead.
  if (year < 0 || year > 9999) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d  %02d:%02d:%02d", month, day, year, hour, minute, second);
    return text;
  }
  std::string text = "00/00/0000  00:00:00";
  // Writes a field as its last two decimal digits into the template, so 7 gives "07" and 123 gives
  // "23".
  const auto two = [&text](size_t at, int value) {
    text[at] = static_cast<char>('0' + value / 10 % 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  two(0, month);
  two(3, day);
  two(6, year / 100);
  two(8, year % 100);
  two(12, hour);
  two(15, minute);
  two(18, second);
  return text;
}

}  // namespace

std::string EntryDateTextFromDos(uint16_t dosDate, uint16_t dosTime) {
  // DOS stores the year as an offset from 1980 in the top seven date bits, and seconds halved in
  // five time bits, so a stored 29 shows as 58.
  return DateText(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F, dosTime >> 11,
                  (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
}

std::string EntryDateTextFromTime(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return {};
  return DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec);
}
