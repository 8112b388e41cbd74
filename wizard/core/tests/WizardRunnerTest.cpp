// The runner with a recording display: the callback table, the result texts,
// create mode's all-or-nothing replace and the delete-after-zip rule.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TemporaryFolders.h"
#include "ResultCodes.h"
#include "SameBytes.h"
#include "WholeFile.h"
#include "WizardRunner.h"
#include "WizardStrings.h"
#include "ZipAdapter.h"
#include "ZipFormatHandler.h"
#include "../../../archivecore/tests/FakeZipHandler.h"

namespace {

// lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Stands in for the wizard's window: each call is recorded as a line of text, and the fields set
// how overwrite and password questions are answered.
struct RecordingDisplay : WizardRunDisplay {
  std::vector<std::string> calls;
  int overwriteReply = EHR_YES;
  bool overwriteOk = true;
  std::string password;
  // Called after each item line is recorded, so a test can act in the middle of a run.
  std::function<void()> onItem;
  void Pump() override { calls.push_back("pump"); }
  void ShowItem(const std::string& name, int percent) override {
    calls.push_back("item " + name + " " + std::to_string(percent));
    if (onItem) onItem();
  }
  void ShowTotal(int processed, int percent) override {
    calls.push_back("total " + std::to_string(processed) + " " + std::to_string(percent));
  }
  bool AskOverwrite(int flags, int value, const std::string& existing, const std::string& proposed,
                    int* reply, std::string* newName) override {
    calls.push_back("overwrite " + std::to_string(flags) + " " + std::to_string(value) + " " +
                    existing + " " + proposed);
    *reply = overwriteReply;
    *newName = "";
    // The reply is set even when the question is cancelled, and the new name is always left empty.
    return overwriteOk;
  }
  bool AskPassword(std::string* out) override {
    calls.push_back("password");
    *out = password;
    // An empty password counts as a cancelled question.
    return !password.empty();
  }
};

std::vector<std::string> EventTexts(const CReportLog& log) {
  std::vector<std::string> texts;
  // Message and detail joined with "|", the form the expected texts use.
  for (const auto& e : log.events()) texts.push_back(e.message + "|" + e.detail);
  return texts;
}

std::vector<std::string> ArchiveEntryNames(const std::string& archive) {
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), 0);
  std::vector<std::string> names;
  // Folders are left out and the names sorted, so the order of entries in the archive does not
  // matter.
  for (const auto& item : items)
    if (!item.isFolder) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  return names;
}

class WizardRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramStringTable(&kWizardStringTable);
    // The stop flag is shared by every runner; clearing it keeps a stop made in one test out of
    // the next.
    WizardStopFlag() = 0;
    work_ = folder_tree::CreateTempFolder(temps_);
    // With the real path, the full paths compared against stored entry names contain no symbolic
    // links.
    char* real = ::realpath(work_.c_str(), nullptr);
    work_ = std::string(real) + "/";
    std::free(real);
    docs_ = work_ + "docs/";
    folder_tree::CreateFolderTree(docs_ + "sub");
    Write(docs_ + "a.txt", "alpha");
    // 5000 bytes of one letter, much larger than the other files.
    Write(docs_ + "b.txt", std::string(5000, 'b'));
    Write(docs_ + "sub/c.txt", "gamma");
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The name the archive stores a file under: its full path without the leading "/".
  std::string Stored(const std::string& path) const { return path.substr(1); }

  TaskInfoRecord ZipRecord(int mode, const std::string& archive) {
    TaskInfoRecord r;
    r.Reset();
    r.mode = mode;
    // createNew is set only for create mode; the whole docs folder is the single item.
    r.createNew = mode == WIZARD_MODE_CREATE ? 1 : 0;
    r.archivePath = archive;
    r.originatingFolder = docs_;
    r.items = {docs_};
    return r;
  }

  CTempFileList temps_;
  std::string work_;
  std::string docs_;
};

}  // namespace

TEST(WizardRunnerTexts, ResultTexts) {
  // 0 has a text of its own, 40 and 48 share a second, and 1, 11 and -1 share the third.
  for (const auto& [result, text] : {std::pair{0, 117}, std::pair{40, 119}, std::pair{48, 119},
                                     std::pair{1, 118}, std::pair{11, 118}, std::pair{-1, 118}})
    EXPECT_EQ(CWizardRunner::ResultTextId(result), text) << result;
}

TEST_F(WizardRunnerTest, CallbackTable) {
  Write(work_ + "exists.txt", "x");
  int returned257 = -1, returnedStop = -1;
  std::string strA, strB;
  int reply = 0;
  FakeZipHandler zip;
  // The fake engine drives the runner's callback directly; the display lines each call should
  // produce are listed in expected.
  zip.addFiles = [&](const AddRequest&, EngineHostCallback cb) {
    std::string a, b;
    int r = 0;
    // Two item calls for one file, at 40 and 100, each show as a pump and an item line, yet only
    // one "File Processed" event is logged.
    cb(256, "docs/a.txt", 40, nullptr, nullptr, 0, 0, &a, &b, &r);
    cb(256, "docs/a.txt", 100, nullptr, nullptr, 0, 0, &a, &b, &r);
    // Shows as "total 1 50" and returns 0, unlike the same call after the cancel below.
    returned257 = cb(257, "x.zip", 50, nullptr, nullptr, 0, 0, &a, &b, &r);
    // 272 with a free name asks nothing; with an existing target it asks like 289.
    a = work_ + "free.txt";
    // A target that does not exist yet asks nothing; only a pump is recorded.
    cb(272, "t", 0, nullptr, nullptr, 0, 0, &a, &b, &r);
    std::string target = work_ + "exists.txt";
    OverwriteQueryInfo info;
    info.entryName = "docs/exists.txt";
    info.targetPath = &target;
    a.clear();
    // With an existing target the question carries the two numbers, the target path and the entry
    // name, and the EHR_ALL reply comes back in r.
    cb(272, "t", 0, nullptr, &info, 3, 4, &a, &b, &r);
    reply = r;
    a = work_ + "exists.txt";
    b = "proposed.txt";
    // The proposed name comes from b; a comes back empty, the display giving no new name.
    cb(289, "t", 0, nullptr, nullptr, 1, 2, &a, &b, &r);
    strA = a;
    r = 0;
    a.clear();
    // Asks for the password and hands it back in a.
    cb(290, nullptr, 0, nullptr, nullptr, 0, 0, &a, &b, &r);
    strB = a;
    // After the cancel this call returns 1 and records only a pump, with no total line.
    returnedStop = cb(257, "x.zip", 60, nullptr, nullptr, 0, 0, &a, &b, &r);
    return 0;
  };
  TaskInfoRecord record = ZipRecord(WIZARD_MODE_ADD, work_ + "x.zip");
  CReportLog log;
  RecordingDisplay display;
  display.password = "pw";
  display.overwriteReply = EHR_ALL;
  display.overwriteOk = false;  // the user cancels the second question: the run stops
  CWizardRunner runner(&record, &log, &display, zip);
  runner.Begin();
  // Run returns what the engine returned, here 0.
  EXPECT_EQ(runner.Run(), 0);
  EXPECT_EQ(returned257, 0);
  EXPECT_EQ(returnedStop, 1) << "a cancelled question stops the run at the next overall status";
  EXPECT_EQ(reply, EHR_ALL);
  EXPECT_EQ(strA, "") << "no new name";
  EXPECT_EQ(strB, "pw");
  const std::vector<std::string> expected = {
      "pump", "item docs/a.txt 40", "pump", "item docs/a.txt 100", "pump", "total 1 50",
      "pump", "pump",
      "overwrite 3 4 " + work_ + "exists.txt docs/exists.txt",
      "pump", "overwrite 1 2 " + work_ + "exists.txt proposed.txt",
      "pump", "password", "pump"};
  EXPECT_EQ(display.calls, expected);
  EXPECT_EQ(EventTexts(log), std::vector<std::string>{"File Processed|docs/a.txt"});
}

TEST_F(WizardRunnerTest, CreateReplacesTheOldArchiveOnlyWhenTheNewOneIsComplete) {
  const std::string archive = docs_ + "backup.zip";  // inside the chosen folder
  // The old file at the archive path is not a zip at all; every run that does not finish must
  // leave its bytes unchanged.
  Write(archive, "not even a zip, but the user's old file");
  const std::string old = WholeFile(archive);

  // A failing run: nothing it names can be read.
  TaskInfoRecord failing = ZipRecord(WIZARD_MODE_CREATE, archive);
  // The only item does not exist, so this run fails.
  failing.items = {work_ + "missing.txt"};
  CReportLog log;
  RecordingDisplay display;
  CWizardRunner first(&failing, &log, &display, MakeZipFormatHandler());
  first.Begin();
  EXPECT_NE(first.Run(), 0);
  EXPECT_TRUE(SameBytes(WholeFile(archive), old));

  // A stopped run.
  TaskInfoRecord stopped = ZipRecord(WIZARD_MODE_CREATE, archive);
  // 3 << 20 bytes is 3 MiB, so the run is still going when the first item line arrives and the
  // hook requests a stop.
  Write(docs_ + "big.bin", std::string(3 << 20, 'z'));
  CWizardRunner second(&stopped, &log, &display, MakeZipFormatHandler());
  second.Begin();
  display.onItem = [&] { second.RequestStop(); };
  const int rc = second.Run();
  // A stopped run gets the same text as results 40 and 48 in ResultTexts.
  EXPECT_EQ(CWizardRunner::ResultTextId(rc), 119) << rc;
  EXPECT_TRUE(SameBytes(WholeFile(archive), old));
  display.onItem = nullptr;

  // Nothing is left beside the archive, and nothing was replaced.
  std::vector<std::string> names;
  // Lists the chosen folder to check the runs left no extra files there.
  if (DIR* dir = ::opendir(docs_.c_str())) {
    while (const dirent* e = ::readdir(dir)) names.push_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.txt", "b.txt", "backup.zip", "big.bin", "sub"}));
  // Neither the failed nor the stopped run logged deleting the previous archive.
  EXPECT_TRUE(std::none_of(log.events().begin(), log.events().end(), [](const ReportLogEvent& e) {
    return e.message.rfind("Deleting", 0) == 0;
  }));

  // A complete run replaces it, and the old archive is not zipped into the new one.
  ::unlink((docs_ + "big.bin").c_str());
  TaskInfoRecord good = ZipRecord(WIZARD_MODE_CREATE, archive);
  CReportLog goodLog;
  CWizardRunner third(&good, &goodLog, &display, MakeZipFormatHandler());
  third.Begin();
  ASSERT_EQ(third.Run(), 0);
  // Exactly the three files: backup.zip, though it lies inside the zipped folder, is not among the
  // entries.
  EXPECT_EQ(ArchiveEntryNames(archive), (std::vector<std::string>{Stored(docs_ + "a.txt"), Stored(docs_ + "b.txt"),
                                                           Stored(docs_ + "sub/c.txt")}));
  // Replacing the previous archive is the last event logged.
  EXPECT_EQ(EventTexts(goodLog).back(),
            "Deleting previous ZIP File, as New File is requested to be created!|" + archive);
}

TEST_F(WizardRunnerTest, AddModeKeepsWhatTheArchiveHeld) {
  const std::string archive = work_ + "kept.zip";
  TaskInfoRecord first = ZipRecord(WIZARD_MODE_CREATE, archive);
  first.items = {docs_ + "a.txt"};
  CReportLog log;
  RecordingDisplay display;
  CWizardRunner create(&first, &log, &display, MakeZipFormatHandler());
  create.Begin();
  ASSERT_EQ(create.Run(), 0);
  TaskInfoRecord second = ZipRecord(WIZARD_MODE_ADD, archive);
  // Adds the sub folder to an archive created with a.txt alone.
  second.items = {docs_ + "sub"};
  CWizardRunner add(&second, &log, &display, MakeZipFormatHandler());
  add.Begin();
  ASSERT_EQ(add.Run(), 0);
  // Both the earlier entry and the added one are present.
  EXPECT_EQ(ArchiveEntryNames(archive),
            (std::vector<std::string>{Stored(docs_ + "a.txt"), Stored(docs_ + "sub/c.txt")}));
  // A successful add completes with the success text, links and a hint shown, and no automatic
  // close.
  const WizardCompletion done = add.Complete(0);
  EXPECT_EQ(done.resultTextId, 117);
  EXPECT_TRUE(done.showLinks);
  EXPECT_EQ(done.hintTextId, 121);
  EXPECT_FALSE(done.closeSoon);
}

TEST_F(WizardRunnerTest, DeleteAfterZipRemovesOnlyWhatTheArchiveProvablyHolds) {
  const std::string outside = work_ + "outside.txt";
  Write(outside, "keep me");
  // A link inside docs that points to a file outside it; neither may be deleted.
  ASSERT_EQ(::symlink(outside.c_str(), (docs_ + "link.txt").c_str()), 0);
  const std::string archive = work_ + "out.zip";

  // A failed zip deletes nothing: here its folder cannot be made, a file being in the way.
  TaskInfoRecord failed = ZipRecord(WIZARD_MODE_ADD, outside + "/folder/out.zip");
  failed.deleteAfterZip = 1;
  CReportLog log;
  RecordingDisplay display;
  CWizardRunner failing(&failed, &log, &display, MakeZipFormatHandler());
  failing.Begin();
  const int rc = failing.Run();
  ASSERT_NE(rc, 0);
  EXPECT_EQ(failing.Complete(rc).deletedFiles, 0);
  EXPECT_TRUE(Exists(docs_ + "a.txt"));

  TaskInfoRecord record = ZipRecord(WIZARD_MODE_CREATE, archive);
  record.deleteAfterZip = 1;
  CReportLog goodLog;
  CWizardRunner runner(&record, &goodLog, &display, MakeZipFormatHandler());
  runner.Begin();
  ASSERT_EQ(runner.Run(), 0);
  // The processed list holds a.txt, b.txt and sub/c.txt; the link is not counted.
  EXPECT_EQ(record.processedFiles.size(), 3u) << "the three regular files, not the link";
  // b.txt now differs from what was zipped, so it must be kept.
  Write(docs_ + "b.txt", "changed after zipping");
  const WizardCompletion done = runner.Complete(0);
  // Only a.txt and sub/c.txt are deleted, giving 2.
  EXPECT_EQ(done.deletedFiles, 2);
  EXPECT_FALSE(Exists(docs_ + "a.txt"));
  EXPECT_FALSE(Exists(docs_ + "sub/c.txt"));
  EXPECT_TRUE(Exists(docs_ + "b.txt")) << "changed since it was zipped";
  EXPECT_TRUE(Exists(docs_ + "link.txt"));
  EXPECT_EQ(WholeFile(outside), "keep me");
  int scheduled = 0, deleted = 0;
  for (const auto& e : goodLog.events()) {
    scheduled += e.message == "Scheduling file for deletion";
    deleted += e.message == "File deleted";
  }
  // All three processed files were scheduled for deletion, but only two were deleted.
  EXPECT_EQ(scheduled, 3);
  EXPECT_EQ(deleted, 2);
}

TEST_F(WizardRunnerTest, ScheduledRunTakesTheTasksOperationAndClosesItself) {
  TaskInfoRecord record = ZipRecord(WIZARD_MODE_SCHEDULED, work_ + "s.zip");
  record.zipOperation = WIZARD_MODE_CREATE;
  record.taskName = "Nightly";
  CReportLog log;
  RecordingDisplay display;
  CWizardRunner runner(&record, &log, &display, MakeZipFormatHandler());
  // Begin takes the task's own operation in place of the scheduled mode and logs the start with
  // the task name.
  EXPECT_EQ(runner.Begin(), 180);
  EXPECT_EQ(record.mode, WIZARD_MODE_CREATE);
  EXPECT_EQ(EventTexts(log), std::vector<std::string>{"Starting Morvik 'Nightly'|"});
  ASSERT_EQ(runner.Run(), 0);
  // A scheduled run closes itself when done.
  EXPECT_TRUE(runner.Complete(0).closeSoon);
}

TEST_F(WizardRunnerTest, ExtractWithoutAFolderRunsNothing) {
  TaskInfoRecord record;
  record.Reset();
  record.mode = WIZARD_MODE_EXTRACT;
  record.archivePath = work_ + "x.zip";
  CReportLog log;
  RecordingDisplay display;
  CWizardRunner runner(&record, &log, &display, MakeZipFormatHandler());
  // Without an unzip folder Run returns 1 even though Begin was never called, and no folder is
  // opened afterwards.
  EXPECT_EQ(runner.Run(), 1);
  const WizardCompletion done = runner.Complete(1);
  EXPECT_EQ(done.resultTextId, 118);
  EXPECT_FALSE(done.openUnzipFolder);
}

TEST_F(WizardRunnerTest, ExtractAsksForThePasswordAndAboutExistingFiles) {
  const std::string archive = work_ + "secret.zip";
  // Writes an archive holding a.txt, protected with the password "pw".
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {docs_ + "a.txt"}, {}, "", "pw", 4, "",
                        "", 4, 2, 5, 0, 0, nullptr),
            0);
  const std::string out = work_ + "out/";
  TaskInfoRecord record;
  record.Reset();
  record.mode = WIZARD_MODE_EXTRACT;
  record.archivePath = archive;
  record.unzipFolder = out;
  CReportLog log;
  RecordingDisplay display;
  display.password = "pw";
  CWizardRunner runner(&record, &log, &display, MakeZipFormatHandler());
  runner.Begin();
  // After Begin the runner reports that the archive needs a password, and the display answers
  // "pw".
  EXPECT_TRUE(runner.NeedsPassword());
  ASSERT_EQ(runner.Run(), 0);
  EXPECT_EQ(WholeFile(out + "a.txt"), "alpha");
  EXPECT_NE(std::find(display.calls.begin(), display.calls.end(), "password"), display.calls.end());
  EXPECT_TRUE(runner.Complete(0).openUnzipFolder);

  // Again into the same folder: the existing file is asked about; No keeps it.
  Write(out + "a.txt", "mine");
  // The password now sits in the record, and Begin is called again before the second run.
  record.password = "pw";
  display.calls.clear();
  // The user answers No to overwriting the existing file.
  display.overwriteReply = EHR_NO;
  runner.Begin();
  const int rc = runner.Run();
  // A file kept at the user's word is no failure: the kit's 49 for it is reported as 0.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(WholeFile(out + "a.txt"), "mine");
  EXPECT_TRUE(std::any_of(display.calls.begin(), display.calls.end(),
                          [](const std::string& c) { return c.rfind("overwrite", 0) == 0; }));
}
