// What a job becomes in each back end, without running one: calendar rules,
// unit texts, unit names, crontab lines and the run's own date guard. Where
// systemd's tools are installed they judge the texts too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CronCommand.h"
#include "CrontabLines.h"
#include "ProgramLauncher.h"
#include "SystemdUnits.h"
#include "TaskCalendar.h"
#include "TaskScheduler.h"

using namespace scheduler;
namespace fs = std::filesystem;

namespace {

// The time limit for each systemd tool these tests run.
constexpr auto kWait = std::chrono::seconds(20);

// The checks that use systemd's own tools run only where those tools are on PATH.
bool Installed(const char* tool) { return !shell::FindProgramInPath(tool).empty(); }

ScheduledTaskParams Params(int frequency, TaskStart start, TaskDate end = {}) {
  ScheduledTaskParams params;
  params.frequency = frequency;
  params.start = start;
  params.end = end;
  // The program path holds a space, so every rule and text is checked with a path that needs
  // quoting.
  params.arguments = {"/usr/bin/brontal wizard", "/scheduled", "/home/u/.config/x.task_info.txt"};
  return params;
}

std::string TempFolder() {
  std::string pattern = ::testing::TempDir() + "brontal-sched-XXXXXX";
  // mkdtemp fills in the X's in place; if it fails, the test is marked failed and the pattern
  // string is returned unchanged.
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

}  // namespace

TEST(TaskCalendarTest, FrequencyStartAndEndGiveTheCalendarTheCronFieldsAndTheRecords) {
  const TaskStart wednesday31{{2025, 12, 31}, 14, 5};
  const TaskStart tuesday{{2026, 2, 3}, 9, 0};
  const TaskDate end{2026, 6, 30};
  struct Case {
    int frequency;
    TaskStart start;
    TaskDate end;
    const char* onCalendar;
    const char* cron;
    const char* startRecord;
    const char* endRecord;
  } cases[] = {
      {kOnce, wednesday31, {}, "2025-12-31 14:05:00", "5 14 31 12 *", "2025-12-31 14:05", "2026-12-30"},
      {kOnce, wednesday31, end, "2025-12-31 14:05:00", "5 14 31 12 *", "2025-12-31 14:05", "2026-06-30"},
      {kOnce, {{2025, 1, 1}, 0, 0}, {}, "2025-01-01 00:00:00", "0 0 1 1 *", "2025-01-01 00:00", "2025-12-31"},
      {kOnce, {{2024, 2, 29}, 8, 0}, {}, "2024-02-29 08:00:00", "0 8 29 2 *", "2024-02-29 08:00", "2025-02-27"},
      {kDaily, wednesday31, {}, "*-*-* 14:05:00", "5 14 * * *", "2025-12-31 14:05", ""},
      {kDaily, wednesday31, end, "*-*-* 14:05:00", "5 14 * * *", "2025-12-31 14:05", "2026-06-30"},
      {kWeekly, wednesday31, {}, "Wed *-*-* 14:05:00", "5 14 * * 3", "2025-12-31 14:05", ""},
      {kWeekly, tuesday, end, "Tue *-*-* 09:00:00", "0 9 * * 2", "2026-02-03 09:00", "2026-06-30"},
      {kMonthly, wednesday31, {}, "*-*-31 14:05:00", "5 14 31 * *", "2025-12-31 14:05", ""},
      {kMonthly, wednesday31, end, "*-*-31 14:05:00", "5 14 31 * *", "2025-12-31 14:05", "2026-06-30"},
  };
  for (const Case& c : cases) {
    const ScheduledTaskParams params = Params(c.frequency, c.start, c.end);
    SCOPED_TRACE(c.onCalendar);
    EXPECT_EQ(OnCalendarText(params), c.onCalendar);
    EXPECT_EQ(CronFields(params), c.cron);
    EXPECT_EQ(TaskStartRecord(params), c.startRecord);
    EXPECT_EQ(TaskEndRecord(params), c.endRecord);
    if (Installed("systemd-analyze")) {
      const shell::HelperOutput out =
          shell::RunHelperWithPipes("systemd-analyze", {"calendar", c.onCalendar}, {}, kWait);
      EXPECT_EQ(out.status, 0) << out.err;
      EXPECT_NE(out.out.find(std::string("Normalized form: ") + c.onCalendar), std::string::npos)
          << out.out;
    }
  }
}

TEST(TaskCalendarTest, TheRunKeepsInsideItsStartAndEnd) {
  // The time is built by field with no mktime; only the date and clock fields are set.
  auto at = [](int year, int month, int day, int hour, int minute) {
    std::tm now{};
    now.tm_year = year - 1900, now.tm_mon = month - 1, now.tm_mday = day;
    now.tm_hour = hour, now.tm_min = minute;
    return now;
  };
  const ScheduledTaskParams daily = Params(kDaily, {{2025, 12, 31}, 14, 5}, {2026, 6, 30});
  const ScheduledTaskParams once = Params(kOnce, {{2025, 12, 31}, 14, 5});
  // The "once" cases below reuse the daily start record, since both start at the same minute, and
  // pair it with the once end record.
  const std::string start = TaskStartRecord(daily), end = TaskEndRecord(daily);
  const std::string onceEnd = TaskEndRecord(once);
  struct Case {
    const char* name;
    std::string start, end;
    std::tm now;
    bool due;
  } cases[] = {
      {"a minute early", start, end, at(2025, 12, 31, 14, 4), false},
      {"the start minute", start, end, at(2025, 12, 31, 14, 5), true},
      {"a day before, later hour", start, end, at(2025, 12, 30, 23, 0), false},
      {"the last day", start, end, at(2026, 6, 30, 23, 59), true},
      {"the day after the end", start, end, at(2026, 7, 1, 0, 0), false},
      {"no end", start, "", at(2031, 1, 1, 0, 0), true},
      {"no records", "", "", at(1999, 1, 1, 0, 0), true},
      {"once, on its day", start, onceEnd, at(2025, 12, 31, 14, 5), true},
      {"once, missed and caught up the next day", start, onceEnd, at(2026, 1, 1, 9, 0), true},
      {"once, a year later on that day", start, onceEnd, at(2026, 12, 31, 14, 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTaskRunDue(c.start, c.end, c.now), c.due) << c.name;

  TaskStart parsed;
  TaskDate day;
  EXPECT_TRUE(ParseTaskStartRecord("2024-02-29 23:59", &parsed));
  // 2025 is not a leap year, 24 is not an hour, and a record without a time, with trailing text,
  // or empty is refused.
  for (const char* bad : {"2025-02-29 10:00", "2025-12-31 24:00", "2025-12-31", "2025-12-31 14:05x", ""})
    EXPECT_FALSE(ParseTaskStartRecord(bad, &parsed)) << bad;
  EXPECT_FALSE(ParseTaskEndRecord("2025-13-01", &day));
  // 0 is Sunday: 2025-12-31 is a Wednesday (3) and 2000-01-01 a Saturday (6).
  EXPECT_EQ(DayOfWeek({2025, 12, 31}), 3);
  EXPECT_EQ(DayOfWeek({2000, 1, 1}), 6);
}

TEST(SystemdUnitsTest, UnitTextsAsWrittenAndAsSystemdJudgesThem) {
  ScheduledTaskParams params = Params(kWeekly, {{2025, 12, 31}, 14, 5});
  // The comment holds a "%", a "$", a line break and a trailing backslash. In the Description the
  // line break becomes a space, the "%" is doubled, the "$" stays and the backslash goes.
  params.comment = "Zip 100% of $HOME\nnightly\\";
  params.arguments = {"/opt/my tools/wizard", "/scheduled", "/home/u/it's \"50%\" $off\\.task_info.txt"};
  // In ExecStart each argument is double-quoted. Quotes and backslashes inside are
  // backslash-escaped, "%" is doubled and "$" becomes "$$".
  EXPECT_EQ(ServiceUnitText(params),
            "[Unit]\n"
            "Description=Zip 100%% of $HOME nightly\n"
            "ConditionACPower=true\n"
            "\n[Service]\nType=oneshot\n"
            "ExecStart=\"/opt/my tools/wizard\" \"/scheduled\" "
            "\"/home/u/it's \\\"50%%\\\" $$off\\\\.task_info.txt\"\n");
  EXPECT_EQ(TimerUnitText(params),
            "[Unit]\nDescription=Zip 100%% of $HOME nightly\n"
            "\n[Timer]\nOnCalendar=Wed *-*-* 14:05:00\nPersistent=true\n"
            "\n[Install]\nWantedBy=timers.target\n");
  // A tab and the lone byte 0xff come out as \x codes, the lone ";" as \; outside quotes, and "é"
  // is kept as it is.
  EXPECT_EQ(ExecStartText({"/bin/x", "a\tb", "\xff", ";", "é"}),
            "\"/bin/x\" \"a\\x09b\" \"\\xff\" \\; \"é\"");

  // Everything above has already been checked when the rest is skipped.
  if (!Installed("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
  // verify wants the program to exist.
  const std::string root = TempFolder();
  const std::string program = root + "/my tools/wizard";
  fs::create_directories(root + "/my tools");
  std::ofstream(program) << "#!/bin/sh\n";
  ::chmod(program.c_str(), 0700);
  // XDG_CONFIG_HOME and XDG_RUNTIME_DIR point at the temporary folder, so "verify --user" reads
  // the units written there and never the real user's.
  fs::create_directories(root + "/config/systemd/user");
  fs::create_directory(root + "/runtime");
  ::chmod((root + "/runtime").c_str(), 0700);
  params.arguments[0] = program;
  for (int frequency : {kOnce, kDaily, kWeekly, kMonthly}) {
    params.frequency = frequency;
    // The task name holds a quote, a space and a "%", so the file names on the verify command line
    // are escaped ones.
    const std::string base = root + "/config/systemd/user/" + UnitBaseName("it's 50%");
    std::ofstream(base + ".service") << ServiceUnitText(params);
    std::ofstream(base + ".timer") << TimerUnitText(params);
    const shell::HelperOutput out = shell::RunHelperWithPipes(
        "env",
        {"XDG_CONFIG_HOME=" + root + "/config", "XDG_RUNTIME_DIR=" + root + "/runtime",
         "systemd-analyze", "--user", "verify", base + ".service", base + ".timer"},
        {}, kWait);
    EXPECT_EQ(out.status, 0) << frequency << ": " << out.err;
    EXPECT_EQ(out.err, "") << frequency;  // a bad OnCalendar is only a warning
  }
  fs::remove_all(root);
}

TEST(SystemdUnitsTest, HostileNamesEscapeAsSystemdEscapeDoesOrAreRefused) {
  // Each of these names passes TaskNameProblem, and SystemdEscape must give exactly what
  // systemd-escape prints for it, checked against the tool where it is installed.
  const std::string accepted[] = {"Nightly backup", "it's", "say \"hi\"", "100%", "$HOME",
                                  "back\\slash", "naïve ✓", ".hidden", "a-b_c:d.e", "..x"};
  // Bytes outside the kept set become \xNN. A leading "." is escaped but a later one is not, "-"
  // is always escaped, and ":" and "_" stay.
  const std::string expected[] = {"Nightly\\x20backup", "it\\x27s", "say\\x20\\x22hi\\x22",
                                  "100\\x25", "\\x24HOME", "back\\x5cslash",
                                  "na\\xc3\\xafve\\x20\\xe2\\x9c\\x93", "\\x2ehidden",
                                  "a\\x2db_c:d.e", "\\x2e.x"};
  for (size_t i = 0; i < std::size(accepted); ++i) {
    EXPECT_EQ(TaskNameProblem(accepted[i]), "") << accepted[i];
    EXPECT_EQ(SystemdEscape(accepted[i]), expected[i]) << accepted[i];
    if (Installed("systemd-escape")) {
      const shell::HelperOutput out =
          shell::RunHelperWithPipes("systemd-escape", {"--", accepted[i]}, {}, kWait);
      EXPECT_EQ(out.out, expected[i] + "\n") << accepted[i];
    }
  }
  const std::string refused[] = {"", ".", "..", "a/b", "two\nlines", "tab\there", "bell\x07",
                                 std::string(300, 'x'), std::string(80, '%')};
  for (const std::string& name : refused) EXPECT_NE(TaskNameProblem(name), "") << name;
  // The longest accepted name still makes a unit name within 255 bytes.
  const std::string longest(255 - std::string("brontal-task-.service").size(), 'n');
  EXPECT_EQ(TaskNameProblem(longest), "");
  EXPECT_NE(TaskNameProblem(longest + "n"), "");
}

TEST(CrontabLinesTest, TheCommandReachesTheProgramAsItsArgumentVector) {
  const std::string root = TempFolder();
  const std::string stub = root + "/print args";
  // The stub prints each argument it receives in brackets, so an empty argument shows up as "[]"
  // and spaces at the ends stay visible.
  std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";
  ::chmod(stub.c_str(), 0700);
  const std::vector<std::string> hostile = {
      "", " lead and trail ", "it's", "say \"hi\"", "50%", "%%", "\\%", "a\\", "$HOME", "`id`",
      "$(id)", "*", "a;b|c&d>e", "naïve ✓", "#not a comment", "~"};
  ScheduledTaskParams params = Params(kDaily, {{2025, 12, 31}, 14, 5});
  params.arguments = {stub};
  params.arguments.insert(params.arguments.end(), hostile.begin(), hostile.end());
  std::string line;
  ASSERT_TRUE(CrontabLine(params, "it's 100%", &line));
  ASSERT_EQ(line.rfind("5 14 * * * ", 0), 0u) << line;
  // The tag ends in the escaped task name.
  EXPECT_TRUE(line.ends_with(" # brontal-task:it\\x27s\\x20100\\x25")) << line;
  // Everything after the five time fields is the command. It goes through AsCronHandsItOn and is
  // then run by /bin/sh; every hostile argument must reach the stub byte for byte.
  const std::string command = AsCronHandsItOn(line.substr(std::string("5 14 * * * ").size()));
  const shell::HelperOutput out = shell::RunHelperWithPipes("/bin/sh", {"-c", command}, {}, kWait);
  ASSERT_EQ(out.status, 0) << out.err;
  std::string expected;
  for (const std::string& argument : hostile) expected += "[" + argument + "]\n";
  EXPECT_EQ(out.out, expected);

  // An argument with a line break cannot be held on one crontab line and is refused.
  params.arguments.push_back("two\nlines");
  EXPECT_FALSE(CrontabLine(params, "x", &line));
  fs::remove_all(root);
}

TEST(CrontabLinesTest, OnlyTheTasksOwnLineChanges) {
  // The foreign text has a CRLF line, a blank line, an odd spacing and a tag for
  // "Nightly-not-ours". Only a tag with exactly "Nightly" is treated as the task's.
  const std::string foreign =
      "# m h dom mon dow command\n"
      "MAILTO=\"\"\r\n"
      "\n"
      "0 3 * * * /usr/bin/backup # brontal-task:Nightly-not-ours\n"
      "  */5 * * * *   echo 'x %' \n";
  const std::string ours = "5 14 * * * '/w' # brontal-task:Nightly";
  const std::string added = EditTaskLine(foreign, "Nightly", ours);
  // A new line is appended at the end, and everything before it stays byte for byte.
  EXPECT_EQ(added, foreign + ours + "\n");
  EXPECT_TRUE(HasTaskLine(added, "Nightly"));
  EXPECT_FALSE(HasTaskLine(foreign, "Nightly"));
  const std::string replaced = EditTaskLine(added, "Nightly", "1 2 * * * '/w' # brontal-task:Nightly");
  EXPECT_EQ(replaced, foreign + "1 2 * * * '/w' # brontal-task:Nightly\n");
  // Removing the line gives back the foreign text exactly.
  EXPECT_EQ(EditTaskLine(replaced, "Nightly", ""), foreign);
  // A text without its last newline gets one; nothing else changes.
  EXPECT_EQ(EditTaskLine("0 1 * * * true", "x", ""), "0 1 * * * true\n");
}

// The start a catch-up run compares the last run with: the latest one due at
// or before now, by each frequency's rule, never before the first start.
TEST(TaskCalendarTest, LastDueTimeIsTheLatestStartByTheRule) {
  auto at = [](int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // tm_isdst -1 lets mktime decide daylight saving from the local zone.
    t.tm_isdst = -1;
    return mktime(&t);
  };
  const TaskStart start{{2026, 3, 31}, 2, 30};  // a Tuesday, on a month's 31st
  const std::time_t now = at(2026, 6, 10, 1, 0);  // a Wednesday, before 02:30
  struct Case {
    int frequency;
    std::time_t expected;
  } cases[] = {
      {kDaily, at(2026, 6, 9, 2, 30)},     // yesterday: today's is still to come
      {kWeekly, at(2026, 6, 9, 2, 30)},    // the last Tuesday
      {kMonthly, at(2026, 5, 31, 2, 30)},  // April and June have no 31st
      {kOnce, at(2026, 3, 31, 2, 30)},
  };
  for (const Case& c : cases) EXPECT_EQ(LastDueTime(start, c.frequency, now), c.expected) << c.frequency;
  // A minute before the first start nothing is due yet, so -1.
  EXPECT_EQ(LastDueTime(start, kDaily, at(2026, 3, 31, 2, 29)), -1) << "nothing due before the first start";
  // The first start itself counts as due.
  EXPECT_EQ(LastDueTime(start, kDaily, at(2026, 3, 31, 2, 30)), at(2026, 3, 31, 2, 30));
  for (const int frequency : {kOnce, kDaily, kWeekly, kMonthly})
    EXPECT_EQ(FrequencyOfWord(FrequencyWord(frequency)), frequency);
  // An unknown word gives 0.
  EXPECT_EQ(FrequencyOfWord("hourly"), 0);
}
