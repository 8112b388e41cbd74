#include "ProgressModel.h"

#include <algorithm>
#include <cstdio>

#include "EngineHostCallback.h"

namespace {

int g_highestTotalPercent = 0;

std::string PercentText(int percent) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d%%", percent);
  return buf;
}

int Clamp(int percent) { return std::clamp(percent, 0, 100); }

}  // namespace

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
  if (g_highestTotalPercent >= 100) g_highestTotalPercent = 0;
}
