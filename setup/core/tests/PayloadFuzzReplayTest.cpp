// Every input in the committed fuzz corpus (seeds and inputs that once crashed)
// runs through the reader on each test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "FuzzPayloadEntry.h"
#include "TestPaths.h"
#include "WholeFile.h"

TEST(PayloadFuzzReplay, CorpusRunsCleanly) {
  const std::filesystem::path corpus =
      std::filesystem::path(BRONTAL_SOURCE_ROOT) / "setup/fuzz/corpus/FuzzPayloadArchive";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int replayed = 0;
  for (const auto& item : std::filesystem::directory_iterator(corpus)) {
    const std::vector<uint8_t> bytes = WholeFileBytes(item.path());
    FuzzPayloadArchiveOnce(bytes.data(), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}
