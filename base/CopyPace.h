// How many bytes a copy moves between looks at Stop: as many as the disk took
// in about a tenth of a second at its last step, at most `most`. A fixed step
// of megabytes waits seconds on a slow disk whose cache is full.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

class CopyPace {
 public:
  explicit CopyPace(size_t most) : most_(most), step_(most) {}

  size_t step() const { return step_; }

  // A step of `bytes` has just ended.
  void Done(size_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    if (bytes == 0 || seconds <= 0) return;
    const double fits = static_cast<double>(bytes) / seconds * kLook;
    step_ = static_cast<size_t>(std::clamp(fits, static_cast<double>(kLeast), static_cast<double>(most_)));
  }

  // Whether a tenth of a second has passed since the last step ended.
  bool Due() const { return std::chrono::steady_clock::now() - last_ >= std::chrono::duration<double>(kLook); }

 private:
  static constexpr double kLook = 0.1;
  static constexpr size_t kLeast = size_t{256} << 10;
  size_t most_, step_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};
