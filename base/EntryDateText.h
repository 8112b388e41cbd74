// The one form of an entry's date in every listing, whatever the archive kind:
// "MM/DD/YYYY  hh:mm:ss" (four-digit year), so that a column reads and sorts the
// same for ZIP, ARJ, LHA, TAR, CAB and RAR alike.
#pragma once

#include <cstdint>
#include <string>

// The stamp's fields as stored (no calendar check: a damaged month shows as is).
std::string EntryDateTextFromDos(uint16_t dosDate, uint16_t dosTime);
// Seconds since 1970 in the local time zone; empty when the system cannot turn it into a date.
std::string EntryDateTextFromTime(int64_t seconds);
