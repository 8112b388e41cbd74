/*
 * Finds and stops the suite's programs that run from an installation folder. Find scans /proc for
 * processes of the current user, other than this one, whose executable lies under the folder and
 * has one of the suite's file names. CloseRunningWindows warns once for each object and sends
 * SIGTERM to those still running the same program. It then polls every kStep until none is left or
 * `patience_` has passed, calling `pump` between polls. The processes still running are returned.
 */
#include "RunningPrograms.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// The program a process runs; empty for a kernel thread, a zombie or another
// user's process.
std::string ExecutableOf(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  const ssize_t n = readlink(link.c_str(), target.data(), target.size());
  // A failed readlink, or a target that fills the whole buffer and so may be cut short, gives an
  // empty name.
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  target.resize(static_cast<size_t>(n));
  // A program removed or replaced since it started still runs from the folder.
  const std::string deleted = " (deleted)";
  if (target.size() > deleted.size() &&
      target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
    target.resize(target.size() - deleted.size());
  return target;
}

// The folder as the kernel names executables in it: absolute, links resolved,
// ending in a separator.
std::string KernelFolderName(const std::string& folder) {
  std::error_code ec;
  std::string name = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec).string();
  // When canonicalizing fails the folder is used as given; Find never passes an empty folder, so
  // `back()` has a character to read.
  if (name.empty()) name = folder;
  // The trailing '/' keeps "/opt/b" from matching programs in "/opt/bx".
  if (name.back() != '/') name += '/';
  return name;
}

// A process whose id now runs another program, or that is gone, no longer counts as this program.
bool StillRuns(const RunningProgram& p) { return ExecutableOf(p.pid) == p.program; }

// The suite's programs: another program that happens to lie in the folder (an
// editor the user put there, say) is the user's and is left alone.
bool IsSuiteProgram(const std::string& program) {
  static const char* const kPrograms[] = {"BrontalExplorer", "BrontalExplorerWizard",
                                          "BrontalSearchZips", "BrontalInPlace",
                                          "BrontalInPlaceCntxMenu", "BrontalSetup"};
  const std::string name = std::filesystem::path(program).filename().string();
  // Only the file name is compared, exactly, so a suite program in a subfolder of the installation
  // folder also counts.
  return std::find(std::begin(kPrograms), std::end(kPrograms), name) != std::end(kPrograms);
}

}  // namespace

std::string RunningProgram::Name() const {
  return std::filesystem::path(program).filename().string();
}

CRunningPrograms::CRunningPrograms(std::function<void()> warn, std::chrono::milliseconds patience)
    : warn_(std::move(warn)), patience_(patience) {}

std::vector<RunningProgram> CRunningPrograms::Find(const std::string& folder) {
  std::vector<RunningProgram> found;
  if (folder.empty()) return found;
  const std::string prefix = KernelFolderName(folder);
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const uid_t me = getuid();
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Entries of /proc that are not wholly a number are skipped, as is this process.
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    struct stat st;
    // Processes of other users are left out; a process whose /proc entry cannot be read is skipped
    // too.
    if (stat(("/proc/" + std::string(entry->d_name)).c_str(), &st) != 0 || st.st_uid != me) continue;
    const std::string program = ExecutableOf(static_cast<pid_t>(pid));
    // The path must go on past the folder prefix, so the folder itself never matches.
    if (program.size() > prefix.size() && program.compare(0, prefix.size(), prefix) == 0 &&
        IsSuiteProgram(program))
      found.push_back({static_cast<pid_t>(pid), program});
  }
  closedir(proc);
  return found;
}

std::vector<RunningProgram> CRunningPrograms::CloseRunningWindows(const std::string& folder,
                                                                  const std::function<void()>& pump) {
  std::vector<RunningProgram> running = Find(folder);
  if (running.empty()) return running;
  // The warning is given at most once in this object's life, and only when something was found.
  if (!warned_) {
    warned_ = true;
    if (warn_) warn_();
  }
  for (const RunningProgram& p : running)
    if (StillRuns(p)) kill(p.pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + patience_;
  while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
    // The first check comes only after one wait, giving the programs time to end.
    std::this_thread::sleep_for(kStep);
    if (pump) pump();
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](const RunningProgram& p) { return !StillRuns(p); }),
                  running.end());
  }
  return running;
}
