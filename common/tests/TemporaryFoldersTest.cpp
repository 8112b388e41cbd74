/*
 * Tests temporary folders and files recorded in a CTempFileList, which deletes them when the list
 * is destroyed. Also tests the folder-tree helpers and path classification. For each test, a
 * fixture points TMPDIR and HOME into a fresh sandbox folder and puts them back afterwards, so
 * every created path can be checked to lie under the sandbox. Deletion tests cover read-only
 * contents, symbolic links, and refusal of the root, the home folder and the folder above it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileFacts.h"
#include "TemporaryFolders.h"


namespace {

// Every test runs with TMPDIR and HOME inside a private sandbox folder.
class TempSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer becomes the new
    // folder's path.
    std::string pattern = ::testing::TempDir() + "brontal-sandbox-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "/";
    // Saved before setenv so TearDown can put them back. An unset variable is saved as an empty
    // string.
    savedTmp_ = Env("TMPDIR");
    savedHome_ = Env("HOME");
    ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "tmp"));
    ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "home/user"));
    setenv("TMPDIR", (root_ + "tmp").c_str(), 1);
    setenv("HOME", (root_ + "home/user").c_str(), 1);
  }
  // HOME is restored before the sandbox is deleted. While HOME still points inside the sandbox,
  // the sandbox root is a folder above HOME, and DeleteFolderTree refuses such folders.
  void TearDown() override {
    Restore("TMPDIR", savedTmp_);
    Restore("HOME", savedHome_);
    folder_tree::DeleteFolderTree(root_);
  }
  static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }
  static void Restore(const char* name, const std::string& value) {
    // Because of the empty-string convention, a variable that was set to an empty value comes back
    // unset.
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
    // Keeps the permission bits together with setuid, setgid and sticky; 0 means stat failed.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  std::string root_, savedTmp_, savedHome_;
};

TEST_F(TempSandbox, TempFoldersArePrivateUniqueAndRemovedWithTheList) {
  std::string first, second;
  {
    CTempFileList owner;
    first = folder_tree::CreateTempFolder(owner);
    second = folder_tree::CreateTempFolder(owner);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(root_ + "tmp/", 0), 0u) << first;
    EXPECT_EQ(first.back(), '/');
    // Created folders allow access to the owner only.
    EXPECT_EQ(Mode(first), 0700u);
    // Contents that a plain unlink loop would trip over.
    ASSERT_TRUE(folder_tree::CreateFolderTree(first + "a/b/c"));
    WriteFile(first + "a/b/c/readonly.txt");
    chmod((first + "a/b/c/readonly.txt").c_str(), 0400);
    // Without write permission on a/b, its entries cannot be unlinked as they are, yet the whole
    // folder must still be gone once the list is destroyed.
    chmod((first + "a/b").c_str(), 0500);
    // Names ending in a dot, or made only of dots, are ordinary names here and must be deleted
    // like any other.
    ASSERT_TRUE(folder_tree::CreateFolderTree(second + "x./..."));
    WriteFile(second + "x./.../name.");
  }
  // Leaving the block destroyed owner, which removed both folders and all their contents.
  EXPECT_FALSE(file_facts::FileExists(first));
  EXPECT_FALSE(file_facts::FileExists(second));
}

TEST_F(TempSandbox, TempFoldersGoWithTheListTheyAreRecordedIn) {
  std::string folder;
  {
    CTempFileList shared;
    folder = folder_tree::CreateTempFolder(shared);
    EXPECT_TRUE(file_facts::FolderExists(folder));
    // The folder is recorded once, in the list that was passed in.
    EXPECT_EQ(shared.entries().size(), 1u);
  }
  EXPECT_FALSE(file_facts::FileExists(folder));
}

TEST_F(TempSandbox, DeleteAllSkipsWhatIsGoneOrChanged) {
  CTempFileList list;
  // DeleteAll reports false on an empty list. Once an entry is present it reports true, even if
  // that entry is already gone or is left in place.
  EXPECT_FALSE(list.DeleteAll());
  list.Add(root_ + "gone", CTempFileList::kFolder);
  EXPECT_TRUE(list.DeleteAll());
  // A file recorded as a folder is left alone, and the other way round.
  WriteFile(root_ + "file");
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "folder"));
  CTempFileList mixed;
  // Each entry carries a kind, and a path whose type on disk differs from its recorded kind is
  // skipped, not removed.
  mixed.Add(root_ + "file", CTempFileList::kFolder);
  mixed.Add(root_ + "folder", CTempFileList::kFile);
  EXPECT_TRUE(mixed.DeleteAll());
  EXPECT_TRUE(file_facts::FileExists(root_ + "file"));
  EXPECT_TRUE(file_facts::FolderExists(root_ + "folder"));
}

TEST_F(TempSandbox, ClassifyPaths) {
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "dir"));
  WriteFile(root_ + "dir/a.txt");
  // A path with a wildcard name is classified by its folder part, and an empty path counts as not
  // found.
  struct Case { std::string path; int kind; } cases[] = {
      {root_ + "dir", PATH_FOLDER},        {root_ + "dir/", PATH_FOLDER},
      {root_ + "dir/*.txt", PATH_FOLDER},  {root_ + "dir/a.txt", PATH_FILE},
      {root_ + "missing", PATH_NOT_FOUND}, {"", PATH_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(file_facts::ClassifyPath(c.path), c.kind) << c.path;
  // Only the WithRoot variant reports the filesystem root as a drive root; other folders classify
  // as usual.
  EXPECT_EQ(file_facts::ClassifyPathWithRoot("/"), PATH_DRIVE_ROOT);
  EXPECT_EQ(file_facts::ClassifyPathWithRoot(root_ + "dir"), PATH_FOLDER);
}

TEST_F(TempSandbox, TempFileNamesAreNewPrivateFilesRemovedWithTheList) {
  std::string inFolder, inNewFolder;
  {
    CTempFileList list;
    // Given a folder and a suffix, the file is made there. With no arguments it goes under TMPDIR
    // and the name ends in an underscore.
    inFolder = folder_tree::MakeTempFileName(list, root_, ".part");
    inNewFolder = folder_tree::MakeTempFileName(list);
    ASSERT_FALSE(inFolder.empty());
    ASSERT_FALSE(inNewFolder.empty());
    EXPECT_EQ(inFolder.rfind(root_, 0), 0u) << inFolder;
    EXPECT_EQ(inFolder.substr(inFolder.size() - 5), ".part");
    EXPECT_EQ(inNewFolder.rfind(root_ + "tmp/", 0), 0u) << inNewFolder;
    EXPECT_EQ(inNewFolder.back(), '_');
    // The name is backed by a created file that only the owner can read and write.
    EXPECT_EQ(Mode(inFolder), 0600u);
    // Asking again with the same folder and suffix gives a name other than the one already
    // created.
    EXPECT_NE(folder_tree::MakeTempFileName(list, root_, ".part"), inFolder);
  }
  EXPECT_FALSE(file_facts::FileExists(inFolder));
  EXPECT_FALSE(file_facts::FileExists(inNewFolder));
  CTempFileList list;
  // A folder that does not exist yields an empty name; the folder is not created.
  EXPECT_EQ(folder_tree::MakeTempFileName(list, root_ + "missing/"), "");
}

TEST_F(TempSandbox, WildcardNamesAndPathsFromTheRoot) {
  struct Case { const char* path; bool wildcard; const char* stripped; } cases[] = {
      {"/dir/*.txt", true, "/dir/"}, {"/dir/a?.txt", true, "/dir/"},
      {"/d*r/a.txt", false, "/d*r/a.txt"}, {"plain", false, "plain"}, {"*", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_facts::HasWildcardName(c.path), c.wildcard) << c.path;
    EXPECT_EQ(file_facts::StripWildcardName(c.path), c.stripped) << c.path;
  }
  WriteFile(root_ + "here.txt");
  // A relative path is taken from the root, not from the current folder.
  const std::string relative = root_.substr(1) + "here.txt";
  EXPECT_TRUE(file_facts::FileExistsInCurrentDir(relative));
  EXPECT_TRUE(file_facts::FileExistsInCurrentDir(root_ + "here.txt"));
  EXPECT_FALSE(file_facts::FileExistsInCurrentDir("here.txt"));
  EXPECT_FALSE(file_facts::FileExistsInCurrentDir(""));
}

TEST_F(TempSandbox, CreateFolderTreeMakesEveryLevel) {
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "a"));
  WriteFile(root_ + "a/keep");
  // Levels that already exist are kept with their contents, and a trailing slash is accepted.
  EXPECT_TRUE(folder_tree::CreateFolderTree(root_ + "a/b/c/"));
  EXPECT_TRUE(file_facts::FolderExists(root_ + "a/b/c"));
  EXPECT_TRUE(file_facts::FileExists(root_ + "a/keep"));
  WriteFile(root_ + "plain");
  // A plain file in the middle of the path makes creation fail.
  EXPECT_FALSE(folder_tree::CreateFolderTree(root_ + "plain/sub"));
}

TEST_F(TempSandbox, TreeDeletionNeverFollowsSymlinks) {
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "outside"));
  WriteFile(root_ + "outside/precious.txt");
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "tree/sub"));
  ASSERT_EQ(symlink((root_ + "outside").c_str(), (root_ + "tree/sub/link").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "outside/precious.txt").c_str(), (root_ + "tree/file-link").c_str()), 0);
  // Links inside the tree are removed as links. Neither the linked folder nor the linked file is
  // entered or deleted.
  EXPECT_TRUE(folder_tree::DeleteFolderTree(root_ + "tree"));
  EXPECT_FALSE(file_facts::FileExists(root_ + "tree"));
  EXPECT_TRUE(file_facts::FileExists(root_ + "outside/precious.txt"));

  // A tree that is itself a symlink is refused: its contents lie elsewhere.
  ASSERT_EQ(symlink((root_ + "outside").c_str(), (root_ + "alias").c_str()), 0);
  EXPECT_FALSE(folder_tree::DeleteFolderTree(root_ + "alias"));
  EXPECT_TRUE(file_facts::FileExists(root_ + "outside/precious.txt"));
}

TEST_F(TempSandbox, TreeDeletionRefusesRootAndHome) {
  WriteFile(root_ + "home/user/notes.txt");
  // Refused paths: the root in two spellings, HOME with or without a slash or reached through
  // "..", the folder above HOME, an empty path, and a file instead of a folder.
  for (const std::string& refused :
       {std::string("/"), std::string("//"), root_ + "home/user", root_ + "home/user/",
        root_ + "home", root_ + "home/user/../user", std::string(""),
        root_ + "home/user/notes.txt"}) {
    EXPECT_FALSE(folder_tree::DeleteFolderTree(refused)) << refused;
  }
  EXPECT_TRUE(file_facts::FileExists(root_ + "home/user/notes.txt"));
}

TEST_F(TempSandbox, TreeDeletionWithoutSubFoldersKeepsThem) {
  ASSERT_TRUE(folder_tree::CreateFolderTree(root_ + "t/sub"));
  WriteFile(root_ + "t/top.txt");
  WriteFile(root_ + "t/sub/inner.txt");
  // With false as the second argument, only files directly in the folder go. Subfolders and their
  // contents stay, and the call still reports success.
  EXPECT_TRUE(folder_tree::DeleteFolderTree(root_ + "t", false));
  EXPECT_FALSE(file_facts::FileExists(root_ + "t/top.txt"));
  EXPECT_TRUE(file_facts::FileExists(root_ + "t/sub/inner.txt"));
}

}  // namespace
