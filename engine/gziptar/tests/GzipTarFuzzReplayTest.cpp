// Replays every fixture through the fuzz target's entry point, so the normal
// build covers the readings the fuzzer starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "GzipTarFuzzInput.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

TEST(GzipTarFuzzReplayTest, FixturesRunClean) {
  const fs::path fixtures = fs::path(BRONTAL_SOURCE_ROOT) / "engine" / "gziptar" / "tests" / "fixtures";
  size_t replayed = 0;
  for (const auto& item : fs::directory_iterator(fixtures)) {
    if (!item.is_regular_file()) continue;
    const std::vector<uint8_t> bytes = WholeFileBytes(item.path());
    GzipTarFuzzOneInput(bytes);
    ++replayed;
  }
  EXPECT_GT(replayed, 20u);
}
