// Replays the fuzz corpus and every cabinet fixture through the fuzz target's
// entry point, so the normal build covers what fuzzing found.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "CabFuzzInput.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

TEST(CabFuzzReplayTest, CorpusAndFixturesRunClean) {
  const fs::path cab = fs::path(BRONTAL_SOURCE_ROOT) / "engine" / "cab";
  size_t replayed = 0;
  for (const fs::path& folder : {cab / "fuzz" / "corpus", cab / "tests" / "fixtures",
                                 fs::path(BRONTAL_OUTSIDE_FIXTURES) / "cab-libmspack"}) {
    for (const auto& item : fs::directory_iterator(folder)) {
      if (!item.is_regular_file() || item.path().extension() == ".sh") continue;
      const std::vector<uint8_t> bytes = WholeFileBytes(item.path());
      CabFuzzOneInput(bytes);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 50u);
}
