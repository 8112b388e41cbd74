/*
 * Turns the sizes and times of found archives into list texts, and reads a size box's kilobyte
 * count back into bytes.
 */
#include "FoundZipTexts.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <string>

#include "NumberTexts.h"

std::string FormatFoundSize(uint64_t bytes) {
  // Below a kilobyte the whole kilobytes would say "0KB" of an archive that holds something.
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  // The shift drops the remainder: 1536 >> 10 is 1, so 1536 bytes show as 1KB.
  return number_text::FormatNumberWithSeparators(static_cast<int64_t>(bytes >> 10)) + "KB";
}

std::string FormatFoundTime(int64_t seconds) {
  if (seconds == 0) return "N/A";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return "N/A";
  // Hour 0 shows as 12 AM and hour 13 as 1 PM.
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %d:%02d %s", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
  return text;
}

bool ParseKilobytes(std::string_view text, uint64_t* bytes) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  constexpr uint64_t kLimit = std::numeric_limits<uint64_t>::max() / 1024;
  uint64_t kilobytes = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Keeps kilobytes at or below kLimit, so the multiplication by 1024 at the end cannot wrap;
    // any larger number fails instead.
    if (kilobytes > (kLimit - digit) / 10) return false;
    kilobytes = kilobytes * 10 + digit;
  }
  *bytes = kilobytes * 1024;
  return true;
}
