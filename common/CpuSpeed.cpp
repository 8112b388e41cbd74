/*
 * Estimates the clock by reading the time-stamp counter around a 50 ms busy wait on the monotonic
 * clock, and around the same loop without the wait. The difference is then divided by the delay.
 * Without a time-stamp counter the constructor leaves mhz_ at -1.
 */
#include "CpuSpeed.h"

#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define BRONTAL_HAS_TSC 1
#endif

namespace {

constexpr int kDelayMs = 50;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Busy-waits `ms` milliseconds on the monotonic clock.
void WaitMilliseconds(int ms) {
  const int64_t target = static_cast<int64_t>(ms) * 1'000'000;
  const int64_t start = MonotonicNs();
  while (MonotonicNs() - start < target) {
  }
}

// Everything WaitMilliseconds does except the waiting.
void MeasureCallOverhead(int ms) {
  const int64_t target = static_cast<int64_t>(ms) * 1'000'000;
  const int64_t start = MonotonicNs();
  while (MonotonicNs() - start == target) {
  }
}

#ifdef BRONTAL_HAS_TSC
int64_t TimeCallInCycles(void (*routine)(int), int ms) {
  const uint64_t before = __rdtsc();
  routine(ms);
  return static_cast<int64_t>(__rdtsc() - before);
}
#endif

}  // namespace

int CCpuSpeed::MhzFromCycles(int64_t waitCycles, int64_t overheadCycles, int64_t passes,
                             int64_t delayMs) {
  if (passes == 0 || delayMs == 0) return -1;
  // Example: 150,000,000 wait cycles, no overhead, one pass and 50 ms give 150,000,000 / 50 / 1000
  // = 3000 MHz.
  const int64_t mhz = (waitCycles - overheadCycles) / passes / delayMs / 1000;
  return static_cast<int>(static_cast<uint32_t>(mhz));
}

CCpuSpeed::CCpuSpeed() {
#ifdef BRONTAL_HAS_TSC
  const int64_t wait = TimeCallInCycles(&WaitMilliseconds, kDelayMs);
  const int64_t overhead = TimeCallInCycles(&MeasureCallOverhead, kDelayMs);
  mhz_ = MhzFromCycles(wait, overhead, 1, kDelayMs);
#else
  (void)&WaitMilliseconds;
  (void)&MeasureCallOverhead;
#endif
}
