// The time fields an added entry carries: the DOS stamp every reader knows, and
// the extra fields that keep the real time (UTC, any second, any year).
#pragma once

#include <time.h>

#include <cstdint>
#include <vector>

// The time to put in the DOS field: the file's own, or the DOS range's nearest
// end for a time outside it (1980-01-01 00:00:00 for anything earlier).
time_t DosFieldTime(time_t mtime);

// The extended timestamp (0x5455) data holding the modification time; empty
// when the time lies outside the field's unsigned 32-bit seconds.
std::vector<uint8_t> ExtendedTimeField(int64_t seconds);

// The NTFS times (0x000A) data: the modification time in 100 ns steps since
// 1601, for a time the extended timestamp cannot hold whole. It stands for the
// access and creation times too: Linux keeps no creation time with the file,
// and an access time would make the same files give different archives.
std::vector<uint8_t> NtfsTimeField(const timespec& modified);

// Whether the extended timestamp alone keeps `modified` whole.
bool ExtendedTimeIsExact(const timespec& modified);
