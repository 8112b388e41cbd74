// Closing the suite's processes: found by the program they run, asked once with
// SIGTERM, waited for a bounded time; nothing else is signalled.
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

TEST(RunningProgramsTest, ClosesOnlyTheSuitesProcessesAndReportsThoseThatStay) {
  const fs::path folder = fs::temp_directory_path() / ("running-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string sleepProgram = "/bin/sleep";
  ASSERT_TRUE(fs::exists(sleepProgram));
  const std::string suite = (folder / "BrontalSearchZips").string();
  const std::string stubborn = (folder / "BrontalExplorer").string();
  fs::copy_file(sleepProgram, suite);
  fs::copy_file(sleepProgram, stubborn);

  const pid_t closes = Start(suite, "BrontalSearchZips");
  const pid_t ignores = Start(stubborn, "BrontalExplorer", true);
  // Another program whose name carries the suite's caption text.
  const pid_t stranger = Start(sleepProgram, "Brontal Explorer v2.5 - stranger");

  int warnings = 0;
  CRunningPrograms closer([&] { ++warnings; });
  const auto found = CRunningPrograms::Find({suite, stubborn});
  EXPECT_EQ(found.size(), 2u);

  const auto started = std::chrono::steady_clock::now();
  const auto left = closer.CloseRunningWindows({suite, stubborn});
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(warnings, 1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].pid, ignores);
  EXPECT_EQ(left[0].program, stubborn);
  EXPECT_GE(waited, std::chrono::milliseconds(2000));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
  int status = 0;
  EXPECT_EQ(waitpid(closes, &status, 0), closes);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(Running(stranger));
  EXPECT_TRUE(Running(ignores));

  // The warning comes once per run.
  closer.CloseRunningWindows({suite, stubborn});
  EXPECT_EQ(warnings, 1);

  for (const pid_t pid : {ignores, stranger}) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  fs::remove_all(folder);
}

}  // namespace
