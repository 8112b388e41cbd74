// Replays the fuzz corpus and every RAR fixture through the fuzz entry, so the
// normal build covers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "RarFuzzInput.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

TEST(RarFuzzReplay, CorpusAndFixturesRunClean) {
  const fs::path root(BRONTAL_SOURCE_ROOT);
  size_t replayed = 0;
  for (const fs::path& folder : {root / "platform/rarlibrary/fuzz/corpus",
                                root / "platform/rarlibrary/tests/fixtures",
                                fs::path(BRONTAL_OUTSIDE_FIXTURES) / "rar-rarfile"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || extension == ".exp" || extension == ".py") continue;
      const std::vector<uint8_t> bytes = WholeFileBytes(entry.path());
      RarFuzzOneInput(bytes);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 50u);
}
