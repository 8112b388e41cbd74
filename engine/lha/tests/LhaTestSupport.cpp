#include "LhaTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "LhaHandler.h"

extern char** environ;

namespace lha_test {

HostLog* gHost = nullptr;

std::string LibraryPath() { return std::string(BRONTAL_BIN_DIR) + "/libUnLha32Dll.so"; }

std::unique_ptr<IFormatHandler> MakeHandler() { return MakeLhaHandler(LibraryPath()); }

ScratchFolder::ScratchFolder() {
  std::string templ = (fs::temp_directory_path() / "lha-test-XXXXXX").string();
  path_ = ::mkdtemp(templ.data());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

int HostLog::Count(int code) const {
  int n = 0;
  for (const auto& call : calls) n += call.first == code;
  return n;
}

int RecordingHost(int code, const char* text, int, void*, OverwriteQueryInfo*, int, int,
                  std::string*, std::string*, int* reply) {
  if (gHost == nullptr) return 0;
  gHost->calls.emplace_back(code, text ? text : "");
  if (code == EHC_QUERY_OVERWRITE && reply != nullptr) *reply = gHost->overwriteReply;
  return code == gHost->stopAt ? 1 : 0;
}

int RunProgram(const std::vector<std::string>& args, const fs::path& folder) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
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
