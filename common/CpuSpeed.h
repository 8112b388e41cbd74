// The processor clock in MHz, measured by counting time-stamp cycles across a
// 50 ms wait and subtracting what the same code costs without the wait.
#pragma once

#include <cstdint>

class CCpuSpeed {
 public:
  // Measures now (about 50 ms of busy waiting); -1 where there is no cycle counter.
  CCpuSpeed();
  explicit CCpuSpeed(int mhz) : mhz_(mhz) {}

  int mhz() const { return mhz_; }

  // (wait - overhead) / passes / delay / 1000, each a truncating division; the
  // low 32 bits are kept.
  static int MhzFromCycles(int64_t waitCycles, int64_t overheadCycles, int64_t passes = 1,
                           int64_t delayMs = 50);

 private:
  int mhz_ = -1;
};
