// A time an archive stores for an entry: seconds since 1970 and, where the
// format keeps them, nanoseconds.
#pragma once

#include <cstdint>

struct EntryTime {
  EntryTime(int64_t s = 0, long ns = 0) : seconds(s), nanoseconds(ns) {}  // NOLINT: from seconds
  int64_t seconds;
  long nanoseconds;
};
