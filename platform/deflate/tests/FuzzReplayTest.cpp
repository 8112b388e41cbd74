// Replays the Deflate fuzz target's seeds and the crash inputs kept with them,
// whole and cut short, so the normal build covers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "FuzzEntries.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

TEST(FuzzReplay, ParallelInflateInputs) {
  const fs::path corpus = fs::path(BRONTAL_SOURCE_ROOT) / "platform/deflate/fuzz/corpus/FuzzParallelInflate";
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<uint8_t> bytes = WholeFileBytes(entry.path());
    FuzzParallelInflateOnce(bytes.data(), bytes.size());
    for (size_t cut = 2; cut < bytes.size(); cut += bytes.size() / 5 + 1)
      FuzzParallelInflateOnce(bytes.data(), cut);
    ++inputs;
  }
  EXPECT_GE(inputs, 10);
}
