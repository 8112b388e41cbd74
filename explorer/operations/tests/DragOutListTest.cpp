// What a drag out of the list hands over, and when it extracts.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "DragOutList.h"
#include "TemporaryFolders.h"

namespace {

namespace fs = std::filesystem;

// Only the name and folder flag are set; every other field keeps its default.
ArchiveItem DraggedItem(const std::string& name, bool folder) {
  ArchiveItem item;
  item.name = name;
  item.isFolder = folder ? 1 : 0;
  return item;
}

// Each test gets a fresh temporary root, removed in TearDown. NewFolder hands out numbered
// subfolders "drag-1/", "drag-2/" and so on under it, so a test can tell which one the list used.
class DragOutListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string NewFolder() {
    const std::string folder = root_ + "drag-" + std::to_string(++folders_) + "/";
    fs::create_directories(folder);
    return folder;
  }
  CTempFileList temps_;
  std::string root_;
  int folders_ = 0;
};

}  // namespace

TEST_F(DragOutListTest, NamesStayInsideAndFoldersNameThemselves) {
  const ArchiveItem a = DraggedItem("docs/a.txt", false), up = DraggedItem("../x", false),
                    abs = DraggedItem("/etc/passwd", false), dir = DraggedItem("sub/", true),
                    back = DraggedItem("w\\y.txt", false);
  // The input covers a plain path, a "../" escape, an absolute path, a folder with a trailing
  // slash and a backslash name.
  const std::vector<std::string> names = DragOutNames({&a, &up, &abs, &dir, &back});
  for (const std::string& name : names) {
    // No handed-over name may contain ".." or start with "/", whatever the archive row said.
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
    EXPECT_NE(name.front(), '/') << name;
  }
  EXPECT_EQ(names.front(), "docs/a.txt");
  // A folder row "sub/" is handed over as "sub", without its slash.
  EXPECT_NE(std::find(names.begin(), names.end(), "sub"), names.end());
}

TEST_F(DragOutListTest, TheFirstRequestExtractsOnceAndNamesWhatExists) {
  int extractions = 0;
  DragOutList list({"docs/a.txt", "sub", "missing.txt"}, [&] { return NewFolder(); },
                   [&](const std::string& folder) {
                     ++extractions;
                     fs::create_directories(folder + "docs");
                     fs::create_directories(folder + "sub");
                     std::ofstream(folder + "docs/a.txt") << "a";
                     return 0;
                   });
  const std::string first = list.UriList();
  // "missing.txt" was never extracted, so it is left out. Each URI line ends in CRLF and is built
  // on the list's own folder.
  EXPECT_EQ(first, "file://" + list.folder() + "docs/a.txt\r\nfile://" + list.folder() + "sub\r\n");
  // A second request returns the same text without extracting again.
  EXPECT_EQ(list.UriList(), first);
  EXPECT_EQ(extractions, 1);
  EXPECT_EQ(list.folder(), root_ + "drag-1/");
}

TEST_F(DragOutListTest, AFailedOrCancelledExtractionHandsOverNothing) {
  int extractions = 0;
  DragOutList list({"a.txt"}, [&] { return NewFolder(); }, [&](const std::string& folder) {
    ++extractions;
    std::ofstream(folder + "a.txt") << "partly";
    return 141;
  });
  // The nonzero result 141 empties the list even though a file was written, and the extraction is
  // not retried on the next request.
  EXPECT_EQ(list.UriList(), "");
  EXPECT_EQ(list.UriList(), "");
  EXPECT_EQ(extractions, 1);
  // With no names the extraction callback is never called.
  DragOutList nothing({}, [&] { return NewFolder(); }, [&](const std::string&) { return ++extractions, 0; });
  EXPECT_EQ(nothing.UriList(), "");
  EXPECT_EQ(extractions, 1) << "no selection, no extraction";
}
