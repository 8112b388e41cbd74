// Replays the safe-extraction fuzz corpus through the target's entry point, so
// the normal build covers what fuzzing found; a fault aborts the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "SafeExtractFuzzInput.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

TEST(SafeExtractFuzzReplay, CorpusRunsClean) {
  size_t replayed = 0;
  for (const auto& item : fs::directory_iterator(fs::path(BRONTAL_SOURCE_ROOT) / "base/fuzz/corpus")) {
    const std::vector<uint8_t> bytes = WholeFileBytes(item.path());
    SCOPED_TRACE(item.path().filename().string());
    SafeExtractFuzzOneInput(bytes);
    ++replayed;
  }
  EXPECT_GE(replayed, 4u);
}
