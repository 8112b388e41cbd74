// The texts of the results list and the reading of the size boxes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Whole kilobytes with thousands separators, then "KB": 1536 bytes is "1KB";
// below a kilobyte the bytes: "160 bytes".
std::string FormatFoundSize(uint64_t bytes);
// Local time as "month/dd/yy h:mm AM|PM"; "N/A" for 0 or a time that cannot be shown.
std::string FormatFoundTime(int64_t seconds);
// A size box's text as bytes: a whole number of kilobytes, blanks around it
// allowed. False for any other text or a number too large.
bool ParseKilobytes(std::string_view text, uint64_t* bytes);
