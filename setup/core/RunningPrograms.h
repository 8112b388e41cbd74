// Closing the suite's running programs before their files go. Windows cannot
// be found by caption on every Linux desktop, and a caption says nothing about
// who owns a window, so the suite's processes are found by what they run: this
// user's processes whose executable is one of the installation's programs.
// Each gets SIGTERM, which every suite program takes as a close of its main
// window. Nothing else is signalled, and a program that does not end holds
// nothing up for longer than the wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct RunningProgram {
  pid_t pid = 0;
  std::string program;
};

class CRunningPrograms {
 public:
  // `warn` is called before the first close request of the run (and never
  // again): the user is told that the suite's windows will close.
  explicit CRunningPrograms(std::function<void()> warn = {});

  // Asks every process running one of `programs` to close and waits up to
  // 2.5 s, in 50 ms steps, calling `pump` between them. Returns the ones still
  // running.
  std::vector<RunningProgram> CloseRunningWindows(const std::vector<std::string>& programs,
                                                  const std::function<void()>& pump = {});

  // This user's processes, other than this one, running one of `programs`.
  static std::vector<RunningProgram> Find(const std::vector<std::string>& programs);

  bool warnedAboutOpenWindows() const { return warned_; }

  static constexpr std::chrono::milliseconds kStep{50};
  static constexpr int kSteps = 50;

 private:
  std::function<void()> warn_;
  bool warned_ = false;
};
