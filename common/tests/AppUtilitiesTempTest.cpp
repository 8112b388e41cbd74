/*
 * Tests temporary-item bookkeeping and the creation, classification and deletion of folders by
 * CAppUtilities inside a fresh sandbox folder per test. SetUp makes the sandbox with mkdtemp,
 * saves TMPDIR and HOME, creates tmp and home/user in it and points both variables there, so
 * temporary items and the home folder that deletion must refuse both lie inside it. TearDown
 * restores the variables and deletes the sandbox. Temporary items are recorded in a CTempFileList,
 * owned by a CAppUtilities object or shared with it, and removed when that list's owner is
 * destroyed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppUtilities.h"

namespace {

// Every test runs with TMPDIR and HOME inside a private sandbox folder.
class TempSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "brontal-sandbox-XXXXXX";
    // mkdtemp replaces the X's in place and creates the folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "/";
    savedTmp_ = Env("TMPDIR");
    savedHome_ = Env("HOME");
    ASSERT_TRUE(utils_.CreateFolderTree(root_ + "tmp"));
    ASSERT_TRUE(utils_.CreateFolderTree(root_ + "home/user"));
    setenv("TMPDIR", (root_ + "tmp").c_str(), 1);
    setenv("HOME", (root_ + "home/user").c_str(), 1);
  }
  void TearDown() override {
    Restore("TMPDIR", savedTmp_);
    Restore("HOME", savedHome_);
    CAppUtilities cleaner;
    cleaner.DeleteFolderTree(root_);
  }
  static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }
  static void Restore(const char* name, const std::string& value) {
    // An empty saved value unsets the variable, so one that was set to an empty string is also
    // left unset.
    if (value.empty()) unsetenv(name); else setenv(name, value.c_str(), 1);
  }
  static void WriteFile(const std::string& path, const char* text = "data") {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text, file);
    std::fclose(file);
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    // The mask keeps the permission and special bits; a failed stat gives 0.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  std::string root_, savedTmp_, savedHome_;
  CAppUtilities utils_;
};

TEST_F(TempSandbox, TempFoldersArePrivateUniqueAndRemovedWithTheObject) {
  std::string first, second;
  {
    CAppUtilities owner;
    first = owner.CreateTempFolder(true);
    second = owner.CreateTempFolder(true);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // Each folder lies under TMPDIR, ends with '/', and is readable only by its owner.
    EXPECT_EQ(first.rfind(root_ + "tmp/", 0), 0u) << first;
    EXPECT_EQ(first.back(), '/');
    EXPECT_EQ(Mode(first), 0700u);
    // Contents that a plain unlink loop would trip over.
    ASSERT_TRUE(owner.CreateFolderTree(first + "a/b/c"));
    WriteFile(first + "a/b/c/readonly.txt");
    // With b made read-only, removing c requires b to be made writable again first.
    chmod((first + "a/b/c/readonly.txt").c_str(), 0400);
    chmod((first + "a/b").c_str(), 0500);
    ASSERT_TRUE(owner.CreateFolderTree(second + "x./..."));
    // Names ending in dots, and a folder named "...", must also be removed.
    WriteFile(second + "x./.../name.");
  }
  // Both folders go when their owning object is destroyed.
  EXPECT_FALSE(utils_.FileExists(first));
  EXPECT_FALSE(utils_.FileExists(second));
}

TEST_F(TempSandbox, SharedListOutlivesTheObject) {
  std::string folder;
  {
    CTempFileList shared;
    {
      // An object given a shared list records its items there instead of in a list of its own.
      CAppUtilities user(&shared);
      folder = user.CreateTempFolder(true);
    }
    // The folder outlives the object and is removed only with the list.
    EXPECT_TRUE(utils_.FolderExists(folder));
    EXPECT_EQ(shared.entries().size(), 1u);
  }
  EXPECT_FALSE(utils_.FileExists(folder));
}

TEST_F(TempSandbox, DeleteAllSkipsWhatIsGoneOrChanged) {
  CTempFileList list;
  // An empty list returns false; one with an already missing entry returns true.
  EXPECT_FALSE(list.DeleteAll());
  list.Add(root_ + "gone", CTempFileList::kFolder);
  EXPECT_TRUE(list.DeleteAll());
  // A file recorded as a folder is left alone, and the other way round.
  WriteFile(root_ + "file");
  ASSERT_TRUE(utils_.CreateFolderTree(root_ + "folder"));
  CTempFileList mixed;
  mixed.Add(root_ + "file", CTempFileList::kFolder);
  mixed.Add(root_ + "folder", CTempFileList::kFile);
  // An entry whose kind differs from what is on disk is skipped, and DeleteAll still returns true.
  EXPECT_TRUE(mixed.DeleteAll());
  EXPECT_TRUE(utils_.FileExists(root_ + "file"));
  EXPECT_TRUE(utils_.FolderExists(root_ + "folder"));
}

TEST_F(TempSandbox, MakeTempFileNameCreatesThePrivateFile) {
  std::string inFolder, inNewFolder;
  {
    CAppUtilities owner;
    // The file is created in the given folder with the given suffix and owner-only read and write.
    inFolder = owner.MakeTempFileName(root_, ".zip");
    ASSERT_FALSE(inFolder.empty());
    EXPECT_EQ(inFolder.rfind(root_, 0), 0u);
    EXPECT_EQ(inFolder.substr(inFolder.size() - 4), ".zip");
    EXPECT_EQ(owner.ClassifyPath(inFolder), PATH_FILE);
    EXPECT_EQ(Mode(inFolder), 0600u);
    // A second call never returns the same name.
    EXPECT_NE(owner.MakeTempFileName(root_, ".zip"), inFolder);
    // With no folder given, the file goes under TMPDIR.
    inNewFolder = owner.MakeTempFileName();
    EXPECT_EQ(inNewFolder.rfind(root_ + "tmp/", 0), 0u);
    EXPECT_TRUE(owner.FileExists(inNewFolder));
  }
  EXPECT_FALSE(utils_.FileExists(inFolder));
  EXPECT_FALSE(utils_.FileExists(inNewFolder));
}

TEST_F(TempSandbox, ClassifyPaths) {
  ASSERT_TRUE(utils_.CreateFolderTree(root_ + "dir"));
  WriteFile(root_ + "dir/a.txt");
  struct Case { std::string path; int kind; } cases[] = {
      {root_ + "dir", PATH_FOLDER},        {root_ + "dir/", PATH_FOLDER},
      {root_ + "dir/*.txt", PATH_FOLDER},  {root_ + "dir/a.txt", PATH_FILE},
      {root_ + "missing", PATH_NOT_FOUND}, {"", PATH_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(utils_.ClassifyPath(c.path), c.kind) << c.path;
  // The root classifies as a drive root rather than a folder.
  EXPECT_EQ(utils_.ClassifyPathWithRoot("/"), PATH_DRIVE_ROOT);
  EXPECT_EQ(utils_.ClassifyPathWithRoot(root_ + "dir"), PATH_FOLDER);
  EXPECT_TRUE(utils_.HasWildcardName("/x/a?.txt"));
  // Only wildcards in the last name count.
  EXPECT_FALSE(utils_.HasWildcardName("/x*/a.txt"));
  EXPECT_TRUE(utils_.FindFirstSubfolder(root_));
  EXPECT_FALSE(utils_.FindFirstSubfolder(root_ + "dir"));
  EXPECT_EQ(utils_.FindFirstFileWithAttributes("*.txt", root_ + "dir", 0), root_ + "dir/a.txt");
  // With attribute value 0x10 the match returned is the subfolder.
  EXPECT_EQ(utils_.FindFirstFileWithAttributes("*", root_, 0x10), root_ + "dir");
  EXPECT_EQ(utils_.FindFirstFileWithAttributes("*.doc", root_ + "dir", 0), "");
}

TEST_F(TempSandbox, CreateFolderTreeMakesEveryLevel) {
  ASSERT_TRUE(utils_.CreateFolderTree(root_ + "a"));
  WriteFile(root_ + "a/keep");
  // Missing levels are made below an existing one, whose contents stay.
  EXPECT_TRUE(utils_.CreateFolderTree(root_ + "a/b/c/"));
  EXPECT_TRUE(utils_.FolderExists(root_ + "a/b/c"));
  EXPECT_TRUE(utils_.FileExists(root_ + "a/keep"));
  WriteFile(root_ + "plain");
  // A plain file in the way makes the call fail.
  EXPECT_FALSE(utils_.CreateFolderTree(root_ + "plain/sub"));
}

TEST_F(TempSandbox, TreeDeletionNeverFollowsSymlinks) {
  ASSERT_TRUE(utils_.CreateFolderTree(root_ + "outside"));
  WriteFile(root_ + "outside/precious.txt");
  ASSERT_TRUE(utils_.CreateFolderTree(root_ + "tree/sub"));
  ASSERT_EQ(symlink((root_ + "outside").c_str(), (root_ + "tree/sub/link").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "outside/precious.txt").c_str(), (root_ + "tree/file-link").c_str()), 0);
  // Links are removed as links; their targets are untouched.
  EXPECT_TRUE(utils_.DeleteFolderTree(root_ + "tree"));
  EXPECT_FALSE(utils_.FileExists(root_ + "tree"));
  EXPECT_TRUE(utils_.FileExists(root_ + "outside/precious.txt"));

  // A tree that is itself a symlink is refused: its contents lie elsewhere.
  ASSERT_EQ(symlink((root_ + "outside").c_str(), (root_ + "alias").c_str()), 0);
  // The call fails and the link stays.
  EXPECT_FALSE(utils_.DeleteFolderTree(root_ + "alias"));
  EXPECT_TRUE(utils_.FileExists(root_ + "outside/precious.txt"));
}

TEST_F(TempSandbox, TreeDeletionRefusesRootAndHome) {
  WriteFile(root_ + "home/user/notes.txt");
  // "/", "//", the home folder in any spelling including "..", its parent, an empty path and a
  // plain file are all refused.
  for (const std::string& refused :
       {std::string("/"), std::string("//"), root_ + "home/user", root_ + "home/user/",
        root_ + "home", root_ + "home/user/../user", std::string(""),
        root_ + "home/user/notes.txt"}) {
    EXPECT_FALSE(utils_.DeleteFolderTree(refused)) << refused;
  }
  EXPECT_TRUE(utils_.FileExists(root_ + "home/user/notes.txt"));
}

TEST_F(TempSandbox, TreeDeletionWithoutSubFoldersKeepsThem) {
  ASSERT_TRUE(utils_.CreateFolderTree(root_ + "t/sub"));
  WriteFile(root_ + "t/top.txt");
  WriteFile(root_ + "t/sub/inner.txt");
  // With false only files at the top level are removed; subfolders and their contents stay.
  EXPECT_TRUE(utils_.DeleteFolderTree(root_ + "t", false));
  EXPECT_FALSE(utils_.FileExists(root_ + "t/top.txt"));
  EXPECT_TRUE(utils_.FileExists(root_ + "t/sub/inner.txt"));
}

}  // namespace
