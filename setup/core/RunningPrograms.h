// Closing the suite's running programs before their files go. Windows cannot
// be found by caption on every Linux desktop, and a caption says nothing about
// who owns a window, so the suite's processes are found by what they run: this
// user's processes running one of the suite's programs from the folder being
// removed (also one already deleted or replaced). Each gets SIGTERM, which every suite program
// takes as a request to end cleanly. Nothing else is signalled, and a program
// that does not end holds nothing up for longer than the wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct RunningProgram {
  pid_t pid = 0;
  std::string program;  // the executable's path

  std::string Name() const;  // its file name
};

class CRunningPrograms {
 public:
  static constexpr std::chrono::milliseconds kStep{50};
  static constexpr std::chrono::milliseconds kPatience{10000};

  // `warn` is called before the first close request of the run (and never
  // again): the user is told that the suite's windows will close.
  explicit CRunningPrograms(std::function<void()> warn = {},
                            std::chrono::milliseconds patience = kPatience);

  // Asks every process running a program from `folder` to end and waits up to
  // the patience, in steps, calling `pump` between them. Returns the ones
  // still running.
  std::vector<RunningProgram> CloseRunningWindows(const std::string& folder,
                                                  const std::function<void()>& pump = {});

  // This user's processes, other than this one, running a suite program from `folder`.
  static std::vector<RunningProgram> Find(const std::string& folder);

  bool warnedAboutOpenWindows() const { return warned_; }

 private:
  std::function<void()> warn_;
  std::chrono::milliseconds patience_;
  bool warned_ = false;
};
