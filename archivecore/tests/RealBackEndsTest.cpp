#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ArchiveOperationDispatcher.h"
#include "EngineLoader.h"
#include "ResultCodes.h"
#include "TempFolderPattern.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

// The dispatcher over the real zip adapter and the real engine library: the road
// every program takes.
TEST(RealBackEnds, ZipAndEngineArchivesIdentifyAndList) {
  EngineLoader loader;
  ASSERT_TRUE(loader.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so"))
      << loader.error();
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), nullptr, loader.engine());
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
    EXPECT_EQ(dispatcher.ListEntries(c.path, &items, &listed, &type, nullptr), 0) << c.path;
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(listed, items.size());
    EXPECT_EQ(dispatcher.TestArchive(type, c.path, ""), 0) << c.path;
  }
}

// A TAR is identified and listed in one reading of the engine; what that reading
// cannot claim (gzip content under a TAR name) is identified the usual way, and
// damage part way keeps the sound entries with the damage as the result.
TEST(RealBackEnds, TarListsInOneReadingAsIdentifyThenListWould) {
  EngineLoader loader;
  ASSERT_TRUE(loader.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so"))
      << loader.error();
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), nullptr, loader.engine());
  const std::string fixtures = std::string(BRONTAL_SOURCE_ROOT) + "/engine/gziptar/tests/fixtures/";
  std::string folder = TempFolderPattern("real-back-ends");
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string gzipNamedTar = folder + "/gzip.tar";
  std::filesystem::copy_file(fixtures + "gzip_named.gz", gzipNamedTar);
  const struct {
    std::string path;
    int result, type;
    unsigned entries;
    int restarts;
  } cases[] = {
      {fixtures + "tar_pax.tar", AR_OK, ARCHIVE_TAR, 0, 0},
      {fixtures + "tar_bad_checksum.tar", AR_BAD_STRUCTURE, ARCHIVE_TAR, 2, 0},
      {gzipNamedTar, AR_OK, ARCHIVE_GZ, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> names;
    int restarts = 0;
    unsigned count = 0;
    int type = 0;
    const int rc = dispatcher.IdentifyAndList(
        c.path, [&](ArchiveItem&& item) { names.push_back(item.name); },
        [&] {
          names.clear();
          ++restarts;
        },
        &count, &type, nullptr);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(restarts, c.restarts);
    EXPECT_EQ(count, names.size());
    if (c.entries != 0) {
      EXPECT_EQ(names.size(), c.entries);
    }

    // The same entries, in the same order, as identifying and then listing gives.
    unsigned identified = 0;
    int identifiedType = 0;
    ASSERT_EQ(dispatcher.IdentifyArchive(c.path, &identified, &identifiedType, nullptr), 0);
    std::vector<ArchiveItem> items;
    EXPECT_EQ(dispatcher.ListEntries(c.path, &items, &identified, &identifiedType, nullptr), rc);
    ASSERT_EQ(items.size(), names.size());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].name, names[i]);
  }
  std::filesystem::remove_all(folder);
}
