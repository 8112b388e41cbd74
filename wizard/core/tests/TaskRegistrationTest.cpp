// Registering a scheduled task as the scheduling page does, against fake
// systemctl and crontab: the task file first and the job after it, clone names
// only for a taken name, nothing left after a failure, and the registered
// command itself run without a display.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CronCommand.h"
#include "FakeSchedulerTools.h"
#include "FirstFileMatching.h"
#include "TemporaryFolders.h"
#include "ProgramLauncher.h"
#include "ProgramProfile.h"
#include "StringTable.h"
#include "SystemdUnits.h"
#include "TaskFile.h"
#include "TaskRegistration.h"
#include "WholeFile.h"
#include "WizardStrings.h"
#include "ZipAdapter.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Keeps only the permission bits and masks off the file type; lstat reports a symbolic link
// itself, and a missing path gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

scheduler::TaskDate TodaysDate() {
  // Today's local date in calendar numbering: tm_year counts from 1900 and tm_mon from zero, hence
  // the additions below.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The words of an ExecStart value as systemd reads them: "%%" is a specifier,
// quotes group and take C escapes, and "$$" is a dollar at the start.
std::vector<std::string> ExecStartWords(std::string value) {
  // Words are split on spaces unless a double quote opens them, in which case they run to the next
  // quote and may hold spaces.
  std::vector<std::string> words;
  size_t i = 0;
  // Setting bit 0x20 lowercases a letter, so 'A'..'F' and 'a'..'f' give 10..15, while digits give
  // their own value.
  auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
  while (i < value.size()) {
    while (i < value.size() && value[i] == ' ') ++i;
    if (i == value.size()) break;
    std::string word;
    const bool quoted = value[i] == '"';
    if (quoted) ++i;
    for (; i < value.size() && (quoted ? value[i] != '"' : value[i] != ' '); ++i) {
      if (value[i] == '\\') {
        const char e = value[++i];
        if (e == 'x') {
          word += static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2]));
          i += 2;
        } else {
          word += e;
        }
      } else {
        word += value[i];
      }
    }
    if (quoted) ++i;
    std::string plain;
    // Second pass over the unquoted word: a doubled % or $ becomes a single one, so "b 50%%" reads
    // back as "b 50%".
    for (size_t k = 0; k < word.size(); ++k) {
      plain += word[k];
      if ((word[k] == '%' || word[k] == '$') && k + 1 < word.size() && word[k + 1] == word[k]) ++k;
    }
    words.push_back(plain);
  }
  return words;
}

class TaskRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramStringTable(&kWizardStringTable);
    SetProgramProfile(kWizardTitle);
    // Logging is switched on in the profile so that a scheduled run writes the log page
    // ExpectArchiveAndSuccessfulLog looks for.
    ProgramProfile().WriteInt("Settings", "Morvik_AllowLog", 1);
    work_ = folder_tree::CreateTempFolder(temps_);
    docs_ = work_ + "my docs/";
    folder_tree::CreateFolderTree(docs_);
    folder_tree::CreateFolderTree(work_ + "logs");
    std::ofstream(docs_ + "a.txt") << "alpha";
    // A space and a percent sign in the file names, and "$HOME" and "100%" in the archive path,
    // must pass through the unit file and crontab untouched, since the run has to produce the
    // archive at exactly this path.
    std::ofstream(docs_ + "b 50%.txt") << "beta";
    record_.Reset();
    record_.mode = WIZARD_MODE_CREATE;
    record_.createNew = 1;
    record_.monitoring = 1;
    record_.archivePath = work_ + "out $HOME 100%.zip";
    record_.originatingFolder = docs_;
    record_.items = {docs_ + "a.txt", docs_ + "b 50%.txt"};
    record_.logFileName = work_ + "logs/MorvikInfo.log";
    choice_.name = "Nightly";
    choice_.comment = "nightly docs";
    // Start at hour 0, minute 0 today; the crontab check below expects the timed line to begin "0
    // 0 * * * ".
    choice_.start = {TodaysDate(), 0, 0};
    choice_.frequency = scheduler::kDaily;
    choice_.replace = true;
  }
  void TearDown() override { fs::remove_all(work_); }

  std::string Program() const { return std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerWizard"; }

  // Runs the words without a display; the exit status.
  shell::HelperOutput RunWithoutDisplay(const std::vector<std::string>& words) {
    // env -u removes both display variables before running the words, as a run from a timer or
    // cron has no display; the run is limited to 60 seconds.
    std::vector<std::string> arguments = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return shell::RunHelperWithPipes("env", arguments, {}, std::chrono::seconds(60));
  }

  void ExpectArchiveAndSuccessfulLog() {
    std::vector<ArchiveItem> items;
    unsigned count = 0;
    // Both fixture files must be in the archive.
    ASSERT_EQ(ZipListEntries(nullptr, nullptr, record_.archivePath.c_str(), &items, &count, nullptr), 0);
    EXPECT_EQ(items.size(), 2u);
    const std::string page =
        FirstFileMatching("MorvikInfo [*].log.html", work_ + "logs/");
    ASSERT_FALSE(page.empty());
    EXPECT_NE(WholeFile(page).find(">Successful<"), std::string::npos);
    ::unlink(page.c_str());
    ::unlink(record_.archivePath.c_str());
  }

  CTempFileList temps_;
  std::string work_;
  std::string docs_;
  TaskInfoRecord record_;
  TaskScheduleChoice choice_;
};

}  // namespace

TEST_F(TaskRegistrationTest, ThePrivateTaskFileComesFirstThenTheJob) {
  FakeSchedulerTools tools(true);
  // With tampering prevention set, the task file is written encrypted and is read back below with
  // ReadEncryptedTaskFile.
  record_.preventTampering = 1;
  const TaskRegistration done = RegisterScheduledTask(&record_, choice_, Program());
  ASSERT_TRUE(done.ok) << done.why;
  // The exact sequence the fake tools recorded for this registration, ending with the task file's
  // name.
  EXPECT_EQ(tools.Calls(), "systemctl --user show-environment\n"
                           "systemctl --user daemon-reload\n"
                           "systemctl --user enable --now brontal-task-Nightly.timer\n"
                           "  task file: Nightly.task_info.txt\n");
  const std::string file = tools.TaskFolder() + "/Nightly.task_info.txt";
  EXPECT_EQ(record_.taskFilePath, file);
  // The scheduled command line is "/scheduled", then the quoted task file path and a trailing
  // space.
  EXPECT_EQ(record_.appParams, "/scheduled \"" + file + "\" ");
  EXPECT_EQ(record_.accountUserName, CurrentUserName());
  // The task folder is open only to the user (0700), and the file is readable and writable only by
  // the user (0600).
  EXPECT_EQ(ModeOf(tools.TaskFolder()), 0700u);
  EXPECT_EQ(ModeOf(file), 0600u);
  TaskInfoRecord read;
  read.Reset();
  ASSERT_EQ(ReadEncryptedTaskFile(file, &read), 1);
  EXPECT_EQ(read.taskName, "Nightly");
  EXPECT_EQ(read.taskStart, record_.taskStart);
  EXPECT_EQ(read.items, record_.items);
  const std::string service = tools.UnitFolder() + "/brontal-task-Nightly.service";
  // Every ExecStart word is quoted: the program, "/scheduled" and the task file.
  EXPECT_NE(WholeFile(service).find("ExecStart=\"" + Program() + "\" \"/scheduled\" \"" + file + "\""),
            std::string::npos);
  EXPECT_TRUE(fs::exists(tools.UnitFolder() + "/brontal-task-Nightly.timer"));
}

TEST_F(TaskRegistrationTest, ATakenNameWithoutReplaceClonesAndLeavesTheOldTaskAlone) {
  FakeSchedulerTools tools(true);
  ASSERT_TRUE(RegisterScheduledTask(&record_, choice_, Program()).ok);
  const std::string first = WholeFile(record_.taskFilePath);
  // Same name without replace: the first task must stay exactly as it was.
  choice_.replace = false;
  choice_.comment = "the second";
  const TaskRegistration done = RegisterScheduledTask(&record_, choice_, Program());
  ASSERT_TRUE(done.ok) << done.why;
  // The clone name is the old name followed by " ClonedTASK 0".
  EXPECT_EQ(record_.taskName, "Nightly ClonedTASK 0");
  EXPECT_EQ(record_.taskFilePath, tools.TaskFolder() + "/Nightly ClonedTASK 0.task_info.txt");
  EXPECT_EQ(WholeFile(tools.TaskFolder() + "/Nightly.task_info.txt"), first);
  EXPECT_TRUE(fs::exists(tools.UnitFolder() + "/" + scheduler::UnitBaseName("Nightly ClonedTASK 0") + ".timer"));

  // Replace keeps the name and rewrites both.
  choice_.replace = true;
  // choice_.name is still "Nightly" although record_.taskName became the clone's name, so
  // replacing reuses "Nightly"; the changed comment makes the rewritten file differ from the
  // first.
  ASSERT_TRUE(RegisterScheduledTask(&record_, choice_, Program()).ok);
  EXPECT_EQ(record_.taskName, "Nightly");
  EXPECT_NE(WholeFile(record_.taskFilePath), first);
}

TEST_F(TaskRegistrationTest, AFailureRemovesBothTheFileAndTheJob) {
  FakeSchedulerTools tools(true);
  ASSERT_TRUE(RegisterScheduledTask(&record_, choice_, Program()).ok);
  // The fake enable now exits with 1, so replacing the task fails at its last step.
  tools.SetEnableExit(1);
  const TaskRegistration replaced = RegisterScheduledTask(&record_, choice_, Program());
  EXPECT_FALSE(replaced.ok);
  EXPECT_NE(replaced.why.find("Failed to enable unit"), std::string::npos) << replaced.why;
  // The failed replace leaves neither the earlier task file nor its units behind.
  EXPECT_TRUE(fs::is_empty(tools.TaskFolder()));
  EXPECT_FALSE(fs::exists(tools.UnitFolder() + "/brontal-task-Nightly.service"));
  EXPECT_FALSE(fs::exists(tools.UnitFolder() + "/brontal-task-Nightly.timer"));

  // A task file that cannot be written stops before any job is made.
  tools.SetEnableExit(0);
  // A double quote in an item's name keeps the task file from being written.
  record_.items = {docs_ + "a\"quote.txt"};
  // Reads and discards the calls recorded so far, so the check below sees only this attempt's
  // calls.
  tools.Calls();
  EXPECT_FALSE(RegisterScheduledTask(&record_, choice_, Program()).ok);
  EXPECT_EQ(tools.Calls(), "");
  EXPECT_TRUE(fs::is_empty(tools.TaskFolder()));
}

TEST_F(TaskRegistrationTest, HostileNamesAreRefusedBeforeAnythingIsWritten) {
  FakeSchedulerTools tools(true);
  // An empty name, dot names, a climb out of the folder, a slash, a line break and a 300-character
  // name must each be refused.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../escape", "a/b", "two\nlines", std::string(300, 'n')}) {
    choice_.name = name;
    EXPECT_FALSE(RegisterScheduledTask(&record_, choice_, Program()).ok) << name;
  }
  EXPECT_EQ(tools.Calls(), "");
  // No unit folder was made, and below no file named by "../escape" appeared in the parent config
  // folder.
  EXPECT_FALSE(fs::exists(tools.UnitFolder()));
  EXPECT_TRUE(!fs::exists(tools.TaskFolder()) || fs::is_empty(tools.TaskFolder()));
  EXPECT_FALSE(fs::exists(tools.ConfigHome() + "/brontal/escape.task_info.txt"));
}

TEST_F(TaskRegistrationTest, TheRegisteredCommandRunsWithoutADisplay) {
  // An apostrophe, a percent sign, "$HOME" and double quotes in the name test quoting in both the
  // unit file and the crontab.
  choice_.name = "It's 100% $HOME \"x\"";
  {
    FakeSchedulerTools tools(true);
    const TaskRegistration done = RegisterScheduledTask(&record_, choice_, Program());
    ASSERT_TRUE(done.ok);
    EXPECT_FALSE(done.crontab) << "the notice then speaks of systemd timers";
    const std::string unit = WholeFile(tools.UnitFolder() + "/" + scheduler::UnitBaseName(choice_.name) + ".service");
    const size_t at = unit.find("ExecStart=");
    ASSERT_NE(at, std::string::npos);
    // 10 is the length of "ExecStart="; the value runs to the end of that line.
    const std::string value = unit.substr(at + 10, unit.find('\n', at) - at - 10);
    const std::vector<std::string> words = ExecStartWords(value);
    // Exactly three words must come back, so nothing in the name or paths split a word or was
    // expanded.
    EXPECT_EQ(words, (std::vector<std::string>{Program(), "/scheduled", record_.taskFilePath}));
    const shell::HelperOutput run = RunWithoutDisplay(words);
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectArchiveAndSuccessfulLog();
  }
  {
    // Without systemd the task goes into the crontab; the foreign lines set first must stay at its
    // head.
    FakeSchedulerTools tools(false);
    const std::string foreign = "MAILTO=me\n0 1 * * * /usr/bin/true # mine\n";
    tools.SetCrontab(foreign);
    ASSERT_TRUE(RegisterScheduledTask(&record_, choice_, Program()).ok);
    // Registering a second time replaces the task's own lines instead of adding more, so only
    // three lines follow the foreign ones.
    const TaskRegistration again = RegisterScheduledTask(&record_, choice_, Program());
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.crontab) << "the notice then speaks of the crontab, not of systemd";
    const std::string crontab = tools.Crontab();
    ASSERT_EQ(crontab.rfind(foreign, 0), 0u) << crontab;
    std::vector<std::string> lines;
    std::istringstream rest(crontab.substr(foreign.size()));
    for (std::string line; std::getline(rest, line);) lines.push_back(line);
    // The timed line, and the runs that make up for a start missed while the
    // machine was off: at boot, and hourly half an hour off the timed minute.
    ASSERT_EQ(lines.size(), 3u) << crontab;
    ASSERT_EQ(lines[0].rfind("0 0 * * * ", 0), 0u) << lines[0];
    ASSERT_EQ(lines[1].rfind("@reboot ", 0), 0u) << lines[1];
    ASSERT_EQ(lines[2].rfind("30 * * * * ", 0), 0u) << lines[2];
    // The boot and hourly lines run the same command, cut after "@reboot " (8 characters) and "30
    // * * * * " (11).
    EXPECT_EQ(lines[1].substr(8), lines[2].substr(11));
    // substr(10) drops "0 0 * * * "; AsCronHandsItOn gives the command as cron passes it to the
    // shell.
    const std::string command = AsCronHandsItOn(lines[0].substr(10));
    const shell::HelperOutput run = RunWithoutDisplay({"/bin/sh", "-c", command});
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectArchiveAndSuccessfulLog();
    ::unlink(record_.archivePath.c_str());

    // Today's start has run: the catch-up run does nothing.
    const std::string catchUp = AsCronHandsItOn(lines[1].substr(8));
    EXPECT_EQ(RunWithoutDisplay({"/bin/sh", "-c", catchUp}).status, 0);
    EXPECT_FALSE(fs::exists(record_.archivePath)) << "the start that ran is not run again";
    // The last run was two days ago (the machine was off at today's start): it runs now.
    const std::string stamp = record_.taskFilePath + ".last-run";
    // The run leaves a ".last-run" stamp beside the task file, and the catch-up run goes by that
    // stamp's time.
    ASSERT_TRUE(fs::exists(stamp));
    const std::time_t before = std::time(nullptr) - 2 * 24 * 3600;
    const timespec times[2] = {{before, 0}, {before, 0}};
    // Sets both the access and modification times of the stamp two days back, so today's start
    // looks missed.
    ASSERT_EQ(::utimensat(AT_FDCWD, stamp.c_str(), times, 0), 0);
    const shell::HelperOutput caughtUp = RunWithoutDisplay({"/bin/sh", "-c", catchUp});
    EXPECT_EQ(caughtUp.status, 0) << caughtUp.err;
    EXPECT_TRUE(fs::exists(record_.archivePath)) << "the missed start ran";
    ::unlink(record_.archivePath.c_str());
  }
}
