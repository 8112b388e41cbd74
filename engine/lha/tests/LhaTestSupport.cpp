/*
 * Helpers for the LHA handler tests: building the handler over the shared library in the build's
 * bin folder, writing files with their folders, making repeatable random bytes from a seed, and
 * running or finding outside programs without a shell.
 */
#include "LhaTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "LhaHandler.h"
#include "TestPaths.h"

extern char** environ;

namespace lha_test {

std::unique_ptr<IFormatHandler> MakeHandler() {
  return MakeLhaHandler(std::string(BRONTAL_BIN_DIR) + "/libUnLha32Dll.so");
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement; a failed
  // open or write is not reported to the caller.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  // The same seed always gives the same bytes, since mt19937 is deterministic; each byte keeps the
  // low eight bits of one 32-bit draw.
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and error go to /dev/null so the program's chatter does not mix with the test
  // log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up in PATH, as HaveProgram does.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A failed wait or an end by signal gives -1, the same answer as a program that could not start.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace lha_test
