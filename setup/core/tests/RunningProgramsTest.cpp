// Closing the suite's processes: found by the folder they run from (also from a
// deleted file), asked once with SIGTERM, waited for a bounded time; nothing
// else is signalled, not even another program in that folder.
#include "RunningPrograms.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Starts `program` as `argv0 30` (a copy of sleep), with SIGTERM ignored when asked.
pid_t Start(const std::string& program, const std::string& argv0, bool ignoreTerm = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (ignoreTerm) signal(SIGTERM, SIG_IGN);
    execl(program.c_str(), argv0.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until it runs the program, not the copy of this test fork() made.
  for (int i = 0; i < 200; ++i) {
    char target[4096] = {};
    if (readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1) > 0 &&
        std::string(target) == program)
      break;
    usleep(5000);
  }
  return pid;
}

bool Running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

TEST(RunningProgramsTest, ClosesOnlyTheFoldersProcessesAndReportsThoseThatStay) {
  const fs::path folder = fs::temp_directory_path() / ("running-" + std::to_string(getpid()));
  fs::create_directories(folder / "sub");
  const std::string sleepProgram = "/bin/sleep";
  ASSERT_TRUE(fs::exists(sleepProgram));
  const std::string suite = (folder / "BrontalSearchZips").string();
  const std::string removed = (folder / "BrontalExplorerWizard").string();
  const std::string stubborn = (folder / "sub" / "BrontalInPlace").string();
  // The user's own program in the folder is none of the suite's.
  const std::string usersOwn = (folder / "my-editor").string();
  for (const std::string& copy : {suite, removed, stubborn, usersOwn}) fs::copy_file(sleepProgram, copy);

  const pid_t closes = Start(suite, "BrontalSearchZips");
  // Its file was deleted while it ran: the kernel names it "... (deleted)".
  const pid_t closesDeleted = Start(removed, "BrontalExplorerWizard");
  fs::remove(removed);
  const pid_t ignores = Start(stubborn, "BrontalInPlace", true);
  const pid_t users = Start(usersOwn, "my-editor");
  // Another program whose name carries the suite's caption text.
  const pid_t stranger = Start(sleepProgram, "Brontal Explorer v2.5 - stranger");

  int warnings = 0;
  CRunningPrograms closer([&] { ++warnings; }, std::chrono::milliseconds(1500));
  // The folder as the user typed it: relative parts and a missing separator.
  const std::string typed = (folder / "sub" / "..").string();
  EXPECT_EQ(CRunningPrograms::Find(typed).size(), 3u);

  const auto started = std::chrono::steady_clock::now();
  const auto left = closer.CloseRunningWindows(typed);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(warnings, 1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].pid, ignores);
  EXPECT_EQ(left[0].Name(), "BrontalInPlace");
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  EXPECT_LT(waited, std::chrono::milliseconds(3500));
  for (const pid_t pid : {closes, closesDeleted}) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  }
  EXPECT_TRUE(Running(stranger));
  EXPECT_TRUE(Running(users));
  EXPECT_TRUE(Running(ignores));

  // The warning comes once per run.
  closer.CloseRunningWindows(folder.string());
  EXPECT_EQ(warnings, 1);

  for (const pid_t pid : {ignores, stranger, users}) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  fs::remove_all(folder);
}

}  // namespace
