// The suite's programs started from the installation folder are closed by the
// uninstall: each takes SIGTERM as a request to end and ends normally. One that
// stays is named, and its files stay unless the user agrees.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "InstallOperations.h"
#include "Registry.h"
#include "ProductDetection.h"
#include "TemporaryHome.h"
#include "UninstallOperations.h"

namespace fs = std::filesystem;
using namespace install_names;

namespace {

// Whether the process runs `program` and has a handler for SIGTERM yet. Until
// its exec the forked child is a copy of this test, whose handlers say nothing.
bool CatchesTerm(pid_t pid, const std::string& program) {
  std::error_code error;
  if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) != fs::path(program)) return false;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

class QuietPage : public CRemovalReceiver {
 public:
  void Step(int, const std::string&) override {}
  void Detail(int, const std::string& text) override { details += text + "\n"; }
  void BeginProduct(const std::string&) override {}
  void EndProduct(const std::string&, int) override {}
  void Wait(std::chrono::milliseconds) override {}
  bool RemoveWhileRunning(const std::vector<std::string>& names) override {
    asked = names;
    return agree;
  }
  std::string details;
  std::vector<std::string> asked;
  bool agree = false;
};

// The suite installed from the payload the installer carries.
class InstalledSuite {
 public:
  InstalledSuite() : home_("close") {
    InstallChoices choices;
    choices.folder = (home_.path() / "suite/").string();
    choices.payloadPath = SETUP_PAYLOAD;
    CInstallOperations install(choices);
    installed_ = install.RunInstallation() == 0;
    failure_ = install.FailureReason();
    folder_ = choices.folder;
  }
  ~InstalledSuite() {
    for (const pid_t pid : started_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  bool installed() const { return installed_; }
  const std::string& failure() const { return failure_; }
  const std::string& folder() const { return folder_; }

  // Starts a program of the folder; with `ignoreTerm` it does not hear SIGTERM.
  pid_t Start(const std::string& program, bool ignoreTerm = false, std::vector<std::string> args = {}) {
    // The stand-in (a copy of sleep) is told how long to run.
    if (ignoreTerm) args = {"60"};
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (ignoreTerm) signal(SIGTERM, SIG_IGN);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    started_.push_back(pid);
    return pid;
  }

  // How `pid` ended, waiting for it: empty when it exited with status 0.
  static std::string HowItEnded(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "not a child";
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "exit " + std::to_string(WEXITSTATUS(status));
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "unknown";
  }

 private:
  TemporaryHome home_;
  std::string folder_, failure_;
  bool installed_ = false;
  std::vector<pid_t> started_;
};

TEST(UninstallCloseTest, TheSuitesRunningProgramsEndAndTheirFilesGo) {
  InstalledSuite suite;
  ASSERT_TRUE(suite.installed()) << suite.failure();
  std::vector<pid_t> pids;
  const std::vector<std::string> programs = {suite.folder() + kExplorer, suite.folder() + kWizard,
                                             suite.folder() + kSearchZips};
  for (const std::string& program : programs) pids.push_back(suite.Start(program));
  for (size_t p = 0; p < pids.size(); ++p) {
    for (int i = 0; i < 1200 && !CatchesTerm(pids[p], programs[p]); ++i) usleep(25000);
    ASSERT_TRUE(CatchesTerm(pids[p], programs[p])) << programs[p] << " did not start up";
  }

  CInstalledProducts products;
  ASSERT_EQ(products.DetectInstalledProducts(), 1);
  int warnings = 0;
  CRunningPrograms closer([&] { ++warnings; });
  QuietPage page;
  EXPECT_EQ(RemoveFoundProducts(page, products.records(), {}, closer), 0) << page.details;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(page.asked.empty()) << "nothing stayed running";
  for (size_t i = 0; i < pids.size(); ++i)
    EXPECT_EQ(InstalledSuite::HowItEnded(pids[i]), "") << programs[i] << " ended by closing, not killed";
  for (const char* name : {kExplorer, kWizard, kSearchZips}) EXPECT_FALSE(fs::exists(suite.folder() + name));
}

TEST(UninstallCloseTest, AProgramThatStaysIsNamedAndKeepsItsFilesUnlessTheUserAgrees) {
  InstalledSuite suite;
  ASSERT_TRUE(suite.installed()) << suite.failure();
  // A stand-in for a suite program that does not hear SIGTERM, started from the
  // installation folder (one of the suite's names: no other program is signalled).
  const std::string standIn = suite.folder() + "stand-in/BrontalInPlace";
  fs::create_directories(suite.folder() + "stand-in");
  fs::copy_file("/bin/sleep", standIn);
  const pid_t stays = suite.Start(standIn, true);
  for (int i = 0; i < 200 && CRunningPrograms::Find(suite.folder()).empty(); ++i) usleep(10000);

  CInstalledProducts products;
  ASSERT_EQ(products.DetectInstalledProducts(), 1);
  CRunningPrograms closer({}, std::chrono::milliseconds(1000));
  QuietPage page;
  EXPECT_EQ(RemoveFoundProducts(page, products.records(), {}, closer), 1);
  EXPECT_EQ(page.asked, std::vector<std::string>{"BrontalInPlace"});
  EXPECT_NE(page.details.find("BrontalInPlace is still running (process " + std::to_string(stays) + ")"),
            std::string::npos) << page.details;
  EXPECT_TRUE(fs::exists(suite.folder() + kExplorer)) << "nothing removed without the user's word";

  CInstalledProducts again;
  ASSERT_EQ(again.DetectInstalledProducts(), 1) << "still installed, to be removed later";
  page.agree = true;
  page.details.clear();
  // The stand-in's own file, which no installation put there, goes first: then
  // nothing stays, and the removal is complete although the program still runs.
  fs::remove_all(suite.folder() + "stand-in");
  EXPECT_EQ(RemoveFoundProducts(page, again.records(), {}, closer), 0) << page.details;
  EXPECT_NE(page.details.find("removed all the same"), std::string::npos) << page.details;
  EXPECT_FALSE(fs::exists(suite.folder() + kExplorer)) << page.details;
}

// Every value left in the user's hive below `path`, as "key\\value" lines.
void ValuesLeft(HKEY root, const std::string& path, std::vector<std::string>* left) {
  HKEY key = nullptr;
  if (RegOpenKey(root, path, &key) != ERROR_SUCCESS) return;
  std::string name;
  for (uint32_t i = 0; RegEnumValue(key, i, &name) == ERROR_SUCCESS; ++i) left->push_back(path + "\\" + name);
  std::vector<std::string> subKeys;
  for (uint32_t i = 0; RegEnumKey(key, i, &name) == ERROR_SUCCESS; ++i) subKeys.push_back(name);
  RegCloseKey(key);
  for (const std::string& sub : subKeys) ValuesLeft(root, path.empty() ? sub : path + "\\" + sub, left);
}

// Each program of the suite run once in a fresh home, closed as the uninstall
// closes it (saving what a normal close saves): "Also remove my settings" then
// leaves no value of any of them, and no hive file.
TEST(UninstallCloseTest, RemovingTheSettingsRemovesWhatEveryProgramWrote) {
  InstalledSuite suite;
  ASSERT_TRUE(suite.installed()) << suite.failure();
  const std::string file = fs::path(suite.folder()).parent_path().parent_path() / "notes.txt";
  std::ofstream(file) << "notes";
  const std::string menu = suite.folder() + kContextMenuLauncher;
  ASSERT_EQ(InstalledSuite::HowItEnded(suite.Start(menu, false, {"--register"})), "");
  const std::vector<std::pair<std::string, std::vector<std::string>>> programs = {
      {suite.folder() + kExplorer, {}},
      {suite.folder() + kWizard, {}},
      {suite.folder() + kSearchZips, {}},
      {suite.folder() + "BrontalInPlace", {file, "0"}}};
  std::vector<pid_t> pids;
  for (const auto& [program, args] : programs) pids.push_back(suite.Start(program, false, args));
  for (size_t p = 0; p < pids.size(); ++p) {
    for (int i = 0; i < 1200 && !CatchesTerm(pids[p], programs[p].first); ++i) usleep(25000);
    ASSERT_TRUE(CatchesTerm(pids[p], programs[p].first)) << programs[p].first << " did not start up";
  }
  sleep(1);  // their windows are up and their start-up writes done

  CInstalledProducts products;
  ASSERT_EQ(products.DetectInstalledProducts(), 1);
  CRunningPrograms closer([] {});
  QuietPage page;
  UninstallOptions options;
  options.removeSettings = true;
  EXPECT_EQ(RemoveFoundProducts(page, products.records(), options, closer), 0) << page.details;
  for (size_t i = 0; i < pids.size(); ++i)
    EXPECT_EQ(InstalledSuite::HowItEnded(pids[i]), "") << programs[i].first;
  std::vector<std::string> left;
  ValuesLeft(HKEY_CURRENT_USER, "", &left);
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  EXPECT_FALSE(fs::exists(registry::HiveFile(HKEY_CURRENT_USER)));
}

}  // namespace
