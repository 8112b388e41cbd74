/*
 * Runs the dispatcher over the real zip adapter and the engine library from the build folder. A
 * zip fixture and an ARJ fixture must each be identified as their type, list a non-empty set of
 * entries whose reported count matches the list, and pass a test with an empty password.
 */
#include <gtest/gtest.h>

#include "ArchiveOperationDispatcher.h"
#include "EngineLoader.h"
#include "ZipBackend.h"

// The dispatcher over the real zip adapter and the real engine library: the road
// every program takes.
TEST(RealBackEnds, ZipAndEngineArchivesIdentifyAndList) {
  EngineLoader loader;
  // ASSERT ends the test at once if the library does not load, and shows the loader's error text.
  ASSERT_TRUE(loader.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so"))
      << loader.error();
  ArchiveOperationDispatcher dispatcher(MakeZipEntryPoints(), nullptr, loader.engine());
  const std::string root = BRONTAL_SOURCE_ROOT;
  const struct {
    std::string path;
    int type;
  } cases[] = {
      {root + "/platform/zipkit/tests/fixtures/folders.zip", ARCHIVE_ZIP},
      {root + "/engine/arj/tests/fixtures/method4.arj", ARCHIVE_ARJ},
  };
  for (const auto& c : cases) {
    unsigned count = 0;
    int type = 0;
    ASSERT_EQ(dispatcher.IdentifyArchive(c.path, &count, &type, nullptr), 0) << c.path;
    EXPECT_EQ(type, c.type);
    std::vector<ArchiveItem> items;
    unsigned listed = 0;
    // The type that listing reports is the one that TestArchive is then given.
    EXPECT_EQ(dispatcher.ListEntries(c.path, &items, &listed, &type, nullptr), 0) << c.path;
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(listed, items.size());
    EXPECT_EQ(dispatcher.TestArchive(type, c.path, ""), 0) << c.path;
  }
}
