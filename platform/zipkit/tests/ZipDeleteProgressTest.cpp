// A delete's progress as a progress window shows it: the item it works on (the
// archive, written anew without the entries) moves with the whole, up to 100.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolderPattern.h"
#include "ZipKit.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Deletes every *.txt entry from a copy of a fixture archive, and both progress callbacks record
// into one Reports through userData. The test then checks that each item report names the archive
// itself, that the item ends at 100, and that the item's percentages match the overall ones in
// order.
struct Reports {
  std::vector<std::string> items;
  std::vector<int> itemPercents, totalPercents;
};

int OnItem(const char* name, int percent, void* data) {
  auto* reports = static_cast<Reports*>(data);
  // A null name is kept as empty text, so the name check below reports a mismatch instead of
  // dereferencing null.
  reports->items.push_back(name != nullptr ? name : "");
  reports->itemPercents.push_back(percent);
  return 0;
}

int OnTotal(const char*, int percent, void* data) {
  static_cast<Reports*>(data)->totalPercents.push_back(percent);
  return 0;
}

}  // namespace

TEST(ZipDeleteProgress, TheItemIsTheArchiveAndMovesWithTheWhole) {
  std::string pattern = TempFolderPattern("zip-delete-progress");
  const fs::path folder = mkdtemp(pattern.data());
  const std::string archive = (folder / "a.zip").string();
  // Works on a copy, since the delete writes the archive anew.
  fs::copy_file(fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures/folders.zip", archive);
  Reports reports;
  ZipRequest r;
  r.function = ZIP_DELETE;
  r.zipFile = archive;
  r.items = {"*.txt"};
  r.minorStatus = &OnItem;
  r.majorStatus = &OnTotal;
  r.userData = &reports;
  ASSERT_EQ(ZipKit().Run(r), ZK_OK);
  ASSERT_FALSE(reports.items.empty()) << "the item was never told";
  for (const std::string& item : reports.items) EXPECT_EQ(item, archive);
  EXPECT_EQ(reports.itemPercents.back(), 100);
  // Equal vectors mean both callbacks fired equally often, with the same percentages in the same
  // order.
  EXPECT_EQ(reports.itemPercents, reports.totalPercents);
  fs::remove_all(folder);
}
