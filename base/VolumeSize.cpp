/*
 * Parses volume sizes typed with optional digit grouping. ReadGroupedNumber adds up digits and
 * skips one separator only when a digit follows it. ParseVolumeSize trims spaces and tabs and
 * requires the number to fill the text.
 */
#include "VolumeSize.h"

#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsGroupSeparator(char c) { return c == ',' || c == '.' || c == ' '; }

}  // namespace

std::optional<uint64_t> ReadGroupedNumber(std::string_view text, size_t* end) {
  if (text.empty() || !IsDigit(text[0])) return std::nullopt;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // A separator counts only between two digits.
    if (IsGroupSeparator(c) && i + 1 < text.size() && IsDigit(text[i + 1])) c = text[++i];
    if (!IsDigit(c)) break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // value * 10 + digit must stay within kMax, else nothing is returned.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    ++i;
  }
  if (end) *end = i;
  return value;
}

std::optional<uint64_t> ParseVolumeSize(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  size_t end = 0;
  const auto value = ReadGroupedNumber(text, &end);
  // "65,535" parses, but it is below 65536 and so is rejected.
  if (!value || end != text.size() || *value < kSmallestVolumeSize) return std::nullopt;
  return value;
}
