// Shared pieces of the GZIP and TAR handler tests: fixture paths, a scratch
// folder, a recording host callback and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineHostCallback.h"
#include "TempFolderPattern.h"
#include "TestPaths.h"

namespace gztest {

namespace fs = std::filesystem;

inline std::string Fixture(const std::string& name) {
  return std::string(BRONTAL_SOURCE_ROOT) + "/engine/gziptar/tests/fixtures/" + name;
}

inline void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Every file and link below `root`, relative to it, sorted.
inline std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    names.push_back(it->path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = TempFolderPattern("gziptar-test");
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The host side: records every call and answers questions as a test sets it up.
struct HostCall {
  int code;
  std::string text;
  int percent;
  std::string entryName;   // 272
  std::string targetPath;  // 272
};

struct Host {
  std::vector<HostCall> calls;
  int reply272 = EHR_NO;
  std::string newName;  // given with reply 6
  int stopAtCall = -1;  // the call (0-based) that returns non-zero
  const HostCall* First(int code) const {
    for (const auto& c : calls)
      if (c.code == code) return &c;
    return nullptr;
  }
  int Count(int code) const {
    int n = 0;
    for (const auto& c : calls) n += c.code == code;
    return n;
  }
};

inline Host& TheHost() {
  static Host host;
  return host;
}

inline int Record(int code, const char* text, int percent, void*, OverwriteQueryInfo* info, int,
                  int, std::string* strA, std::string*, int* reply) {
  Host& host = TheHost();
  HostCall call{code, text ? text : "", percent, "", ""};
  if (code == EHC_QUERY_RENAME && info != nullptr) {
    call.entryName = info->entryName ? info->entryName : "";
    call.targetPath = info->targetPath ? *info->targetPath : "";
    *reply = host.reply272;
    if (host.reply272 == EHR_YES && strA != nullptr) *strA = host.newName;
  }
  host.calls.push_back(call);
  return static_cast<int>(host.calls.size()) - 1 == host.stopAtCall ? 1 : 0;
}

// Resets the host and hands out its callback.
inline EngineHostCallback FreshHost() {
  TheHost() = Host();
  return &Record;
}

inline bool ToolAvailable(const char* tool) {
  const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace gztest
