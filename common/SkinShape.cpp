/*
 * Scans each row of the area shared by skin and client, emitting one run for every longest stretch
 * of pixels that differ from the transparent colour.
 */
#include "SkinShape.h"

#include <algorithm>

std::vector<SkinRun> FindSkinRuns(int skinWidth, int skinHeight, int clientWidth, int clientHeight,
                                  const std::function<uint32_t(int x, int y)>& pixel,
                                  uint32_t transparent) {
  std::vector<SkinRun> runs;
  const int width = std::min(skinWidth, clientWidth);
  const int height = std::min(skinHeight, clientHeight);
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      while (x < width && pixel(x, y) == transparent) ++x;
      if (x >= width) break;
      const int start = x;
      while (x < width && pixel(x, y) != transparent) ++x;
      // For the row T,A,A,T,B with T transparent, this yields {1,3} and {4,5}; trailing
      // transparent pixels add no empty run.
      runs.push_back({start, x, y});
    }
  }
  return runs;
}
