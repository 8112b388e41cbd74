// Split-volume sizes as users type them: digits, optionally grouped by commas,
// dots or spaces ("1,048,576", "2 000 000").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The smallest volume the zip kit writes.
inline constexpr uint64_t kSmallestVolumeSize = 0x10000;

// Reads the grouped number at the start of `text`; `end` gets the index after
// it. Nothing when `text` does not start with a digit or the number overflows.
std::optional<uint64_t> ReadGroupedNumber(std::string_view text, size_t* end = nullptr);

// The size a user typed, when the whole text (spaces around it aside) is such a
// number of at least kSmallestVolumeSize; otherwise nothing.
std::optional<uint64_t> ParseVolumeSize(std::string_view text);
