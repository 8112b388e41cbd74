/*
 * Turns engine progress callbacks into the texts and bar positions of a progress window. Apply
 * updates the model's ProgressDisplay for each code, and ProgressFactsText builds the bytes and
 * time-left line. The forward-only total percent lives in one file-wide counter shared by every
 * ProgressModel. That counter is reset when it reaches 100 or by ResetHighestTotalPercent.
 */
#include "ProgressModel.h"

#include <algorithm>
#include <cstdio>

#include "EngineHostCallback.h"
#include "NumberTexts.h"

namespace {

int g_highestTotalPercent = 0;

std::string PercentText(int percent) {
  char buf[16];
  // Pads to three places, so 5 gives "  5%"; the text uses the percent as passed, unclamped.
  std::snprintf(buf, sizeof buf, "%3d%%", percent);
  return buf;
}

int Clamp(int percent) { return std::clamp(percent, 0, 100); }

}  // namespace

std::string ProgressFactsText(uint64_t totalBytes, int totalPercent, double elapsedSeconds) {
  const int percent = Clamp(totalPercent);
  // The 128-bit product keeps totalBytes * percent from overflowing; 5678 bytes at 21% gives
  // 1,192.
  std::string text;
  if (totalBytes > 0)
    text = number_text::GroupDigits(static_cast<uint64_t>(static_cast<unsigned __int128>(totalBytes) * percent / 100)) +
           " of " + number_text::GroupDigits(totalBytes) + " bytes";
  // An estimate needs a second of history and some progress to rest on.
  if (percent > 0 && percent < 100 && elapsedSeconds >= 1.0) {
    // Scales the time so far by the share still left: 10 s at 25% gives 30 s, and 3700 s left
    // reads "about 1 h 01 min left".
    const double left = elapsedSeconds * (100 - percent) / percent;
    char buf[48];
    if (left < 60)
      std::snprintf(buf, sizeof buf, "about %d s left", std::max(1, static_cast<int>(left + 0.5)));
    else if (left < 3600)
      std::snprintf(buf, sizeof buf, "about %d min left", static_cast<int>(left / 60 + 0.5));
    else
      std::snprintf(buf, sizeof buf, "about %d h %02d min left", static_cast<int>(left / 3600),
                    static_cast<int>(left / 60) % 60);
    text += (text.empty() ? "" : ", ") + std::string(buf);
  }
  return text;
}

int ProgressModel::highestTotalPercent() { return g_highestTotalPercent; }
void ProgressModel::ResetHighestTotalPercent() { g_highestTotalPercent = 0; }

void ProgressModel::Apply(int code, const char* text, int percent, int itemPercent,
                          int totalPercent) {
  const std::string message = text != nullptr ? text : "";
  switch (code) {
    case EHC_ITEM_STATUS:
      display_.itemBar = Clamp(percent);
      display_.itemText = message;
      display_.itemPercentText = PercentText(percent);
      break;
    case EHC_TOTAL_STATUS:
      // Lower or equal totals are ignored, so the bar never steps back within an operation.
      if (percent > g_highestTotalPercent) {
        g_highestTotalPercent = percent;
        display_.totalBar = Clamp(percent);
        display_.totalPercentText = PercentText(percent);
      }
      break;
    case EHC_FOUND_ITEM:
    case EHC_ITEM_DONE:
      display_.itemBar = 100;
      display_.itemPercentText = "100%";
      display_.itemText = message;
      display_.totalBar = Clamp(percent);
      display_.totalPercentText = PercentText(percent);
      break;
    case EHC_NOTICE:
      display_.itemBar = std::max(display_.itemBar, Clamp(itemPercent));
      display_.itemText = message;
      display_.itemPercentText = PercentText(itemPercent);
      display_.totalBar = std::max(display_.totalBar, Clamp(totalPercent));
      display_.totalPercentText = PercentText(totalPercent);
      break;
    default: break;
  }
  // Once 100 is reached the counter restarts, so the next operation's total can begin low again.
  if (g_highestTotalPercent >= 100) g_highestTotalPercent = 0;
}
