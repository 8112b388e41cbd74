// What the progress window shows for each progress callback: the current item
// with its percent and the overall percent. The overall bar only moves forward
// within an operation (except for the found/done codes, which set it outright).
#pragma once

#include <cstdint>
#include <string>

struct ProgressDisplay {
  std::string itemText = "Wait...";
  int itemBar = 0;
  std::string itemPercentText = "0%";
  int totalBar = 0;
  std::string totalPercentText = "0%";
};

// The line under the total bar: the bytes done of `totalBytes` (0 when the
// operation's size is not known) and the time left, estimated from the share
// done so far in `elapsedSeconds`; empty while there is nothing to say yet.
// "1,234 of 5,678 bytes, about 12 s left".
std::string ProgressFactsText(uint64_t totalBytes, int totalPercent, double elapsedSeconds);

class ProgressModel {
 public:
  // Applies one progress code (256, 257, 288, 291, 292); other codes change nothing.
  void Apply(int code, const char* text, int percent, int itemPercent, int totalPercent);
  const ProgressDisplay& display() const { return display_; }

  // The highest overall percent shown, kept across operations until it reaches 100.
  static int highestTotalPercent();
  static void ResetHighestTotalPercent();

 private:
  ProgressDisplay display_;
};
