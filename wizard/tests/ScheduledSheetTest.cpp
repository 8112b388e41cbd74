// The scheduled run with a display, driven through its sheet under Xvfb: only
// the progress page, the result in bold, the sheet closing by itself; and Stop
// answered Yes, which leaves the old archive as it was.
#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileFacts.h"
#include "TemporaryFolders.h"
#include "MessageBox.h"
#include "ProgressPageLink.h"
#include "ProgramProfile.h"
#include "QuillonExplWizCallBack.h"
#include "StderrCapture.h"
#include "TestPaths.h"
#include "StringTable.h"
#include "TaskFile.h"
#include "WholeFile.h"
#include "WizardApp.h"
#include "WizardRunner.h"
#include "WizardSettings.h"
#include "WizardSheet.h"
#include "WizardStrings.h"

namespace {

// Registered during static initialization, so gtest sets wx up once before the first test of this
// runner and takes it down after the last; the returned pointer is kept only so the call is made.
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment("wizard_gui_tests"));

// Returns the first shown CWizardSheet among the top-level windows, or nullptr before a run opens
// its sheet and after it has closed.
CWizardSheet* OpenScheduledSheet() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<CWizardSheet*>(window); sheet != nullptr && sheet->IsShown())
      return sheet;
  return nullptr;
}

// What the test saw of the sheet while it was open.
struct Observed {
  // Read from the sheet at every tick that finds the progress page, so it stays 0 when no such
  // sheet was ever shown.
  size_t pages = 0;
  // Set at the first tick whose page reports finished; the end-of-run fields below are read only
  // at that tick.
  bool sawFinished = false;
  std::string resultText;
  bool resultBold = false;
  std::string finishLabel;
  bool stopPressed = false;
  bool backEnabled = true;
  std::vector<std::string> reasons;  // the page's list of why the run failed, when shown
  bool linksShown = false;           // Email and Open
  std::string counterText;
  std::string processingText;  // "Preparing...", "Processing:" or what the end says
  std::string itemPercentText;
  // Filled only when the reasons list is shown, so both stay 0 after a run that listed no reasons.
  int pageWidth = 0, sheetWidth = 0;
};

// Watches the open sheet every 20 ms; `whileRunning` acts on it during the operation.
class SheetWatcher : public wxTimer {
 public:
  // The timer starts ticking here, so a watcher must exist before RunWizardWindows enters its
  // loop; destroying it stops the ticks.
  SheetWatcher(Observed* seen, std::function<void(CWizardSheet*, CQuillonExplWizCallBack*)> whileRunning)
      : seen_(seen), whileRunning_(std::move(whileRunning)) {
    Start(20);
  }
  void Notify() override {
    CWizardSheet* sheet = OpenScheduledSheet();
    // Ticks before the sheet opens or after it closes do nothing.
    if (sheet == nullptr) return;
    auto* page = dynamic_cast<CQuillonExplWizCallBack*>(sheet->ActivePage());
    // Only the progress page is watched; any other active page is skipped.
    if (page == nullptr) return;
    seen_->pages = sheet->PageCount();
    // The action fires at the first tick where the operation is running and is then cleared, so a
    // click such as Stop is sent only once.
    if (page->runner().Running() && whileRunning_) {
      whileRunning_(sheet, page);
      whileRunning_ = nullptr;
    }
    if (page->finished() && !seen_->sawFinished) {
      seen_->sawFinished = true;
      wxStaticText* hint = page->Label(CQuillonExplWizCallBack::kHintId);
      seen_->resultText = hint->GetLabel().utf8_string();
      // Any weight from bold upward counts as bold.
      seen_->resultBold = hint->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD;
      seen_->finishLabel = sheet->FinishButton()->GetLabel().utf8_string();
      seen_->backEnabled = sheet->BackButton()->IsEnabled();
      seen_->linksShown = page->EmailLink()->IsShown() || page->OpenLink()->IsShown();
      seen_->counterText = page->Label(CQuillonExplWizCallBack::kCounterId)->GetLabel().utf8_string();
      seen_->processingText = page->Label(CQuillonExplWizCallBack::kProcessingId)->GetLabel().utf8_string();
      seen_->itemPercentText = page->Label(CQuillonExplWizCallBack::kItemPercentId)->GetLabel().utf8_string();
      if (page->Reasons()->IsShown()) {
        // Each line of the reasons control becomes one entry; getline gives no empty entry for a
        // trailing newline.
        std::stringstream lines(page->Reasons()->GetValue().utf8_string());
        for (std::string line; std::getline(lines, line);) seen_->reasons.push_back(line);
        seen_->pageWidth = page->GetSize().x;
        seen_->sheetWidth = sheet->GetClientSize().x;
      }
    }
  }

 private:
  Observed* seen_;
  std::function<void(CWizardSheet*, CQuillonExplWizCallBack*)> whileRunning_;
};

class ScheduledSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The string table and profile must be set before the record is built from settings; a zero
    // Morvik_AllowLog means no log page unless a test writes 1.
    RegisterProgramStringTable(&kWizardStringTable);
    SetProgramProfile(kWizardTitle);
    ProgramProfile().WriteInt("Settings", "Morvik_AllowLog", 0);
    // A stop flag left set by an earlier test would cancel this test's run at once.
    WizardStopFlag() = 0;
    // Saved because a scheduled run changes into the task's folder, which TearDown restores.
    folderBefore_ = std::filesystem::current_path();
    work_ = folder_tree::CreateTempFolder(temps_);
    docs_ = work_ + "docs/";
    folder_tree::CreateFolderTree(docs_);
    // The default items are the whole docs folder, so a run has this one file to zip.
    std::ofstream(docs_ + "a.txt") << "alpha";
  }
  // A scheduled run works in the task's folder, which goes with this test.
  void TearDown() override {
    // Later boxes must not reach a handler whose lambda captured this test's locals.
    SetMessageBoxHandler(nullptr);
    std::filesystem::current_path(folderBefore_);
  }

  // Writes an encrypted task file "Nightly" in the work folder with these settings. It then
  // returns a fresh record that only points at that file in scheduled mode, so the run takes the
  // archive, items and log name from the file. An empty item list stands for the docs folder.
  TaskInfoRecord ScheduledRecord(const std::string& archive, std::vector<std::string> items = {},
                                 const std::string& logFileName = "MorvikInfo.log") {
    TaskInfoRecord task;
    task.Reset();
    task.taskFilePath = work_ + "Nightly" + kTaskFileSuffix;
    task.taskName = "Nightly";
    task.zipOperation = 0;
    task.createNew = 1;
    task.archivePath = archive;
    task.originatingFolder = docs_;
    task.items = items.empty() ? std::vector<std::string>{docs_} : std::move(items);
    task.logFileName = logFileName;
    // Reported but not fatal, so a failed write shows up as a failed run later on.
    EXPECT_EQ(WriteEncryptedTaskFile(&task), 1);
    TaskInfoRecord record;
    record.Reset();
    LoadWizardSettings(&record);
    record.mode = WIZARD_MODE_SCHEDULED;
    record.commandLineTaskFile = task.taskFilePath;
    return record;
  }

  std::filesystem::path folderBefore_;
  CTempFileList temps_;
  std::string work_;
  std::string docs_;
};

}  // namespace

TEST_F(ScheduledSheetTest, ShowsOnlyTheProgressPageEndsWithSuccessAndClosesItself) {
  TaskInfoRecord record = ScheduledRecord(work_ + "out.zip");
  Observed seen;
  SheetWatcher watcher(&seen, nullptr);
  const auto started = std::chrono::steady_clock::now();
  // RunWizardWindows returns 0 for a run that succeeded and 1 for one that failed, was cancelled
  // or was refused.
  EXPECT_EQ(RunWizardWindows(&record), 0);
  const auto open = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(seen.pages, 1u);
  ASSERT_TRUE(seen.sawFinished);
  EXPECT_EQ(seen.resultText, "Operation Has Completed Successfully!");
  EXPECT_TRUE(seen.resultBold);
  EXPECT_EQ(seen.finishLabel, "Done");
  // 1900 ms leaves 100 ms of slack below the two seconds the sheet waits before closing.
  EXPECT_GE(open, std::chrono::milliseconds(1900)) << "closes two seconds after the end";
  EXPECT_TRUE(file_facts::FileExists(work_ + "out.zip"));
}

// A nightly run on a logged-in desk: its log page is written for later review
// and nothing is opened, neither after success nor after a failure; a run that
// wrote nothing offers no archive to mail or open.
TEST_F(ScheduledSheetTest, ANightlyRunOpensNoWindowAndOffersOnlyAnArchiveItWrote) {
  ProgramProfile().WriteInt("Settings", "Morvik_AllowLog", 1);
  folder_tree::CreateFolderTree(work_ + "bin");
  std::ofstream(work_ + "bin/xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << work_ << "opened.txt'\n";
  // owner_all makes the script executable.
  std::filesystem::permissions(work_ + "bin/xdg-open", std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (work_ + "bin:" + oldPath).c_str(), 1);
  // Counts the log pages (names containing ".log.html") written into the docs folder.
  const auto pages = [this] {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(docs_))
      n += entry.path().filename().string().find(".log.html") != std::string::npos;
    return n;
  };

  TaskInfoRecord record = ScheduledRecord(work_ + "out.zip");
  Observed seen;
  {
    // The braces destroy this watcher before the second run, so it cannot record into the wrong
    // Observed.
    SheetWatcher watcher(&seen, nullptr);
    EXPECT_EQ(RunWizardWindows(&record), 0);
  }
  ASSERT_TRUE(seen.sawFinished);
  EXPECT_TRUE(seen.linksShown);
  EXPECT_EQ(pages(), 1u) << "the log page is written beside the task's files";

  // The archive's folder is a file: nothing can be written.
  record = ScheduledRecord(docs_ + "a.txt/out.zip");
  Observed failed;
  {
    SheetWatcher watcher(&failed, nullptr);
    EXPECT_EQ(RunWizardWindows(&record), 1);
  }
  // Restored before the asserts, since a failed ASSERT returns early and would leave PATH changed
  // for later tests.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(failed.sawFinished);
  EXPECT_FALSE(failed.linksShown);
  EXPECT_EQ(failed.counterText.find("You can Email"), std::string::npos) << failed.counterText;
  // The failed run adds its own page, making two in all.
  EXPECT_EQ(pages(), 2u);
  wxMilliSleep(300);  // an opener started at the close would have written by now
  EXPECT_FALSE(file_facts::FileExists(work_ + "opened.txt")) << WholeFile(work_ + "opened.txt");
}

TEST_F(ScheduledSheetTest, AFailedRunListsWhyOnItsPage) {
  // The archive's "folder" is a file: the archive cannot be written there. Its
  // long name reads whole, wrapped, in a page no wider than the sheet.
  const std::string archive = docs_ + "a.txt/" + std::string(150, 'n') + ".zip";
  // Opening "a.txt/..." fails because a.txt is a regular file (ENOTDIR), so nothing can be
  // written.
  TaskInfoRecord record = ScheduledRecord(archive);
  Observed seen;
  SheetWatcher watcher(&seen, nullptr);
  EXPECT_EQ(RunWizardWindows(&record), 1);
  ASSERT_TRUE(seen.sawFinished);
  EXPECT_EQ(seen.resultText, "Operation Has Completed, but with Errors!");
  // Exactly two lines: the reported error and the note that the archive was not written.
  ASSERT_EQ(seen.reasons.size(), 2u);
  // rfind with position 0 is a starts-with test: it returns 0 only when the line begins with the
  // prefix.
  EXPECT_EQ(seen.reasons[0].rfind("The Following Error has been reported: ", 0), 0u) << seen.reasons[0];
  EXPECT_NE(seen.reasons[0].find(archive), std::string::npos) << seen.reasons[0];
  EXPECT_EQ(seen.reasons[1], "The archive '" + archive + "' was not written.");
  EXPECT_LE(seen.pageWidth, seen.sheetWidth);
  EXPECT_EQ(seen.counterText, "Processed so far: 0 files. ") << "nothing went into an archive";
  EXPECT_EQ(seen.processingText, "Finished:") << "a run that ended is not preparing";
  EXPECT_EQ(seen.itemPercentText, "") << "no item, no item percent";
}

// Four files zipped and one gone: the page says what became of the archive and,
// its log folder being unusable, where the log page went instead; that page
// says so too.
TEST_F(ScheduledSheetTest, ThePageEndsWithTheArchiveAndWhereItsLogWent) {
  ProgramProfile().WriteInt("Settings", "Morvik_AllowLog", 1);
  std::vector<std::string> items;
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    // Four files of 70000 bytes, each filled with the first letter of its own name.
    std::ofstream(docs_ + name) << std::string(70000, name[0]);
    items.push_back(docs_ + name);
  }
  // gone.txt is never created, so one listed item is missing.
  items.push_back(docs_ + "gone.txt");
  // A regular file named "logs" stands where the log folder is expected, which makes the log page
  // fall back with "Not a directory".
  std::ofstream(work_ + "logs") << "a file where the log folder should be";
  const std::string archive = work_ + "out.zip";
  TaskInfoRecord record = ScheduledRecord(archive, items, work_ + "logs/MorvikInfo.log");
  Observed seen;
  {
    SheetWatcher watcher(&seen, nullptr);
    EXPECT_EQ(RunWizardWindows(&record), 1);
  }
  ASSERT_TRUE(seen.sawFinished);
  EXPECT_EQ(seen.resultText, "Operation Has Completed, but with Errors!");
  EXPECT_EQ(seen.processingText, "Finished:");
  ASSERT_GE(seen.reasons.size(), 3u);
  // The archive's fate and the log's new place are the last two reasons, after those naming the
  // missing file.
  const std::vector<std::string> last(seen.reasons.end() - 2, seen.reasons.end());
  EXPECT_EQ(last[0], "The archive '" + archive + "' was written without the files named above.");
  const std::string told = "The log page could not be written in '" + work_ + "logs' (Not a directory): it was "
                           "written to '" + work_ + "MorvikInfo [";
  ASSERT_EQ(last[1].rfind(told, 0), 0u) << last[1];
  const size_t end = last[1].find("' instead.");
  ASSERT_NE(end, std::string::npos) << last[1];
  // The path starts where work_ begins inside the message and runs up to "' instead.". For
  // example, if told is 120 characters and work_ + "MorvikInfo [" is 40, the path starts at offset
  // 80 and has length end - 80.
  const std::string page = last[1].substr(told.size() - std::string(work_ + "MorvikInfo [").size(),
                                          end - (told.size() - std::string(work_ + "MorvikInfo [").size()));
  const std::string html = WholeFile(page);
  EXPECT_NE(html.find("The log page could not be written in"), std::string::npos) << page;
  EXPECT_NE(html.find("was written without the files named above."), std::string::npos);
}

TEST_F(ScheduledSheetTest, StopAnsweredYesCancelsAndKeepsTheOldArchive) {
  // 24 << 20 is 25165824 bytes, produced by a xorshift32 generator from a fixed seed, so each run
  // writes the same file. A large file keeps the operation running long enough for the watcher to
  // press Stop during it.
  std::string noise(24 << 20, '\0');
  uint32_t x = 88172645u;
  for (char& c : noise) {
    // The shifts 13, 17 and 5 are the standard xorshift32 steps.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(docs_ + "noise.bin", std::ios::binary) << noise;
  const std::string archive = work_ + "out.zip";
  // This content must still be there after the cancelled run.
  std::ofstream(archive) << "the old archive";
  TaskInfoRecord record = ScheduledRecord(archive);

  std::vector<std::string> questions;
  // Each box is recorded and answered Yes.
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
    questions.push_back(text);
    return IDYES;
  });
  Observed seen;
  SheetWatcher watcher(&seen, [&](CWizardSheet* sheet, CQuillonExplWizCallBack*) {
    // The Finish button must be enabled while the run is going, since a click on it is the Stop
    // press.
    seen.stopPressed = sheet->FinishButton()->IsEnabled();
    wxCommandEvent click(wxEVT_BUTTON, sheet->FinishButton()->GetId());
    click.SetEventObject(sheet->FinishButton());
    // The click goes through the button's own handler, as a real press would.
    sheet->FinishButton()->GetEventHandler()->ProcessEvent(click);
  });
  EXPECT_EQ(RunWizardWindows(&record), 1);
  EXPECT_TRUE(seen.stopPressed);
  EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you would like to stop current operation?"});
  ASSERT_TRUE(seen.sawFinished);
  EXPECT_EQ(seen.resultText, "Operation has been canceled, at user request!");
  EXPECT_TRUE(seen.resultBold);
  // The cancelled run left the earlier archive unchanged.
  EXPECT_EQ(WholeFile(archive), "the old archive");
}

// Nobody may be there to answer a box: a refused task file is told on stderr,
// as without a display, and no window opens.
TEST_F(ScheduledSheetTest, ARefusedTaskFileIsToldOnStderrAndOpensNoWindow) {
  TaskInfoRecord record = ScheduledRecord(work_ + "out.zip");
  ::chmod(record.commandLineTaskFile.c_str(), 0666);
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
    messages.push_back(text);
    return IDOK;
  });
  Observed seen;
  SheetWatcher watcher(&seen, nullptr);
  // Captures everything written to stderr until Stop.
  StderrCapture capture;
  EXPECT_EQ(RunWizardWindows(&record), 1);
  const std::string printed = capture.Stop();
  // A refused task must not show any box, since nobody may be there to answer it.
  EXPECT_TRUE(messages.empty()) << messages.front();
  // The real reason, not "tampered".
  EXPECT_NE(printed.find("102: The task file " + record.commandLineTaskFile +
                         " is not private: other users can read and change it (mode 0666)"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("tampered"), std::string::npos);
  // pages 0 means no sheet with a progress page was ever shown.
  EXPECT_EQ(seen.pages, 0u);
  EXPECT_FALSE(file_facts::FileExists(work_ + "out.zip"));
}

// The program itself on this display, with a damaged and a missing task
// file: it ends by itself with the reason on stderr, waiting for no one.
TEST_F(ScheduledSheetTest, TheProgramWithADisplayEndsOnARefusedTaskWithoutWaiting) {
  TaskInfoRecord damaged = ScheduledRecord(work_ + "out.zip");
  std::string bytes = WholeFile(damaged.commandLineTaskFile);
  // Flipping bit 0x10 of byte 20 damages the encrypted file; the file is taken to be longer than
  // 20 bytes.
  bytes[20] ^= 0x10;
  std::ofstream(damaged.commandLineTaskFile, std::ios::binary | std::ios::trunc) << bytes;
  const std::string missing = work_ + "missing.task_info.txt";
  const struct {
    std::string taskFile;
    std::string line;
  } cases[] = {
      {damaged.commandLineTaskFile, "102: Morvik File Verification Failed!"},
      {missing, "630: The task file " + missing + " was not found"},
  };
  for (const auto& c : cases) {
    const std::string program = std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerWizard";
    // The same file is truncated for each case, so it holds only that run's output.
    const std::string errors = work_ + "stderr.txt";
    const pid_t pid = ::fork();
    // In the child, stderr goes to the file before exec. _exit(127) runs only if exec fails, so
    // the child never goes on into the test's own code.
    if (pid == 0) {
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      ::execl(program.c_str(), program.c_str(), "/scheduled", c.taskFile.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    // The child is polled every 20 ms for up to 60 s. At the deadline it is killed and reaped, so
    // no process is left behind, and FAIL ends the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << c.taskFile << ": still waiting";
      }
      wxMilliSleep(20);
    }
    // The program must exit on its own with status 1, and its stderr must begin with the expected
    // line.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(WholeFile(errors).rfind(c.line, 0), 0u) << WholeFile(errors);
  }
  EXPECT_FALSE(file_facts::FileExists(work_ + "out.zip"));
}

TEST_F(ScheduledSheetTest, ClosingWhileRunningAsksAndClosesOnlyAfterTheOperationReturned) {
  std::string noise(24 << 20, '\0');
  // A different seed from the Stop test.
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(docs_ + "noise.bin", std::ios::binary) << noise;
  const std::string archive = work_ + "out.zip";
  std::ofstream(archive) << "the old archive";
  TaskInfoRecord record = ScheduledRecord(archive);
  std::vector<std::string> questions;
  bool runningWhenAsked = false;
  CQuillonExplWizCallBack* progress = nullptr;
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
    questions.push_back(text);
    // Records whether the operation was still running at the moment the question was asked.
    runningWhenAsked = progress != nullptr && progress->runner().Running();
    return IDYES;
  });
  Observed seen;
  bool stillOpenAfterClose = false;
  SheetWatcher watcher(&seen, [&](CWizardSheet* sheet, CQuillonExplWizCallBack* page) {
    progress = page;
    // Close asks the question, and the handler answers Yes at once inside it.
    sheet->Close();
    // Read as soon as Close returns: the sheet is still shown while the operation winds down.
    stillOpenAfterClose = sheet->IsShown() && page->runner().Running();
  });
  EXPECT_EQ(RunWizardWindows(&record), 1);
  EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you would like to stop current operation?"});
  EXPECT_TRUE(runningWhenAsked);
  EXPECT_TRUE(stillOpenAfterClose) << "the sheet waits for the operation to return";
  EXPECT_EQ(WholeFile(archive), "the old archive");
}

TEST_F(ScheduledSheetTest, TheOpenLinkClosesTheWizardAtOnce) {
  TaskInfoRecord record = ScheduledRecord(work_ + "out.zip");
  Observed seen;
  bool clicked = false;
  std::chrono::steady_clock::time_point clickedAt;
  // A second timer, apart from the watcher, that clicks the Open link once: at the first tick
  // where the run has finished and the link is shown.
  struct LinkClicker : wxTimer {
    std::function<void()> tick;
    void Notify() override { tick(); }
  } clicker;
  clicker.tick = [&] {
    CWizardSheet* sheet = OpenScheduledSheet();
    auto* page = sheet ? dynamic_cast<CQuillonExplWizCallBack*>(sheet->ActivePage()) : nullptr;
    if (page == nullptr || !page->finished() || clicked || !page->OpenLink()->IsShown()) return;
    clicked = true;
    clickedAt = std::chrono::steady_clock::now();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(page->OpenLink());
    // A left-button press sent to the link's own handler stands for the click.
    page->OpenLink()->GetEventHandler()->ProcessEvent(press);
  };
  clicker.Start(20);
  SheetWatcher watcher(&seen, nullptr);
  EXPECT_EQ(RunWizardWindows(&record), 0);
  ASSERT_TRUE(clicked);
  // The return must come well within the two seconds after which a finished sheet closes by
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - clickedAt, std::chrono::milliseconds(1500));
}
