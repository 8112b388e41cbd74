// Registering and removing jobs against fake `systemctl` and `crontab` tools
// first on PATH, which record their arguments and standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "CrontabLines.h"
#include "SystemdUnits.h"
#include "TaskScheduler.h"
#include "WholeFile.h"

using namespace scheduler;
namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder of fake tools and settings. The environment variables it
// changes are saved first and restored in TearDown.
class SchedulerToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "brontal-tools-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/config");
    for (const char* name : {"PATH", "XDG_CONFIG_HOME", "FAKE_LOG", "FAKE_CRONTAB",
                             "FAKE_SYSTEMD_UP", "FAKE_ENABLE_EXIT", "FAKE_CRONTAB_EXIT"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // PATH holds only the fake folder, so a tool counts as installed only when the test has
    // written it there.
    setenv("PATH", (root_ + "/bin").c_str(), 1);  // nothing else: no real systemctl
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("FAKE_LOG", (root_ + "/calls.txt").c_str(), 1);
    setenv("FAKE_CRONTAB", (root_ + "/crontab.txt").c_str(), 1);
    // "0" means the fake manager answers show-environment.
    setenv("FAKE_SYSTEMD_UP", "0", 1);
    setenv("FAKE_ENABLE_EXIT", "0", 1);
    setenv("FAKE_CRONTAB_EXIT", "0", 1);
    params_.start = {{2025, 12, 31}, 14, 5};
    params_.frequency = kDaily;
    params_.arguments = {"/usr/bin/wizard", "/scheduled", "/home/u/a b.task_info.txt"};
    params_.comment = "nightly";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    fs::remove_all(root_);
  }

  void Tool(const std::string& name, const std::string& body) {
    const std::string path = root_ + "/bin/" + name;
    // The shebang makes the written body run as a shell script.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0700);
  }
  void FakeSystemctl() {
    Tool("systemctl",
         "echo \"systemctl $*\" >> \"$FAKE_LOG\"\n"
         "case \"$2\" in\n"
         "  show-environment) [ \"$FAKE_SYSTEMD_UP\" = 0 ] && exit 0; echo 'Failed to connect to bus' >&2; exit 1;;\n"
         "  enable) [ \"$FAKE_ENABLE_EXIT\" = 0 ] && exit 0; echo 'Failed to enable unit: boom' >&2; exit \"$FAKE_ENABLE_EXIT\";;\n"
         "esac\n");
  }
  void FakeCrontab() {
    Tool("crontab",
         "echo \"crontab $*\" >> \"$FAKE_LOG\"\n"
         "if [ \"$1\" = -l ]; then\n"
         "  [ -f \"$FAKE_CRONTAB\" ] || { echo \"no crontab for $USER\" >&2; exit 1; }\n"
         "  exec /bin/cat \"$FAKE_CRONTAB\"\n"
         "fi\n"
         "[ \"$FAKE_CRONTAB_EXIT\" = 0 ] || exit \"$FAKE_CRONTAB_EXIT\"\n"
         "/bin/cat > \"$FAKE_CRONTAB\"\n");
  }
  std::string Calls() {
    // Reads the call log and deletes it, so each check sees only the calls made since the last
    // one.
    const std::string calls = WholeFile(root_ + "/calls.txt");
    ::unlink((root_ + "/calls.txt").c_str());
    return calls;
  }
  std::string Unit(const std::string& name, const char* kind) {
    return root_ + "/config/systemd/user/" + UnitBaseName(name) + kind;
  }

  std::string root_;
  ScheduledTaskParams params_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(SchedulerToolsTest, SystemdCreateExistsReplaceAndDelete) {
  FakeSystemctl();
  ASSERT_EQ(DetectBackEnd(), SchedulerBackEnd::kSystemd);
  // Clears the probe that DetectBackEnd just logged.
  Calls();
  const std::string name = "Nightly it's";
  const std::string timer = UnitBaseName(name) + ".timer";
  ASSERT_TRUE(CreateScheduledTask(params_, name, true).ok());
  // The first call is the probe from the DetectBackEnd that CreateScheduledTask runs.
  EXPECT_EQ(Calls(), "systemctl --user show-environment\n"
                     "systemctl --user daemon-reload\n"
                     "systemctl --user enable --now " + timer + "\n");
  EXPECT_EQ(WholeFile(Unit(name, ".service")), ServiceUnitText(params_));
  EXPECT_EQ(WholeFile(Unit(name, ".timer")), TimerUnitText(params_));

  EXPECT_EQ(CreateScheduledTask(params_, name, true).outcome, ScheduleOutcome::kExists);
  // kExists returns after the probe, with no reload and no enable.
  EXPECT_EQ(Calls(), "systemctl --user show-environment\n");

  params_.frequency = kWeekly;
  ASSERT_TRUE(CreateScheduledTask(params_, name, false).ok());
  // Replacing disables the old timer before the files are rewritten.
  EXPECT_EQ(Calls(), "systemctl --user show-environment\n"
                     "systemctl --user disable --now " + timer + "\n"
                     "systemctl --user daemon-reload\n"
                     "systemctl --user enable --now " + timer + "\n");
  EXPECT_EQ(WholeFile(Unit(name, ".timer")), TimerUnitText(params_));

  ASSERT_TRUE(DeleteScheduledTask(name).ok());
  EXPECT_FALSE(fs::exists(Unit(name, ".service")));
  EXPECT_FALSE(fs::exists(Unit(name, ".timer")));
  // These are the calls from Remove.
  EXPECT_EQ(Calls(), "systemctl --user show-environment\n"
                     "systemctl --user disable --now " + timer + "\n"
                     "systemctl --user daemon-reload\n");
  // A second delete finds no unit files and fails.
  EXPECT_FALSE(DeleteScheduledTask(name).ok());
}

TEST_F(SchedulerToolsTest, SystemdFailureLeavesNothingAndSaysWhy) {
  FakeSystemctl();
  // Only enable fails, after both files were written and the manager reloaded.
  setenv("FAKE_ENABLE_EXIT", "1", 1);
  const ScheduleResult result = CreateScheduledTask(params_, "Nightly", false);
  EXPECT_EQ(result.outcome, ScheduleOutcome::kFailed);
  EXPECT_NE(result.why.find("Failed to enable unit: boom"), std::string::npos) << result.why;
  EXPECT_FALSE(fs::exists(Unit("Nightly", ".service")));
  EXPECT_FALSE(fs::exists(Unit("Nightly", ".timer")));
  // Refused before any tool runs.
  Calls();
  EXPECT_EQ(CreateScheduledTask(params_, "a/b", false).outcome, ScheduleOutcome::kFailed);
  params_.start.date.day = 32;
  EXPECT_EQ(CreateScheduledTask(params_, "ok", false).outcome, ScheduleOutcome::kFailed);
  // Name and date are checked before DetectBackEnd, so not even the probe runs.
  EXPECT_EQ(Calls(), "");
}

TEST_F(SchedulerToolsTest, CrontabTwoRegistrationsWithReplaceLeaveOneTaggedLine) {
  FakeCrontab();  // and no systemctl at all
  ASSERT_EQ(DetectBackEnd(), SchedulerBackEnd::kCrontab);
  // The tab and "%" on the foreign line must survive both rewrites.
  const std::string foreign = "# mine\nMAILTO=me\n\n30 2 * * 1 /usr/bin/backup --all\t# 100%\n";
  std::ofstream(root_ + "/crontab.txt", std::ios::binary) << foreign;
  ASSERT_TRUE(CreateScheduledTask(params_, "Nightly", false).ok());
  params_.start.hour = 3;
  ASSERT_TRUE(CreateScheduledTask(params_, "Nightly", false).ok());
  std::string line;
  ASSERT_TRUE(CrontabLine(params_, "Nightly", &line));
  // The second registration replaced the first, so only one tagged line is left.
  EXPECT_EQ(WholeFile(root_ + "/crontab.txt"), foreign + line + "\n");
  EXPECT_EQ(CreateScheduledTask(params_, "Nightly", true).outcome, ScheduleOutcome::kExists);

  ASSERT_TRUE(DeleteScheduledTask("Nightly").ok());
  EXPECT_EQ(WholeFile(root_ + "/crontab.txt"), foreign);
}

TEST_F(SchedulerToolsTest, CrontabFirstTaskFailuresAndNoSchedulerAtAll) {
  FakeCrontab();
  // The fake crontab has no file yet, so "-l" reports "no crontab for", which is read as an empty
  // crontab.
  ASSERT_TRUE(CreateScheduledTask(params_, "First", true).ok());  // "no crontab for" is empty
  std::string line;
  ASSERT_TRUE(CrontabLine(params_, "First", &line));
  EXPECT_EQ(WholeFile(root_ + "/crontab.txt"), line + "\n");

  setenv("FAKE_CRONTAB_EXIT", "1", 1);
  const ScheduleResult refused = CreateScheduledTask(params_, "Second", true);
  EXPECT_EQ(refused.outcome, ScheduleOutcome::kFailed);
  // The failing write is reported under "crontab -", and the crontab file is unchanged.
  EXPECT_NE(refused.why.find("crontab -"), std::string::npos) << refused.why;
  EXPECT_EQ(WholeFile(root_ + "/crontab.txt"), line + "\n");

  fs::remove(root_ + "/bin/crontab");
  // With the fake crontab gone and no systemctl ever written, neither back end is found.
  EXPECT_EQ(DetectBackEnd(), SchedulerBackEnd::kNone);
  EXPECT_EQ(CreateScheduledTask(params_, "Third", false).outcome, ScheduleOutcome::kFailed);
}
