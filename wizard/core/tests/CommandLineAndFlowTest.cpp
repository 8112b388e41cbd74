// The command line and the order of the pages.
#include <gtest/gtest.h>

#include "TempFolderPattern.h"
#include "WizardCommandLine.h"
#include "WizardFlow.h"

namespace {

struct CommandLineCase {
  std::vector<std::string> args;
  int mode;
  std::string archive;
  std::string taskFile;
};

// Reset comes first, so parsing starts from the record's reset state. The parser then fills the
// mode and both command-line paths from all the arguments together.
TaskInfoRecord Parse(const std::vector<std::string>& args) {
  TaskInfoRecord record;
  record.Reset();
  CWizardCommandLineInfo(&record).ParseAll(args);
  return record;
}

}  // namespace

// Each row gives the arguments and the expected mode, archive and task file. Together the rows
// show that a switch word matches regardless of case and may carry one "-" or "/" before it.
// "--new" is not a switch and is taken as an archive path.
TEST(WizardCommandLine, SwitchesAndPaths) {
  const CommandLineCase cases[] = {
      {{}, WIZARD_MODE_NONE, "", ""},
      {{"new"}, WIZARD_MODE_CREATE, "", ""},
      {{"-new"}, WIZARD_MODE_CREATE, "", ""},
      {{"-update", "/data/a.zip"}, WIZARD_MODE_ADD, "/data/a.zip", ""},
      {{"-UPDATE", "/data/a.zip"}, WIZARD_MODE_ADD, "/data/a.zip", ""},
      {{"/Extract", "/data/a.zip"}, WIZARD_MODE_EXTRACT, "/data/a.zip", ""},
      {{"extract", "a.zip"}, WIZARD_MODE_EXTRACT, "a.zip", ""},
      // "/" counts as a switch prefix only before the four words; other paths stay whole.
      {{"update", "/update"}, WIZARD_MODE_ADD, "", ""},
      {{"update", "/data/new"}, WIZARD_MODE_ADD, "/data/new", ""},
      {{"/scheduled", "/home/u/Backup.task_info.txt"}, WIZARD_MODE_SCHEDULED, "",
       "/home/u/Backup.task_info.txt"},
      {{"scheduled"}, WIZARD_MODE_SCHEDULED, "", ""},
      // Two paths: the second stays.
      {{"update", "/data/a.zip", "/data/b.zip"}, WIZARD_MODE_ADD, "/data/b.zip", ""},
      // A path before the switch is an archive; after "scheduled" a task file.
      {{"/data/a.zip", "scheduled", "/t/x.task_info.txt"}, WIZARD_MODE_SCHEDULED, "/data/a.zip",
       "/t/x.task_info.txt"},
      {{"--new"}, WIZARD_MODE_NONE, "--new", ""},
  };
  // The joined arguments go into every failure message, so a failing row can be told apart from
  // the others.
  for (const CommandLineCase& c : cases) {
    const TaskInfoRecord record = Parse(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(record.mode, c.mode) << joined;
    EXPECT_EQ(record.commandLineArchive, c.archive) << joined;
    EXPECT_EQ(record.commandLineTaskFile, c.taskFile) << joined;
  }
}

// Reset must keep the command-line archive and the log file name while clearing the task's own
// choices.
TEST(TaskInfoRecordTest, ResetKeepsTheCommandLineArchiveAndTheLogName) {
  TaskInfoRecord record;
  record.commandLineArchive = "/a.zip";
  record.logFileName = "/logs/x.log";
  record.taskName = "t";
  record.mode = 2;
  record.allowLog = 1;
  record.items = {"/x"};
  record.Reset();
  EXPECT_EQ(record.commandLineArchive, "/a.zip");
  EXPECT_EQ(record.logFileName, "/logs/x.log");
  EXPECT_TRUE(record.taskName.empty());
  EXPECT_TRUE(record.items.empty());
  EXPECT_EQ(record.mode, -1);
  EXPECT_EQ(record.zipOperation, -1);
  EXPECT_EQ(record.allowLog, 0);
}

TEST(TaskInfoRecordTest, FilesListTextRoundTrip) {
  std::string folderTemplate = TempFolderPattern("wizard-list");
  // mkdtemp creates a fresh folder from the pattern in place, so the folder item really exists on
  // disk and gets the folder form in the list text.
  const std::string folder = ::mkdtemp(folderTemplate.data());
  const std::vector<std::string> items = {folder, "/no/such/file name.txt"};
  std::string text;
  ASSERT_TRUE(MakeFilesListText(items, &text));
  EXPECT_EQ(text, "\"" + folder + "/*.*\" \"/no/such/file name.txt\" ");
  std::vector<std::string> back;
  ASSERT_TRUE(ParseFilesListText(text, &back));
  EXPECT_EQ(back, items);
  EXPECT_FALSE(MakeFilesListText({"/a\"b"}, &text));
  EXPECT_FALSE(ParseFilesListText("\"/a\" /b", &back));
  EXPECT_FALSE(ParseFilesListText("\"/a", &back));
  ::rmdir(folder.c_str());
}

namespace {

// One row of the page table: the page and record state it starts from, the answer every question
// returns, the page expected from Next, Back and Finish, and the buttons shown on activation.
// PAGE_STAY is expected wherever a move is refused, such as after a cancelled file dialog.
struct FlowCase {
  const char* name;
  int page;
  int mode;
  int monitoring;
  int deleteAfterZip;
  bool answer;   // every question's answer (dialog OK, name valid, pick folder, Yes)
  int next;
  int back;
  int finish;
  int buttons;   // on activation, with a valid name or folder
};

// Builds question callbacks that all return `answer`, with fixed paths. The file chooser and both
// delete confirmations add one to `*asked` on each call, so a test can tell whether a question was
// asked. The chooser always gives two items below /home/u/docs.
WizardQuestions Questions(bool answer, int* asked) {
  WizardQuestions q;
  q.chooseFiles = [answer, asked](std::string* folder, std::vector<std::string>* items) {
    ++*asked;
    *folder = "/home/u/docs";
    *items = {"/home/u/docs/a.txt", "/home/u/docs/sub"};
    return answer;
  };
  q.archiveNameValid = [answer] { return answer; };
  q.archiveNameText = [] { return std::string("/home/u/out.zip"); };
  q.pickUnzipFolder = [answer] { return answer; };
  q.desktopFolder = [] { return std::string("/home/u/Desktop"); };
  q.unzipFolderShown = [] { return std::string("/home/u/chosen/"); };
  q.confirmDeleteOnNext = [answer, asked](const std::string&) { ++*asked; return answer; };
  q.confirmDeleteOnFinish = [answer, asked](const std::string&) { ++*asked; return answer; };
  return q;
}

}  // namespace

TEST(WizardFlowTest, EveryRowOfThePageTable) {
  // Declining the delete question blocks Finish on the unmonitored extra page but blocks Next on
  // the monitored one, where Next leads to the schedule page. Extract skips the extra page. In
  // these rows, only the unmonitored extra page moves on Finish.
  const FlowCase cases[] = {
      {"operation, create, files chosen", PAGE_OPERATION, 0, 0, 0, true, PAGE_ARCHIVE_NAME,
       PAGE_STAY, PAGE_STAY, WIZB_NEXT},
      {"operation, add, dialog cancelled", PAGE_OPERATION, 1, 0, 0, false, PAGE_STAY, PAGE_STAY,
       PAGE_STAY, WIZB_NEXT},
      {"operation, extract", PAGE_OPERATION, 2, 0, 0, false, PAGE_ARCHIVE_NAME, PAGE_STAY,
       PAGE_STAY, WIZB_NEXT},
      {"name, invalid", PAGE_ARCHIVE_NAME, 0, 0, 0, false, PAGE_STAY, PAGE_OPERATION, PAGE_STAY,
       WIZB_BACK | WIZB_NEXT},
      {"name, create", PAGE_ARCHIVE_NAME, 0, 0, 0, true, PAGE_EXTRA_PARAMETERS, PAGE_OPERATION,
       PAGE_STAY, WIZB_BACK | WIZB_NEXT},
      {"name, extract, pick a folder", PAGE_ARCHIVE_NAME, 2, 0, 0, true, PAGE_UNZIP_FOLDER,
       PAGE_OPERATION, PAGE_STAY, WIZB_BACK | WIZB_NEXT},
      {"unzip folder", PAGE_UNZIP_FOLDER, 2, 0, 0, true, PAGE_PROGRESS, PAGE_ARCHIVE_NAME,
       PAGE_STAY, WIZB_BACK | WIZB_NEXT},
      {"extra, not monitored", PAGE_EXTRA_PARAMETERS, 0, 0, 0, true, PAGE_PROGRESS,
       PAGE_ARCHIVE_NAME, PAGE_PROGRESS, WIZB_BACK | WIZB_FINISH},
      {"extra, not monitored, delete declined", PAGE_EXTRA_PARAMETERS, 0, 0, 1, false,
       PAGE_PROGRESS, PAGE_ARCHIVE_NAME, PAGE_STAY, WIZB_BACK | WIZB_FINISH},
      {"extra, not monitored, delete confirmed", PAGE_EXTRA_PARAMETERS, 0, 0, 1, true,
       PAGE_PROGRESS, PAGE_ARCHIVE_NAME, PAGE_PROGRESS, WIZB_BACK | WIZB_FINISH},
      {"extra, monitored", PAGE_EXTRA_PARAMETERS, 0, 1, 0, true, PAGE_SCHEDULE,
       PAGE_ARCHIVE_NAME, PAGE_STAY, WIZB_BACK | WIZB_NEXT},
      {"extra, monitored, delete declined", PAGE_EXTRA_PARAMETERS, 0, 1, 1, false, PAGE_STAY,
       PAGE_ARCHIVE_NAME, PAGE_STAY, WIZB_BACK | WIZB_NEXT},
      {"extra, monitored, delete confirmed", PAGE_EXTRA_PARAMETERS, 0, 1, 1, true, PAGE_SCHEDULE,
       PAGE_ARCHIVE_NAME, PAGE_STAY, WIZB_BACK | WIZB_NEXT},
      {"scheduling", PAGE_SCHEDULE, 0, 1, 0, true, PAGE_STAY, PAGE_EXTRA_PARAMETERS,
       PAGE_STAY, WIZB_BACK | WIZB_FINISH},
  };
  // Next and Finish each get their own copy of the record because they may change it, so one
  // call's changes cannot affect the other call or Back.
  for (const FlowCase& c : cases) {
    TaskInfoRecord record;
    record.mode = c.mode;
    record.monitoring = c.monitoring;
    record.deleteAfterZip = c.deleteAfterZip;
    record.archivePath = "/home/u/in.zip";
    int asked = 0;
    const WizardQuestions q = Questions(c.answer, &asked);
    // The third argument says whether the name or folder on the page is usable. Every row passes
    // true; the check after the loop passes false.
    EXPECT_EQ(WizardFlow::ButtonsOnActivation(c.page, record, true), c.buttons) << c.name;
    TaskInfoRecord forNext = record;
    EXPECT_EQ(WizardFlow::Next(c.page, &forNext, q), c.next) << c.name;
    EXPECT_EQ(WizardFlow::Back(c.page, record), c.back) << c.name;
    TaskInfoRecord forFinish = record;
    EXPECT_EQ(WizardFlow::Finish(c.page, &forFinish, q), c.finish) << c.name;
  }
  // A task name that cannot be used keeps Finish off.
  EXPECT_EQ(WizardFlow::ButtonsOnActivation(PAGE_SCHEDULE, TaskInfoRecord(), false),
            WIZB_BACK | WIZB_DISABLEDFINISH);
}

TEST(WizardFlowTest, WhatNextSetsInTheRecord) {
  int asked = 0;
  TaskInfoRecord record;
  record.mode = WIZARD_MODE_CREATE;
  record.originatingFolder = "/old";
  // A successful file dialog in create mode sets createNew and replaces the folder and items with
  // what the chooser returned.
  ASSERT_EQ(WizardFlow::Next(PAGE_OPERATION, &record, Questions(true, &asked)), PAGE_ARCHIVE_NAME);
  EXPECT_EQ(record.createNew, 1);
  EXPECT_EQ(record.originatingFolder, "/home/u/docs");
  EXPECT_EQ(record.items.size(), 2u);

  record.mode = WIZARD_MODE_ADD;
  record.originatingFolder = "/old";
  // In add mode with the dialog cancelled, the page stays, createNew is 0, and the old originating
  // folder is already gone.
  ASSERT_EQ(WizardFlow::Next(PAGE_OPERATION, &record, Questions(false, &asked)), PAGE_STAY);
  EXPECT_EQ(record.createNew, 0);
  EXPECT_TRUE(record.originatingFolder.empty()) << "emptied before the dialog";

  // Next on the name page stores the text the page shows as the archive path.
  ASSERT_EQ(WizardFlow::Next(PAGE_ARCHIVE_NAME, &record, Questions(true, &asked)),
            PAGE_EXTRA_PARAMETERS);
  EXPECT_EQ(record.archivePath, "/home/u/out.zip");

  // Extract without picking a folder: the desktop folder and the archive's name.
  TaskInfoRecord extract;
  extract.mode = WIZARD_MODE_EXTRACT;
  extract.archivePath = "/data/Photos 2024.zip";
  WizardQuestions q = Questions(true, &asked);
  q.pickUnzipFolder = [] { return false; };
  // Declining to pick a folder gives the desktop folder plus the archive's name without ".zip",
  // with a trailing slash. For example, "/data/Photos 2024.zip" gives "/home/u/Desktop/Photos
  // 2024/", and Next skips the folder page and goes straight to progress.
  ASSERT_EQ(WizardFlow::Next(PAGE_ARCHIVE_NAME, &extract, q), PAGE_PROGRESS);
  EXPECT_EQ(extract.unzipFolder, "/home/u/Desktop/Photos 2024/");
  // Next on the folder page takes the folder that page shows, replacing the derived one.
  ASSERT_EQ(WizardFlow::Next(PAGE_UNZIP_FOLDER, &extract, q), PAGE_PROGRESS);
  EXPECT_EQ(extract.unzipFolder, "/home/u/chosen/");

  // The delete question is asked only when deleting is on.
  TaskInfoRecord extra;
  extra.monitoring = 1;
  // The counter is reset so that only calls made by this Next are counted. deleteAfterZip stays as
  // a default-constructed record has it, so neither confirmation may be called.
  asked = 0;
  WizardFlow::Next(PAGE_EXTRA_PARAMETERS, &extra, Questions(true, &asked));
  EXPECT_EQ(asked, 0);
}
