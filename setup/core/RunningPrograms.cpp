#include "RunningPrograms.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

// The program a process runs; empty for a zombie or another user's process.
std::string ExecutableOf(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  const ssize_t n = readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  target.resize(static_cast<size_t>(n));
  // A program replaced since it started still belongs to the suite.
  const std::string deleted = " (deleted)";
  if (target.size() > deleted.size() &&
      target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
    target.resize(target.size() - deleted.size());
  return target;
}

bool StillRuns(const RunningProgram& p) { return ExecutableOf(p.pid) == p.program; }

}  // namespace

CRunningPrograms::CRunningPrograms(std::function<void()> warn) : warn_(std::move(warn)) {}

std::vector<RunningProgram> CRunningPrograms::Find(const std::vector<std::string>& programs) {
  std::vector<RunningProgram> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const uid_t me = getuid();
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    struct stat st;
    if (stat(("/proc/" + std::string(entry->d_name)).c_str(), &st) != 0 || st.st_uid != me) continue;
    const std::string program = ExecutableOf(static_cast<pid_t>(pid));
    if (!program.empty() && std::find(programs.begin(), programs.end(), program) != programs.end())
      found.push_back({static_cast<pid_t>(pid), program});
  }
  closedir(proc);
  return found;
}

std::vector<RunningProgram> CRunningPrograms::CloseRunningWindows(
    const std::vector<std::string>& programs, const std::function<void()>& pump) {
  std::vector<RunningProgram> running = Find(programs);
  if (running.empty()) return running;
  if (!warned_) {
    warned_ = true;
    if (warn_) warn_();
  }
  for (const RunningProgram& p : running)
    if (StillRuns(p)) kill(p.pid, SIGTERM);
  for (int step = 1; step < kSteps && !running.empty(); ++step) {
    std::this_thread::sleep_for(kStep);
    if (pump) pump();
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](const RunningProgram& p) { return !StillRuns(p); }),
                  running.end());
  }
  return running;
}
