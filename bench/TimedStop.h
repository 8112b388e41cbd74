// A Stop pressed a set time after a benchmark's operation began, as a user
// presses it whatever the operation is doing at that moment (an operation that
// asks for no answer for a while cannot see it). BRONTAL_BENCH_STOP_AFTER
// gives the seconds; unset, nothing is pressed. When the operation has ended,
// Report() tells the seconds from the press to that end on standard error.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

class TimedStop {
 public:
  using Clock = std::chrono::steady_clock;

  TimedStop() {
    const char* text = std::getenv("BRONTAL_BENCH_STOP_AFTER");
    const double after = text != nullptr ? std::strtod(text, nullptr) : 0;
    if (after <= 0) return;
    std::thread([this, after] {
      std::this_thread::sleep_for(std::chrono::duration<double>(after));
      pressedAt_ = Clock::now();
      pressed_ = true;
    }).detach();
  }

  bool pressed() const { return pressed_.load(); }

  void Report() const {
    if (!pressed()) {
      if (std::getenv("BRONTAL_BENCH_STOP_AFTER") != nullptr)
        std::fprintf(stderr, "stop: the operation ended before Stop was pressed\n");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - pressedAt_.load()).count();
    std::fprintf(stderr, "stop: %.3f s from Stop to the end\n", seconds);
  }

 private:
  std::atomic<bool> pressed_{false};
  std::atomic<Clock::time_point> pressedAt_{Clock::time_point{}};
};
