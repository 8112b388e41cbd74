// A suite program started from the install folder is closed by the uninstall:
// it takes SIGTERM as a close of its main window and ends normally.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "InstallOperations.h"
#include "PayloadMaker.h"
#include "ProductDetection.h"
#include "TemporaryHome.h"
#include "UninstallOperations.h"

extern char** environ;
namespace fs = std::filesystem;
using namespace install_names;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the process has a handler for SIGTERM yet.
bool CatchesTerm(pid_t pid) {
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
  std::string details;
};

TEST(UninstallCloseTest, ASearchProgramStartedFromTheInstallFolderIsClosed) {
  TemporaryHome home("close");
  const std::string stub = "#!/bin/sh\nexit 0\n";
  std::vector<PayloadEntrySpec> entries = {
      {.name = kSearchZips, .data = ReadText(SEARCHZIPS_PROGRAM), .unixMode = 0100755}};
  for (const char* name : {kExplorer, kContextMenuLauncher})
    entries.push_back({.name = name, .data = stub, .unixMode = 0100755});
  const PayloadLayout payload = PayloadMaker::Make(entries);
  const fs::path setup = home.path() / "BrontalInstaller";
  std::ofstream(setup, std::ios::binary)
      .write(reinterpret_cast<const char*>(payload.bytes.data()),
             static_cast<std::streamsize>(payload.bytes.size()));
  InstallChoices choices;
  choices.folder = (home.path() / "suite/").string();
  choices.payloadPath = setup.string();
  CInstallOperations install(choices);
  ASSERT_EQ(install.RunInstallation(), 0) << install.FailureReason();

  const std::string program = choices.folder + kSearchZips;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  for (int i = 0; i < 400 && !CatchesTerm(pid); ++i) usleep(25000);
  ASSERT_TRUE(CatchesTerm(pid)) << "the program did not start up";

  CInstalledProducts products;
  ASSERT_EQ(products.DetectInstalledProducts(), 1);
  int warnings = 0;
  CRunningPrograms closer([&] { ++warnings; });
  QuietPage page;
  EXPECT_EQ(RemoveFoundProducts(page, products.records(), {}, closer), 0) << page.details;
  EXPECT_EQ(warnings, 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal, not by closing its window";
  EXPECT_FALSE(fs::exists(program));
}

}  // namespace
