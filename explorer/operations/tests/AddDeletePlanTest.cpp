/*
 * Tests building and running add, delete and new-archive plans against a recording archive back
 * end and a recording host. Selections are built from absolute paths and turned into plans. RunAdd
 * and RunDelete results go through Reported, so the tests can inspect the host's statuses, errors,
 * follow-up messages and operation count. The cases cover path modes, type normalisation,
 * encryption refusals, failure messages, exact entry naming for deletes, a very large selection,
 * and creating an empty archive in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "AddPlan.h"
#include "DeletePlan.h"
#include "NewArchiveCopy.h"
#include "NewArchivePlan.h"
#include "OperationOptions.h"
#include "OperationTexts.h"
#include "OperationsTestSupport.h"
#include "ProcessUmask.h"
#include "TempFolderPattern.h"
#include "WholeFile.h"

namespace {

// Marks a path as a folder by its trailing slash; BuildAddSelection takes it as the folder test.
bool EndsWithSlash(const std::string& p) { return !p.empty() && p.back() == '/'; }

AddSelection DataSelection() {
  // Three files and one folder; the double quote checks that a name passes through without
  // escaping.
  return BuildAddSelection("/data", {"/data/a.txt", "/data/sub/b.txt", "/data/pics/", "/data/q\"uote"},
                           EndsWithSlash);
}

}  // namespace

TEST(AddSelection, FoldersTakeEverythingAndNamesSurviveAsTheyAre) {
  const AddSelection s = DataSelection();
  EXPECT_EQ(s.folder, "/data/");
  EXPECT_EQ(s.files, (std::vector<std::string>{"/data/a.txt", "/data/sub/b.txt", "/data/pics/*.*",
                                                "/data/q\"uote"}));
  EXPECT_EQ(s.relativeFiles,
            (std::vector<std::string>{"a.txt", "sub/b.txt", "pics/*.*", "q\"uote"}));
  EXPECT_EQ(s.fileCount, 3);
  EXPECT_EQ(s.folderCount, 1);
}

TEST(AddPlan, PathModesChooseWhatTheBackEndWalks) {
  AddOptions options;
  options.pathMode = 0;
  AddPlan relative = BuildAddPlan(ARCHIVE_ZIP, "/x.zip", DataSelection(), options, nullptr);
  // With path mode 0 the back end walks the base folder through one "*.*" item and keeps all 4
  // relative names.
  EXPECT_EQ(relative.args.baseFolder, "/data/");
  EXPECT_EQ(relative.args.files, std::vector<std::string>{"/data/*.*"});
  EXPECT_EQ(relative.args.relativeFiles.size(), 4u);

  options.pathMode = 1;
  AddPlan full = BuildAddPlan(ARCHIVE_ZIP, "/x.zip", DataSelection(), options, nullptr);
  // With path mode 1 there is no base folder and no relative list, and the absolute selection is
  // passed unchanged.
  EXPECT_EQ(full.args.baseFolder, "");
  EXPECT_TRUE(full.args.relativeFiles.empty());
  EXPECT_EQ(full.args.files, DataSelection().files);

  options.pathMode = 0;
  const AddSelection atRoot = BuildAddSelection("/", {"/etc/", "/a.txt"}, EndsWithSlash);
  AddPlan root = BuildAddPlan(ARCHIVE_ZIP, "/x.zip", atRoot, options, nullptr);
  EXPECT_EQ(root.args.baseFolder, "");
  EXPECT_EQ(root.args.files, (std::vector<std::string>{"/etc/*.*", "/a.txt"}));
}

TEST(AddPlan, TypesOutsideTheTableBecomeZip) {
  // The three expectations: a nonzero second argument comes out as the result here, a type number
  // outside the table becomes ZIP, and TAR with 0 stays TAR.
  EXPECT_EQ(NormalizeAddType(ARCHIVE_ZIP, ARCHIVE_TGZ), ARCHIVE_TGZ);
  EXPECT_EQ(NormalizeAddType(0x1020, 0), ARCHIVE_ZIP);
  EXPECT_EQ(NormalizeAddType(ARCHIVE_TAR, 0), ARCHIVE_TAR);
}

TEST(AddPlan, ChosenEncryptionIsUsedOrNothingIsAdded) {
  const AddOptions options;
  EXPECT_EQ(BuildAddPlan(ARCHIVE_ZIP, "/x.zip", DataSelection(), options, nullptr).args.encryption, 0);
  const AddEncryption noPassword{ENC_AES256, ""};
  const AddPlan clear = BuildAddPlan(ARCHIVE_ZIP, "/x.zip", DataSelection(), options, &noPassword);
  // Encryption chosen with an empty password refuses the plan instead of adding unencrypted.
  EXPECT_EQ(clear.refusal, TXT_NO_ENCRYPTION_PASSWORD) << "never in the clear while encryption is chosen";
  const AddEncryption aes{ENC_AES256, "pw"};
  const AddPlan zip = BuildAddPlan(ARCHIVE_JAR, "/x.jar", DataSelection(), options, &aes);
  EXPECT_EQ(zip.args.encryption, ENC_AES256);
  EXPECT_EQ(zip.args.password, "pw");
  for (int type : {ARCHIVE_TAR, ARCHIVE_LHA, ARCHIVE_GZ}) {
    // TAR, LHA and GZ cannot encrypt. Running such a refused plan returns nonzero, leaves
    // host.operations at zero and shows TXT_CANNOT_ENCRYPT.
    const AddPlan refused = BuildAddPlan(type, "/x", DataSelection(), options, &aes);
    EXPECT_EQ(refused.refusal, TXT_CANNOT_ENCRYPT) << type;
    RecordingZip zipKit;
    ArchiveOperationDispatcher dispatcher(zipKit.EntryPoints(), nullptr, nullptr);
    RecordingHost host;
    EXPECT_NE(Reported(host, RunAdd(host, &dispatcher, refused)).result, 0);
    EXPECT_EQ(host.operations, 0) << "nothing added in the clear";
    EXPECT_EQ(host.lastStatus(), TXT_CANNOT_ENCRYPT);
  }
}

TEST(AddPlan, RunReportsSuccessAndFailure) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  AddOptions options;
  options.multiVolume = true;
  options.volumeSize = "1,048,576";
  const AddPlan plan = BuildAddPlan(ARCHIVE_ZIP, "/a/x.zip", DataSelection(), options, nullptr);
  EXPECT_EQ(Reported(host, RunAdd(host, &dispatcher, plan)).result, 0);
  // The volume size text reaches the back end unchanged, commas included.
  EXPECT_EQ(zip.adds.at(0).volumeSize, "1,048,576");
  // Success status carries only the archive's file name, "x.zip", not its folder.
  EXPECT_EQ(host.statuses.back(), std::make_pair(unsigned{TXT_ADD_DONE}, std::string("x.zip")));
  zip.result = 50;
  // Back-end result 50 is returned as is, shown as an error with code 50, and followed by the
  // not-written message; nothing is opened.
  EXPECT_EQ(Reported(host, RunAdd(host, &dispatcher, plan)).result, 50);
  EXPECT_EQ(host.errors.back(), std::make_pair(std::string("FollowingErrorOccured"), 50));
  EXPECT_EQ(host.afterwards.back(), "The archive '/a/x.zip' was not written.");
  EXPECT_EQ(host.lastStatus(), TXT_ADD_FAILED);
  EXPECT_TRUE(host.opened.empty());
}

// A change that fails says in its box what became of the archive: one that
// was there keeps its contents.
TEST(DeletePlan, AFailedDeleteSaysTheArchiveWasKept) {
  std::string pattern = TempFolderPattern("fate");
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  const std::string archive = (folder / "x.zip").string();
  // The archive exists with content, so the failure message says it keeps its previous contents.
  std::ofstream(archive) << "old";
  RecordingZip zip;
  zip.result = 50;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  const ArchiveItem a = Row("a.txt");
  const DeletePlan plan = BuildDeletePlan(ARCHIVE_ZIP, CollectSelection({&a}, ""), 1, EntryTable({Row("a.txt")}));
  EXPECT_EQ(Reported(host, RunDelete(host, &dispatcher, ARCHIVE_ZIP, archive, plan)).result, 50);
  ASSERT_EQ(host.errors.size(), 1u) << "the reason is shown";
  EXPECT_EQ(host.afterwards.back(), "The archive '" + archive + "' was not changed: it keeps its previous contents.");
  EXPECT_EQ(host.lastStatus(), TXT_DELETE_FAILED);
  std::filesystem::remove_all(folder);
}

TEST(DeletePlan, NothingSelectedDeletesNothing) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  // An empty selection gives an empty plan, so running it neither asks a question nor calls the
  // back end.
  const DeletePlan plan = BuildDeletePlan(ARCHIVE_ZIP, {}, 0, EntryTable({Row("a.txt")}));
  EXPECT_TRUE(plan.empty());
  Reported(host, RunDelete(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", plan));
  EXPECT_TRUE(zip.deletedNames.empty());
  EXPECT_TRUE(host.questions.empty());
}

TEST(DeletePlan, AFolderTakesItsOwnEntryAndEverythingBelowExactly) {
  const std::vector<ArchiveItem> all = {Row("docs/"), Row("docs/a.txt"), Row("docs/sub/deep/c.txt"),
                                        Row("Docs/other.txt"), Row("docsx/n.txt"), Row("top.txt")};
  const ArchiveItem docs = Row("docs", true), top = Row("top.txt");
  const DeletePlan plan =
      BuildDeletePlan(ARCHIVE_ZIP, CollectSelection({&docs, &top}, ""), 2, EntryTable(all));
  std::vector<std::string> names;
  for (const auto& item : plan.spec.selection) names.push_back(item.path);
  // The folder row "docs" takes "docs/" and every name under it. "Docs/other.txt" (different case)
  // and "docsx/n.txt" (same leading letters) stay out.
  EXPECT_EQ(names, (std::vector<std::string>{"docs/", "docs/a.txt", "docs/sub/deep/c.txt", "top.txt"}));
  EXPECT_EQ(plan.names, names);
  // fileSpec holds each name in quotes after a space, with "/" turned into "\".
  EXPECT_EQ(plan.spec.fileSpec, R"( "docs\" "docs\a.txt" "docs\sub\deep\c.txt" "top.txt")");
}

// Every row of a large archive selected at once is planned in one pass over the
// listing: a pass per row would take longer than the test may run.
TEST(DeletePlan, ManyRowsOfALargeArchiveArePlannedInOnePass) {
  std::vector<ArchiveItem> items;
  // 200000 rows spread over 100 folders; the plan must keep them all in their original order.
  for (int i = 0; i < 200000; ++i)
    items.push_back(Row("dir" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".txt"));
  const EntryTable entries(items);
  // The flat view's rows: each is looked up by the name the view gives it.
  std::vector<const ArchiveItem*> flatRows;
  for (const ArchiveItem& row : items) flatRows.push_back(&row);
  const DeletePlan plan =
      BuildDeletePlan(ARCHIVE_ZIP, CollectSelection(flatRows, ""), static_cast<int>(flatRows.size()), entries);
  ASSERT_EQ(plan.names.size(), items.size());
  EXPECT_EQ(plan.names.front(), "dir0/file0.txt");
  EXPECT_EQ(plan.names.back(), "dir99/file199999.txt");
}

TEST(DeletePlan, AskedDeclinedAndConfirmed) {
  RecordingZip zip;
  ArchiveOperationDispatcher dispatcher(zip.EntryPoints(), nullptr, nullptr);
  RecordingHost host;
  const ArchiveItem a = Row("a.txt"), b = Row("b.txt");
  const DeletePlan plan = BuildDeletePlan(ARCHIVE_ZIP, CollectSelection({&a, &b}, ""), 2,
                                          EntryTable({Row("a.txt"), Row("b.txt")}));
  // A declined question deletes nothing and reports TXT_USER_CANCELED.
  host.answerYes = false;
  Reported(host, RunDelete(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", plan));
  EXPECT_TRUE(zip.deletedNames.empty());
  EXPECT_EQ(host.lastStatus(), TXT_USER_CANCELED);
  host.answerYes = true;
  bool reopened = false;
  EXPECT_EQ(Reported(host, RunDelete(host, &dispatcher, ARCHIVE_ZIP, "/x.zip", plan), [&] { reopened = true; }).result, 0);
  // A confirmed delete goes through the exact-name call with both names and never the other delete
  // call, then runs the reopen callback.
  EXPECT_EQ(zip.deletedNames.at(0), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(zip.deletes.empty());
  EXPECT_TRUE(reopened);
  EXPECT_EQ(host.lastStatus(), TXT_DELETE_DONE);
}

TEST(DeletePlan, ZipNamesAnyEntryExactlyOtherTypesRefuseWhatTheyCannotName) {
  // In a folder view the row's path is joined by the view; the listed name goes.
  const std::vector<ArchiveItem> all = {Row("d/quote\"name.txt"), Row("d/a*b.txt"), Row("d/axb.txt"),
                                        Row("what?.txt"), Row("whatX.txt")};
  const ArchiveItem quote = Row("quote\"name.txt"), star = Row("a*b.txt"), mark = Row("what?.txt");
  const DeletePlan zip = BuildDeletePlan(ARCHIVE_ZIP, CollectSelection({&quote, &star}, "d/"), 2, EntryTable(all));
  EXPECT_EQ(zip.refusal, 0u);
  // With folder prefix "d/", ZIP takes names holding a quote or "*" as exact names with no
  // refusal.
  EXPECT_EQ(zip.names, (std::vector<std::string>{"d/quote\"name.txt", "d/a*b.txt"}));
  EXPECT_EQ(BuildDeletePlan(ARCHIVE_JAR, CollectSelection({&mark}, ""), 1, EntryTable(all)).names,
            (std::vector<std::string>{"what?.txt"}));
  const ArchiveItem wild = Row("*");
  // TAR refuses an entry literally named "*" with TXT_NOT_EXACT_NAMES, and CAB refuses deleting at
  // all.
  EXPECT_EQ(BuildDeletePlan(ARCHIVE_TAR, CollectSelection({&wild}, ""), 1, EntryTable({Row("*"), Row("b")})).refusal,
            TXT_NOT_EXACT_NAMES);
  const ArchiveItem a = Row("a");
  EXPECT_EQ(BuildDeletePlan(ARCHIVE_CAB, CollectSelection({&a}, ""), 1, EntryTable({Row("a")})).refusal,
            TXT_CANNOT_DELETE);
}

TEST(NewArchivePlan, AnEmptyArchiveReplacesAFileWholeFromBesideIt) {
  std::string tmpl = TempFolderPattern("newarchive");
  const std::filesystem::path folder = mkdtemp(tmpl.data());
  const std::string path = (folder / "taken.zip").string();
  std::ofstream(path) << "an older file, longer than an empty archive";
  // The replacement name lies in the same folder with the same extension, and the file itself is
  // not created.
  const std::string beside = ReplacementPathFor(path);
  EXPECT_EQ(std::filesystem::path(beside).parent_path(), folder);
  EXPECT_EQ(std::filesystem::path(beside).extension(), ".zip");
  EXPECT_FALSE(std::filesystem::exists(beside)) << "only the name is reserved";

  ASSERT_TRUE(CreateEmptyArchive(path, ARCHIVE_ZIP));
  const std::string bytes = WholeFile(path);
  // An empty ZIP is the 4-byte end-of-central-directory signature plus 18 zero bytes, 22 bytes in
  // all. It replaces the longer older file completely.
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "nothing left beside it";
  EXPECT_FALSE(IsMarkedCopy(path)) << "once named it is the user's archive, never swept";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The new archive's permission bits are 0666 with the process umask cleared from them.
  EXPECT_EQ(st.st_mode & 0777u, 0666u & ~ProcessUmask()) << "the mode every new archive gets";
  EXPECT_FALSE(CreateEmptyArchive(path, ARCHIVE_GZ)) << "a kind that cannot be empty";
  std::filesystem::remove_all(folder);
}
