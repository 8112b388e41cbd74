// A suite program run as its own process on the test's display and told to end
// the way logout, `kill` or the uninstall tells it: SIGTERM once it shows a
// given window. The test learns whether it ended in time, how, and what it
// printed (a sanitizer report ends up there, and in a failing status).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WholeFile.h"
#include "WindowTitles.h"

extern char** environ;

class TerminatedProgram {
 public:
  // `environment` adds NAME=VALUE entries to the test's own.
  explicit TerminatedProgram(std::vector<std::string> argv, std::vector<std::string> environment = {})
      : errors_(ErrorsPath()), titlesBefore_(DisplayWindowTitles()) {
    const size_t own = environment.size();
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (size_t i = 0; i < own && !replaced; ++i) replaced = environment[i].rfind(name, 0) == 0;
      if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> args, env;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TerminatedProgram() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(errors_.c_str());
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Whether a window whose title contains `title` appeared while the program
  // still ran (a sanitizer build starts slowly, hence the long wait). Windows
  // of that title already on the display when it started are not its own.
  bool WaitForWindow(const std::string& title, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const size_t before = Occurrences(titlesBefore_, title);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Ended()) return false;
      if (Occurrences(DisplayWindowTitles(), title) > before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // SIGTERM, then the waitpid status when the program ended within `limit`.
  // An idle machine sees every program end in well under two seconds; the
  // bound leaves room for a test machine busy with other work.
  std::optional<int> Terminate(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    if (pid_ <= 0 || Ended()) return status_;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status_;
  }

  // The waitpid status once the program ended by itself within `limit`; none
  // while it still runs (it is then ended by the destructor or Terminate).
  std::optional<int> WaitForEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return status_;
  }

  // Ended in time by its own handler with `exitStatus` (what Cancel gives
  // there), and no sanitizer spoke: never aborted, crashed or leaking. Killed
  // by the signal itself is a failure: that is a program without a handler,
  // which saves nothing and may leave half-written files.
  bool EndedCleanly(const std::optional<int>& status, int exitStatus = 0) const {
    const std::string errors = Errors();
    if (errors.find("Sanitizer") != std::string::npos || errors.find("runtime error") != std::string::npos)
      return false;
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == exitStatus;
  }
  static std::string Describe(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "exit status " + std::to_string(WEXITSTATUS(*status));
  }

  std::string Errors() const { return WholeFile(errors_); }

 private:
  static size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }
  static std::string ErrorsPath() {
    static int count = 0;
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/terminated-program-" +
           std::to_string(getpid()) + "-" + std::to_string(++count) + ".err";
  }
  bool Ended() {
    if (status_) return true;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }

  pid_t pid_ = 0;
  std::string errors_;
  std::string titlesBefore_;
  std::optional<int> status_;
};
