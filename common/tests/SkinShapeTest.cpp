#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinShape.h"

namespace {

// A picture drawn in text: '.' is the transparent colour, anything else a pixel.
std::vector<SkinRun> Runs(const std::vector<std::string>& picture, int clientWidth, int clientHeight) {
  const int width = static_cast<int>(picture[0].size()), height = static_cast<int>(picture.size());
  return FindSkinRuns(width, height, clientWidth, clientHeight,
                      [&](int x, int y) { return picture[y][x] == '.' ? 0x00FF00u : 0x123456u; },
                      0x00FF00u);
}

TEST(SkinShape, RunsOfNonKeyPixelsPerRow) {
  const std::vector<std::string> skin = {
      "..##..#",
      ".......",  // a row all of the key colour adds nothing
      "#######",
  };
  EXPECT_EQ(Runs(skin, 100, 100),
            (std::vector<SkinRun>{{2, 4, 0}, {6, 7, 0}, {0, 7, 2}}));
  // A client smaller than the skin cuts the walk; the skin's rest is not shape.
  EXPECT_EQ(Runs(skin, 3, 2), (std::vector<SkinRun>{{2, 3, 0}}));
}

}  // namespace
