// Collecting dropped or listed paths, and the archive names proposed for them.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "CommandLineNames.h"
#include "DroppedPaths.h"
#include "TemporaryFolders.h"

namespace {

namespace fs = std::filesystem;

// Builds two folders, two files, a link to an existing file and a link to a missing one under a
// fresh temporary folder.
class DroppedPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(dir_ + "a/sub");
    fs::create_directories(dir_ + "b");
    std::ofstream(dir_ + "a/one.txt") << "1";
    std::ofstream(dir_ + "b/two.txt") << "2";
    fs::create_symlink(dir_ + "a/one.txt", dir_ + "live-link");
    fs::create_symlink(dir_ + "gone.txt", dir_ + "dead-link");
  }
  void TearDown() override { fs::remove_all(dir_); }
  CTempFileList temps_;
  std::string dir_;
};

TEST_F(DroppedPathsTest, KeepsWhatExistsAndAddsLinksAsLinks) {
  // The stale record checks that adding with index 0 starts the list over.
  std::vector<DroppedPath> paths{{0, "stale", false}};
  const std::string dropped[] = {dir_ + "a/one.txt", dir_ + "a/sub/", dir_ + "missing",
                                 dir_ + "dead-link", dir_ + "live-link"};
  // Indices 0 to 4 in order: file, folder with slash, missing path, dangling link, live link.
  for (int i = 0; i < 5; ++i) AddPathToAddLists(paths, dropped[i], i);
  ASSERT_EQ(paths.size(), 3u);  // index 0 emptied the stale record
  EXPECT_EQ(paths[0].path, dir_ + "a/one.txt");
  EXPECT_FALSE(paths[0].folder);
  // The folder is stored without its trailing slash and flagged as a folder.
  EXPECT_EQ(paths[1].path, dir_ + "a/sub");
  EXPECT_TRUE(paths[1].folder);
  // The live link is kept under its own name, not as its target, and is not a folder; the missing
  // path and dangling link are dropped.
  EXPECT_EQ(paths[2].path, dir_ + "live-link");
  EXPECT_FALSE(paths[2].folder);
  EXPECT_EQ(paths[2].index, 4);

  const AddSelection selection = SelectionOfDroppedPaths(paths, dir_ + "a/");
  EXPECT_EQ(selection.files, (std::vector<std::string>{dir_ + "a/one.txt", dir_ + "a/sub/*.*",
                                                       dir_ + "live-link"}));
  EXPECT_EQ(selection.relativeFiles[0], "one.txt");
  EXPECT_EQ(selection.relativeFiles[1], "sub/*.*");
}

TEST_F(DroppedPathsTest, PathsFromSeveralFoldersShareTheirCommonParent) {
  std::vector<DroppedPath> paths;
  AddPathToAddLists(paths, dir_ + "a/one.txt", 0);
  AddPathToAddLists(paths, dir_ + "b/two.txt", 1);
  // Files in "a/" and "b/" share dir_ as their parent, so the relative names keep their folder
  // parts.
  const std::string base = CommonParentFolder(paths);
  EXPECT_EQ(base, dir_);
  const AddSelection selection = SelectionOfDroppedPaths(paths, base);
  EXPECT_EQ(selection.relativeFiles, (std::vector<std::string>{"a/one.txt", "b/two.txt"}));
  EXPECT_EQ(CommonParentFolder({{0, "/x", false}, {1, "/y/z", false}}), "/");
  // Parents are compared by whole folder names: "/p/ab/c" and "/p/a/d" share "/p/", not "/p/a".
  EXPECT_EQ(CommonParentFolder({{0, "/p/ab/c", false}, {1, "/p/a/d", false}}), "/p/");
}

TEST(CommandLineNamesTest, ProposedNamesAndBaseFolders) {
  struct Case { const char* path; const char* proposed; };
  // The extension is replaced by ".zip", and a folder with or without a slash gets "<folder>.zip".
  // The dot in "v1.0" is part of a folder name, so it is not an extension; a leading-dot name
  // keeps its whole name.
  for (const Case& c : {Case{"/p/r.txt", "/p/r.zip"}, Case{"/p/data/", "/p/data.zip"},
                        Case{"/p/data", "/p/data.zip"}, Case{"/p/v1.0/notes", "/p/v1.0/notes.zip"},
                        Case{"/p/\"q\" a.txt", "/p/\"q\" a.zip"}, Case{"/p/r.zip", ""},
                        Case{"/p/.hidden", "/p/.hidden.zip"}})
    EXPECT_EQ(ProposedArchiveName(c.path), c.proposed) << c.path;

  struct Listed { const char* last; const char* base; const char* archive; };
  // The base is the folder holding the last path, even when that path is a folder, and the archive
  // is named after it. At "/" the fixed name "NewZIP.zip" is used.
  for (const Listed& c : {Listed{"/p/job/a.txt", "/p/job/", "/p/job/job.zip"},
                          Listed{"/p/job/sub", "/p/job/", "/p/job/job.zip"},
                          Listed{"/p/job/sub/", "/p/job/", "/p/job/job.zip"},
                          Listed{"/a.txt", "/", "/NewZIP.zip"}}) {
    const ListedPathNames names = NamesForListedPaths(c.last);
    EXPECT_EQ(names.baseFolder, c.base) << c.last;
    EXPECT_EQ(names.archivePath, c.archive) << c.last;
  }
}

// A file that is no archive goes into a new ZIP: never itself, never one that exists.
TEST(CommandLineNamesTest, ANewZipForAFileIsANameNotTaken) {
  const std::string dir = testing::TempDir() + "new-zip-names/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "notes.rar") << "text";
  // The ".rar" file is not an archive here; "notes.zip" is free, so it is proposed.
  EXPECT_EQ(NewZipNameFor(dir + "notes.rar"), dir + "notes.zip");
  std::ofstream(dir + "notes.zip") << "text";
  std::ofstream(dir + "notes (2).zip") << "text";
  // With "notes.zip" and "notes (2).zip" taken, numbering continues at "(3)". That holds for the
  // ".zip" file itself, so it is never its own target, and for the ".rar" file too.
  EXPECT_EQ(NewZipNameFor(dir + "notes.zip"), dir + "notes (3).zip");
  EXPECT_EQ(NewZipNameFor(dir + "notes.rar"), dir + "notes (3).zip");
  std::filesystem::remove_all(dir);
}

}  // namespace
