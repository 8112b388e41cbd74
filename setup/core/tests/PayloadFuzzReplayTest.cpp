// Every input in the committed fuzz corpus (seeds and inputs that once crashed)
// runs through the reader on each test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzPayloadEntry.h"
#include "TestPaths.h"

TEST(PayloadFuzzReplay, CorpusRunsCleanly) {
  const std::filesystem::path corpus =
      std::filesystem::path(BRONTAL_SOURCE_ROOT) / "setup/fuzz/corpus/FuzzPayloadArchive";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int replayed = 0;
  for (const auto& item : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(item.path(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    FuzzPayloadArchiveOnce(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}
