// The shape of a skinned window: per row of the skin, the runs of pixels that
// differ from the transparent colour, as one-pixel-high rectangles. Client
// pixels beyond the skin are not part of the shape.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct SkinRun {
  int left = 0;   // first pixel of the run
  int right = 0;  // one past its last pixel
  int y = 0;
  bool operator==(const SkinRun&) const = default;
};

// `pixel(x, y)` gives 0xRRGGBB of the skin; the walk covers the smaller of the
// skin and the client area.
std::vector<SkinRun> FindSkinRuns(int skinWidth, int skinHeight, int clientWidth, int clientHeight,
                                  const std::function<uint32_t(int x, int y)>& pixel,
                                  uint32_t transparent);
