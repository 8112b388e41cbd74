// Shared pieces of the LHA handler tests: a scratch folder, a recording host
// callback and file helpers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "EngineHostCallback.h"
#include "FormatHandler.h"

namespace lha_test {

namespace fs = std::filesystem;

std::string LibraryPath();
std::unique_ptr<IFormatHandler> MakeHandler();

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);
std::string RandomBytes(size_t size, unsigned seed);

// Records every callback; returns `stopAt` when that code arrives.
struct HostLog {
  std::vector<std::pair<int, std::string>> calls;
  int stopAt = 0;
  int overwriteReply = 6;
  int Count(int code) const;
};
extern HostLog* gHost;
int RecordingHost(int code, const char* text, int percent, void* context,
                  OverwriteQueryInfo* itemInfo, int itemPercent, int totalPercent,
                  std::string* strA, std::string* strB, int* reply);

// Runs a program with arguments (no shell); its exit status, -1 when it cannot run.
int RunProgram(const std::vector<std::string>& args, const fs::path& folder = {});
bool HaveProgram(const std::string& name);

}  // namespace lha_test
