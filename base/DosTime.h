// DOS date and time stamps as ZIP, ARJ, LHA, CAB and RAR 4 store them: local
// time, two-second steps, years from 1980.
#pragma once

#include <cstdint>

// Seconds since 1970 for the stamp, read in the local time zone. Fields out of
// range are carried over as mktime does; -1 when the system cannot place it.
int64_t DosStampToUnixTime(uint16_t dosDate, uint16_t dosTime);
// The same for the date in the high half and the time in the low half.
inline int64_t DosStampToUnixTime(uint32_t dosDateTime) {
  return DosStampToUnixTime(static_cast<uint16_t>(dosDateTime >> 16), static_cast<uint16_t>(dosDateTime & 0xFFFF));
}

// The stamp of a time, date in the high half, read in the local time zone. A
// time the format cannot hold (before 1980, after 2107, or one the system
// cannot place) becomes its first day, 1980-01-01 00:00:00.
uint32_t UnixTimeToDosStamp(int64_t seconds);
