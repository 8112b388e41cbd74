// An add of a new name to a ZIP, appended in place by archive-bench, stopped
// before its n-th write into the archive and then ended as a group kill
// (`kill -9 -- -PGID`), a cgroup's out-of-memory kill or a power loss ends it:
// the writer and its keeper both gone at once, nothing left to restore.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace abandoned_append {

// The state letter and parent of a process from /proc, or false when it is gone.
inline bool ProcessState(pid_t pid, char* state, pid_t* parent) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 4 > line.size()) return false;
  *state = line[close + 2];
  *parent = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
  return true;
}

// The writer's keeper: its child (the writer starts no other process).
inline pid_t ChildOf(pid_t parent) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    pid_t ppid = 0;
    if (ProcessState(std::atoi(name.c_str()), &state, &ppid) && ppid == parent) return std::atoi(name.c_str());
  }
  return -1;
}

inline void WaitUntilGone(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char state = 0;
  pid_t parent = 0;
  while (ProcessState(pid, &state, &parent) && state != 'Z' && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace abandoned_append

enum class AppendEnd { Abandoned, Completed, Failed };

// Adds `file` to `archive` with archive-bench (`bench`) in a process group of
// its own, stopped before write number `stopAt` into the archive; there the
// keeper and the whole group are killed with SIGKILL. Completed: the add ended
// before that write.
inline AppendEnd AbandonAppend(const std::string& bench, const std::string& archive, const std::string& file,
                               int stopAt) {
  using namespace abandoned_append;
  std::vector<std::string> environment = {"BRONTAL_TEST_APPEND_STOP_AT=" + std::to_string(stopAt)};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("BRONTAL_TEST_APPEND_STOP_AT=", 0) != 0) environment.push_back(*e);
  std::vector<char*> envp, argv;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {bench, "add", archive, file};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return AppendEnd::Failed;
  setpgid(pid, pid);
  int status = 0;
  if (waitpid(pid, &status, WUNTRACED) != pid) return AppendEnd::Failed;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? AppendEnd::Completed : AppendEnd::Failed;
  if (!WIFSTOPPED(status)) return AppendEnd::Failed;
  // The keeper first: killed second, it would restore the archive itself.
  const pid_t keeper = ChildOf(pid);
  if (keeper > 0) kill(keeper, SIGKILL);
  kill(-pid, SIGKILL);
  waitpid(pid, &status, 0);
  if (keeper > 0) WaitUntilGone(keeper);
  return AppendEnd::Abandoned;
}
