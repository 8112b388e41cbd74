// The task log page: its name, its markup, and when nothing is written or opened.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "FirstFileMatching.h"
#include "TemporaryFolders.h"
#include "TaskLog.h"
#include "WholeFile.h"
#include "WizardStrings.h"
#include "TestPaths.h"

namespace {

// Builds the path of a golden page under the source tree named by BRONTAL_SOURCE_ROOT; the name is
// appended as given.
std::string LogPageFixture(const char* name) {
  return std::string(BRONTAL_SOURCE_ROOT) + "/wizard/core/tests/fixtures/" + name;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  // Searching again from the end of the inserted text means a replacement that itself contains the
  // searched text is not replaced a second time.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// Monday, 5 May 2025, 14:03:07 in the test's time zone.
std::time_t MondayFifthOfMay() {
  std::tm tm{};
  // tm_year counts years from 1900 and tm_mon months from zero; tm_isdst of -1 lets mktime work
  // out daylight saving for the local zone, so the hour stays as written.
  tm.tm_year = 125;
  tm.tm_mon = 4;
  tm.tm_mday = 5;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class TaskLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The C locale fixes the day and month names in the page name to the English ones that the
    // expected paths spell out.
    std::setlocale(LC_ALL, "C");
    RegisterProgramStringTable(&kWizardStringTable);
    folder_ = folder_tree::CreateTempFolder(temps_);
  }

  ReportTaskInfo Info(int allow, const std::string& name) {
    ReportTaskInfo info;
    info.accountUserName = "ada";
    // Angle brackets in the task name put markup characters into the page, so the golden fixtures
    // also check how they are written out.
    info.taskName = "Nightly <docs>";
    info.logAllowed = allow;
    info.logFileName = name;
    return info;
  }

  CTempFileList temps_;
  std::string folder_;
};

}  // namespace

TEST_F(TaskLogTest, PageNameCarriesTheTimeOfTheRun) {
  // An absolute log path keeps its own folder and the third argument goes unused; the stem gains
  // the run time in brackets, with dashes between the time's fields, and ".html" follows the old
  // extension.
  EXPECT_EQ(TaskLogPagePath("/data/Logs/MorvikInfo.log", MondayFifthOfMay(), "/elsewhere"),
            "/data/Logs/MorvikInfo [Monday, May, 05 at 14-03-07].log.html");
  // A bare file name is placed in the folder given as the third argument.
  EXPECT_EQ(TaskLogPagePath("MorvikInfo.log", MondayFifthOfMay(), "/home/ada/docs"),
            "/home/ada/docs/MorvikInfo [Monday, May, 05 at 14-03-07].log.html");
}

TEST_F(TaskLogTest, GoldenPages) {
  const struct {
    const char* fixture;
    bool withEvents;
    int result;
  } pages[] = {{"task_log_no_events.html", false, 0}, {"task_log_events.html", true, 48}};
  for (const auto& page : pages) {
    CReportLog log;
    const ReportTaskInfo info = Info(1, folder_ + "MorvikInfo.log");
    log.SetTaskInfo(&info);
    if (page.withEvents) {
      log.AddEvent("Starting Morvik 'Nightly <docs>'", nullptr);
      log.AddTimedEvent("File Processed", "a<b>&\"c\"");
    }
    std::vector<std::string> opened;
    TaskLogOptions options;
    options.now = MondayFifthOfMay();
    // The opener only records paths, so no page is really shown; the check below expects exactly
    // one path, the one written.
    options.opener = [&](const std::string& path) {
      opened.push_back(path);
      return true;
    };
    std::string written;
    ASSERT_EQ(WriteTaskLog(log, page.result, options, &written), 1);
    EXPECT_EQ(written, folder_ + "MorvikInfo [Monday, May, 05 at 14-03-07].log.html");
    EXPECT_EQ(opened, std::vector<std::string>{written});
    std::string html = WholeFile(written);
    // Event 1 is the timed one, stamped with the real clock, so its time is swapped for the
    // placeholder the fixture holds before comparing.
    if (page.withEvents) ReplaceAll(&html, log.events()[1].timeOfDay, "HH:MM:SS");
    const std::string golden = WholeFile(LogPageFixture(page.fixture));
    ASSERT_FALSE(golden.empty()) << "missing fixture " << page.fixture;
    EXPECT_EQ(html, golden) << page.fixture;
  }
}

TEST_F(TaskLogTest, NothingWrittenOrOpenedWithoutLoggingOrName) {
  for (const auto& [allow, name, expected] :
       {std::tuple{0, std::string("MorvikInfo.log"), 0}, std::tuple{1, std::string(), 1}}) {
    CReportLog log;
    // An empty name stays empty rather than becoming the bare folder path.
    const ReportTaskInfo info = Info(allow, name.empty() ? name : folder_ + name);
    log.SetTaskInfo(&info);
    int opened = 0;
    TaskLogOptions options;
    options.opener = [&](const std::string&) { return ++opened > 0; };
    // Logging off returns 0 and logging on without a name returns 1; in neither case is the opener
    // called.
    EXPECT_EQ(WriteTaskLog(log, 0, options), expected);
    EXPECT_EQ(opened, 0);
  }
  // Neither case left any file in the folder.
  EXPECT_TRUE(FirstFileMatching("*", folder_).empty());
}

TEST_F(TaskLogTest, OnlyThePageThisRunWroteIsOpened) {
  // Something of the page's name is there already and cannot be written over.
  CReportLog log;
  const ReportTaskInfo info = Info(1, folder_ + "MorvikInfo.log");
  log.SetTaskInfo(&info);
  TaskLogOptions options;
  options.now = MondayFifthOfMay();
  // The log path is absolute, so the empty folder argument is not used.
  const std::string page = TaskLogPagePath(info.logFileName, options.now, {});
  // A folder at the page's own path keeps the page from being written, yet the call still returns
  // 1 with no written path and opens nothing.
  ASSERT_TRUE(folder_tree::CreateFolderTree(page));
  int opened = 0;
  options.opener = [&](const std::string&) { return ++opened > 0; };
  std::string written;
  EXPECT_EQ(WriteTaskLog(log, 0, options, &written), 1);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(opened, 0);
}
