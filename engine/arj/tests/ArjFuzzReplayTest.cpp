// Replays the fuzz corpus and crash seeds, and every fixture, through the fuzz
// target's entry point, so the normal build covers what fuzzing found.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ArjFuzzInput.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

TEST(ArjFuzzReplayTest, CorpusAndFixturesRunClean) {
  const fs::path arj = fs::path(BRONTAL_SOURCE_ROOT) / "engine" / "arj";
  size_t replayed = 0;
  for (const fs::path& folder : {arj / "fuzz" / "corpus", arj / "tests" / "fixtures"}) {
    for (const auto& item : fs::directory_iterator(folder)) {
      if (!item.is_regular_file()) continue;
      const std::vector<uint8_t> bytes = WholeFileBytes(item.path());
      ArjFuzzOneInput(bytes);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 10u);
}
