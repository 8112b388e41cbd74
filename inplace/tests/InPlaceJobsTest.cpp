/*
 * Checks the helpers that turn an in-place zip or unzip request into dispatcher arguments, then
 * runs real zips in a temporary tree to see what they produce and which originals may go. TempTree
 * gives each test a fresh folder under the system temp directory holding job/a.txt, job/b.txt and
 * job/sub/c.txt, and removes it when destroyed. Zip and Entries each build a dispatcher with the
 * zip format handler: Zip adds the files named by a ZipJob, and Entries lists an archive, failing
 * the test if listing returns non-zero. The deletion test plans against those listed entries
 * before anything is deleted.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "InPlaceJobs.h"
#include "ZipFormatHandler.h"

namespace fs = std::filesystem;

namespace {

struct TempTree {
  fs::path root;
  TempTree() {
    // The process id and a per-process counter make each tree's name distinct, both across test
    // processes running at once and across trees made in one process.
    root = fs::temp_directory_path() /
           ("inplace-jobs-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier process that had the same id.
    fs::remove_all(root);
    fs::create_directories(root / "job" / "sub");
    std::ofstream(root / "job" / "a.txt") << "alpha";
    std::ofstream(root / "job" / "b.txt") << "beta";
    std::ofstream(root / "job" / "sub" / "c.txt") << "gamma";
  }
  ~TempTree() { fs::remove_all(root); }
  // Joins a name onto the root and returns it as a string, so tree / "job" gives the job folder's
  // path.
  std::string operator/(const char* name) const { return (root / name).string(); }
  static inline int counter = 0;
};

int Zip(const ZipJob& job) {
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), nullptr, nullptr);
  return dispatcher.AddFiles(MakeZipArgs(job));
}

std::vector<ArchiveItem> Entries(const std::string& archive) {
  ArchiveOperationDispatcher dispatcher(MakeZipFormatHandler(), nullptr, nullptr);
  std::vector<ArchiveItem> items;
  // ListEntries takes the archive type by pointer; the other nullptr arguments are left unset.
  const int type = ARCHIVE_ZIP;
  EXPECT_EQ(dispatcher.ListEntries(archive, &items, nullptr, &type, nullptr), 0);
  return items;
}

}  // namespace

TEST(InPlaceJobs, UnzipDestinations) {
  // Kind 1 unzips into the archive's own folder. Kind 2 unzips into a folder named after the
  // archive without its extension, whatever the extension's case. Kind 0 gives an empty
  // destination.
  EXPECT_EQ(UnzipDestination("/data/Report.zip", 1), "/data/");
  EXPECT_EQ(UnzipDestination("/data/Report.zip", 2), "/data/Report/");
  EXPECT_EQ(UnzipDestination("/data/Report.ZIP", 2), "/data/Report/");
  EXPECT_EQ(UnzipDestination("/Report.zip", 2), "/Report/");
  EXPECT_EQ(UnzipDestination("/data/Report.zip", 0), "");
  const ExtractRequest asked = MakeUnzipArgs("/d/r.zip", "/d/r/", true, false);
  EXPECT_EQ(asked.itemList, "*.*");
  EXPECT_TRUE(asked.recurse);
  EXPECT_TRUE(asked.useFolderNames);
  EXPECT_EQ(asked.overwriteMode, 0);
  // The same call with the two flags swapped gives overwrite mode 3 instead of 0.
  EXPECT_EQ(MakeUnzipArgs("/d/r.zip", "/d/", false, true).overwriteMode, 3);
}

TEST(InPlaceJobs, ProposedNames) {
  EXPECT_EQ(ArchiveNameForItem("/p/a.txt"), "/p/a.zip");
  EXPECT_EQ(ArchiveNameForItem("/p/photos"), "/p/photos.zip");
  EXPECT_EQ(ArchiveNameForItem("/p/photos/"), "/p/photos.zip");
  EXPECT_EQ(FolderOf("/p/photos"), "/p/");

  TempTree tree;
  const std::string job = tree / "job";
  // A list that holds a folder names the archive after that folder, job, and places it in the
  // folder's parent path shown here.
  const ListNames mixed = NamesForList({job + "/a.txt", job + "/sub", job + "/b.txt"});
  EXPECT_EQ(mixed.archiveName, job + "/job.zip");
  EXPECT_EQ(mixed.baseFolder, job + "/");
  const ListNames files = NamesForList({job + "/a.txt", job + "/sub/c.txt"});
  EXPECT_EQ(files.archiveName, job + "/sub/sub.zip") << "the last path decides without a folder";
  // With no folder above the files, the fallback name NewZIP is used.
  EXPECT_EQ(NamesForList({"/a.txt", "/b.txt"}).archiveName, "/NewZIP.zip");
  // Only the part before the first dot of the folder name is used, so v1.2 gives v1.zip.
  EXPECT_EQ(NamesForList({"/p/v1.2/a.txt"}).archiveName, "/p/v1.2/v1.zip");
}

TEST(InPlaceJobs, ItemsAndBaseFolderOfAFileAndAFolder) {
  TempTree tree;
  const std::string job = tree / "job";
  ZipJob zip{job + "/job.zip", {job + "/a.txt", job + "/sub"}, job + "/", true, false};
  AddRequest full = MakeZipArgs(zip);
  EXPECT_EQ(full.type, ARCHIVE_ZIP);
  EXPECT_EQ(full.addAction, 3);
  EXPECT_EQ(full.level, 7);
  EXPECT_EQ(full.encryption, 0);
  EXPECT_EQ(full.pathMode, 1);
  EXPECT_EQ(full.files, zip.items);
  EXPECT_TRUE(full.recurse);

  // Relative paths switch the path mode to 0 and give each item relative to baseFolder.
  zip.relativePaths = true;
  const AddRequest relative = MakeZipArgs(zip);
  EXPECT_EQ(relative.pathMode, 0);
  EXPECT_EQ(relative.baseFolder, job + "/");
  EXPECT_EQ(relative.relativeFiles, (std::vector<std::string>{"a.txt", "sub"}));
  ASSERT_EQ(Zip(zip), 0);
  std::vector<std::string> names;
  // Folder entries are skipped and the names sorted, so only the files and not their order are
  // compared.
  for (const ArchiveItem& entry : Entries(zip.archive))
    if (!entry.isFolder) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub/c.txt"}));

  zip.items = {job + "/a.txt", job + "/b.txt"};
  // With no folder among the items, recursion is off even though the job asks for it.
  EXPECT_FALSE(MakeZipArgs(zip).recurse) << "recursion only when a folder is listed";
}

TEST(InPlaceJobs, OnlyListedFilesTheArchiveHoldsUnchangedMayGo) {
  // The same plan must come out whether the archive stores full or relative paths.
  for (const bool relative : {false, true}) {
    TempTree tree;
    const std::string job = tree / "job";
    const std::string archive = job + "/job.zip";
    std::ofstream(archive) << "";  // listed too, as a selection may hold it
    fs::remove(archive);
    ZipJob zip{archive, {job + "/a.txt", job + "/b.txt", job + "/sub"}, job + "/", true, relative};
    ASSERT_EQ(Zip(zip), 0);
    // Added after zipping: the archive itself, a symlink to a.txt, a changed b.txt and a
    // never-zipped new.txt, so each kind of item that must stay is listed.
    zip.items.push_back(archive);
    fs::create_symlink(job + "/a.txt", job + "/link.txt");
    zip.items.push_back(job + "/link.txt");
    std::ofstream(job + "/b.txt") << "beta, changed after zipping";
    std::ofstream(job + "/new.txt") << "never zipped";
    zip.items.push_back(job + "/new.txt");
    const OriginalsPlan plan = PlanOriginalsDeletion(zip, Entries(archive));
    SCOPED_TRACE(relative ? "relative paths" : "full paths");
    ASSERT_EQ(plan.deletable.size(), 1u);
    EXPECT_EQ(plan.deletable[0].path, job + "/a.txt");
    // Five is the byte length of "alpha", recorded so the deletion can check it again.
    EXPECT_EQ(plan.deletable[0].size, 5u);
    // The folder, the archive and the link are never deletable and need no word.
    ASSERT_EQ(plan.kept.size(), 2u);
    EXPECT_EQ(plan.kept[0].path, job + "/b.txt");
    EXPECT_NE(plan.kept[0].why.find("changed since it was zipped"), std::string::npos);
    EXPECT_EQ(plan.kept[1].path, job + "/new.txt");
    EXPECT_NE(plan.kept[1].why.find("no entry"), std::string::npos);

    // Between the plan and the deletion a save of the same size changes a.txt:
    // it is read again and kept.
    std::ofstream(job + "/a.txt", std::ios::trunc) << "ALPHA";
    std::vector<KeptOriginal> kept;
    // DeleteUnchangedOriginals checks each file again before removing it: the same-size change is
    // caught, nothing is removed, and the file is reported in kept.
    EXPECT_EQ(DeleteUnchangedOriginals(plan.deletable, &kept), 0u);
    EXPECT_TRUE(fs::exists(job + "/a.txt"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, job + "/a.txt");
    std::ofstream(job + "/a.txt", std::ios::trunc) << "alpha";
    // With the content put back, the same plan deletes a.txt and returns a count of 1.
    EXPECT_EQ(DeleteUnchangedOriginals(plan.deletable, &kept), 1u);
    EXPECT_FALSE(fs::exists(job + "/a.txt"));
  }
}
