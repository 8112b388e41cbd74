/*
 * Builds the time data for a zip entry: a modification time clamped to the DOS range, an extended
 * timestamp holding whole seconds, and an NTFS field in 100 ns ticks; ExtendedTimeIsExact says
 * when the extended field alone suffices.
 */
#include "ZipEntryStamps.h"

namespace {

void Append(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  // Writes the low `bytes` bytes least significant first (little-endian), as zip fields are
  // stored.
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative tm_isdst lets mktime decide whether daylight saving applies.
  t.tm_isdst = -1;
  return mktime(&t);
}

uint64_t NtfsTicks(const timespec& t) {
  constexpr int64_t kSecondsTo1970 = 11644473600;
  // Shifts the epoch to 1601, then scales to 100 ns ticks: tv_sec 0 with tv_nsec 150 gives
  // 116444736000000001.
  return static_cast<uint64_t>((static_cast<int64_t>(t.tv_sec) + kSecondsTo1970) * 10000000 + t.tv_nsec / 100);
}

}  // namespace

time_t DosFieldTime(time_t mtime) {
  tm local{};
  if (localtime_r(&mtime, &local) == nullptr) return LocalTime(1980, 1, 1, 0, 0, 0);
  if (local.tm_year < 80) return LocalTime(1980, 1, 1, 0, 0, 0);
  // tm_year counts from 1900, so 80 is 1980 and 207 is 2107.
  if (local.tm_year > 207) return LocalTime(2107, 12, 31, 23, 59, 58);
  return mtime;
}

std::vector<uint8_t> ExtendedTimeField(int64_t seconds) {
  if (seconds < 0 || seconds > int64_t{0xFFFFFFFF}) return {};
  std::vector<uint8_t> data{1};  // flags: the modification time follows
  Append(&data, static_cast<uint64_t>(seconds), 4);
  return data;
}

std::vector<uint8_t> NtfsTimeField(const timespec& modified) {
  std::vector<uint8_t> data;
  Append(&data, 0, 4);   // reserved
  Append(&data, 1, 2);   // tag 1: the three file times
  Append(&data, 24, 2);
  for (int time = 0; time < 3; ++time) Append(&data, NtfsTicks(modified), 8);
  return data;
}

bool ExtendedTimeIsExact(const timespec& modified) {
  return modified.tv_nsec == 0 && !ExtendedTimeField(modified.tv_sec).empty();
}
