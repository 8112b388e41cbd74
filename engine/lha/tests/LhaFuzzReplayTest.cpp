// Replays the fuzz corpus and crash seeds through the fuzz entry, so the normal
// build covers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include "TestPaths.h"
#include "WholeFile.h"

// Declared here and defined by the fuzz entry built into this test, so each file runs through
// exactly what the fuzzer runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

TEST(LhaFuzzReplay, CorpusAndOutsideArchivesRunClean) {
  const std::vector<fs::path> folders = {fs::path(BRONTAL_SOURCE_ROOT) / "engine/lha/fuzz/corpus",
                                         fs::path(BRONTAL_OUTSIDE_FIXTURES) / "lha-lhasa/regression"};
  size_t replayed = 0;
  for (const fs::path& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::vector<uint8_t> bytes = WholeFileBytes(entry.path());
      EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
      ++replayed;
    }
  }
  // Without this check, an empty or moved corpus folder would pass with nothing replayed; fewer
  // than six files fails the test.
  EXPECT_GT(replayed, 5u);
}
