// Number and date texts as the windows show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace number_text {

// "1,234,567"; values of 1,000 and more have their first group padded to three places.
std::string FormatNumberWithSeparators(int64_t value);
std::string FormatInteger(int64_t value);
// "1,234,567" with the locale's thousands separator ("," where the locale has
// none, as in "C"), unpadded: how sizes read in lists.
std::string GroupDigits(uint64_t value);
// part * 1000 / whole rounded to the nearest, in 64 bits, saturated; a whole of
// 0 or less counts as 1.
int64_t ComputeRatioPerMille(int64_t part, int64_t whole);
// The DOS date (high half) and time (low half) as local time: numeric
// "07/14/03 13:05:42", else "Mon Jul 14 13:05:42 2003" with the locale's day name
// cut to three letters. Out-of-range fields carry over as the calendar does.
std::string FormatDosDateTime(uint32_t dosDateTime, bool numeric);
// Now as "13:05:42".
std::string GetCurrentTimeText();
// Today as "Mon Jul 14 [07/14/03]".
std::string GetCurrentDateText();
// "Monday, January  5, 2026,  3:04 PM" of the file's modification time; "N/A"
// when it cannot be read.
std::string FormatFileModifiedDate(std::string_view path);

}  // namespace number_text
