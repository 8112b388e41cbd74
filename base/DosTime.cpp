/*
 * Converts between DOS date and time bit fields and Unix seconds in local time, through mktime and
 * localtime_r.
 */
#include "DosTime.h"

#include <ctime>

int64_t DosStampToUnixTime(uint16_t dosDate, uint16_t dosTime) {
  std::tm tm{};
  // The high seven bits count years from 1980, so a year field of 44 gives tm_year 124, which is
  // 2024.
  tm.tm_year = (dosDate >> 9) + 80;
  tm.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  tm.tm_mday = dosDate & 0x1F;
  tm.tm_hour = dosTime >> 11;
  tm.tm_min = (dosTime >> 5) & 0x3F;
  tm.tm_sec = (dosTime & 0x1F) * 2;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

uint32_t UnixTimeToDosStamp(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // Only years 1980 through 2107 fit seven bits; anything else gives day 1 of month 1, 1980.
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 207) return 1u << 21 | 1u << 16;
  return static_cast<uint32_t>((tm.tm_year - 80) << 25 | (tm.tm_mon + 1) << 21 | tm.tm_mday << 16 |
                               tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}
