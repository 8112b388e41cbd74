#include "DosTime.h"

#include <chrono>
#include <ctime>

namespace {

std::tm FieldsOf(uint16_t dosDate, uint16_t dosTime) {
  std::tm tm{};
  tm.tm_year = (dosDate >> 9) + 80;
  tm.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  tm.tm_mday = dosDate & 0x1F;
  tm.tm_hour = dosTime >> 11;
  tm.tm_min = (dosTime >> 5) & 0x3F;
  tm.tm_sec = (dosTime & 0x1F) * 2;
  tm.tm_isdst = -1;
  return tm;
}

int64_t ByMktime(uint16_t dosDate, uint16_t dosTime) {
  std::tm tm = FieldsOf(dosDate, dosTime);
  return static_cast<int64_t>(std::mktime(&tm));
}

long OffsetAt(time_t t) {
  std::tm tm{};
  return localtime_r(&t, &tm) != nullptr ? tm.tm_gmtoff : -1;
}

// mktime reads the time zone file again on every call (a file system look
// each time), which an archive of many entries pays per entry. The start of
// the last hour asked for is kept instead: an hour with no change of offset
// within a day either way has one reading for each of its stamps, the start
// plus minutes and seconds. The kept hour is checked against the rules in
// force on each use and taken from mktime again every second, so a new time
// zone shows as soon as mktime would see it.
struct HourStart {
  uint16_t date = 0;
  uint16_t hour = 0xFFFF;
  time_t start = 0;
  long offset = 0;
  std::chrono::steady_clock::time_point takenAt{};
};

constexpr auto kHourKept = std::chrono::seconds(1);
constexpr time_t kDay = 24 * 60 * 60;

}  // namespace

int64_t DosStampToUnixTime(uint16_t dosDate, uint16_t dosTime) {
  const std::tm wanted = FieldsOf(dosDate, dosTime);
  // Only stamps whose fields are all in range: mktime's carrying is left to it.
  if (wanted.tm_mon < 0 || wanted.tm_mon > 11 || wanted.tm_mday < 1 || wanted.tm_hour > 23 ||
      wanted.tm_min > 59 || wanted.tm_sec > 59)
    return ByMktime(dosDate, dosTime);
  thread_local HourStart kept;
  const auto now = std::chrono::steady_clock::now();
  const uint16_t hour = dosTime >> 11;
  if (kept.date != dosDate || kept.hour != hour || now - kept.takenAt > kHourKept) {
    kept.hour = 0xFFFF;
    const time_t start = static_cast<time_t>(ByMktime(dosDate, static_cast<uint16_t>(hour << 11)));
    const long offset = start == -1 ? -1 : OffsetAt(start);
    if (offset == -1 || OffsetAt(start - kDay) != offset || OffsetAt(start + kDay) != offset)
      return ByMktime(dosDate, dosTime);
    kept = {dosDate, hour, start, offset, now};
  }
  const time_t t = kept.start + wanted.tm_min * 60 + wanted.tm_sec;
  std::tm got{};
  if (localtime_r(&t, &got) == nullptr || got.tm_gmtoff != kept.offset || got.tm_year != wanted.tm_year ||
      got.tm_mon != wanted.tm_mon || got.tm_mday != wanted.tm_mday || got.tm_hour != wanted.tm_hour ||
      got.tm_min != wanted.tm_min || got.tm_sec != wanted.tm_sec) {
    kept.hour = 0xFFFF;
    return ByMktime(dosDate, dosTime);
  }
  return static_cast<int64_t>(t);
}

uint32_t UnixTimeToDosStamp(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 207) return 1u << 21 | 1u << 16;
  return static_cast<uint32_t>((tm.tm_year - 80) << 25 | (tm.tm_mon + 1) << 21 | tm.tm_mday << 16 |
                               tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}
