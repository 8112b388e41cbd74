// Runs archive-bench in a folder through the shell, as a user types it, and
// keeps what it printed on both streams.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"

namespace bench_run {

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Outcome {
  int exitCode = -1;
  std::string text;  // both streams
};

// `shell`, when given, goes before the program (a PATH, a limit).
inline Outcome Bench(const std::string& folder, const std::vector<std::string>& args, const std::string& shell = {}) {
  const std::string bench = (std::filesystem::path(BRONTAL_BIN_DIR) / "archive-bench").string();
  std::string command = "cd " + Quoted(folder) + " && " + shell + " " + Quoted(bench);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  Outcome outcome;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.text.append(buffer, n);
  const int status = pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// A folder of its own for one case, removed after it.
class Scratch {
 public:
  explicit Scratch(const std::string& prefix) {
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(count_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string path() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int count_ = 0;
  std::filesystem::path path_;
};

// The listing line of one entry (archive-bench list), empty when none.
inline std::string ListedLine(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(name + "\t", 0) == 0) return line;
  return {};
}

}  // namespace bench_run
