// Shared pieces of the context-menu tests: a private set of XDG folders and
// hive, the launcher copied beside recording stubs, and running it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProfile.h"
#include "TemporaryHive.h"

namespace cntxmenu_test {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A private home: XDG data, config and runtime folders, no system config
// folders, and a hive of its own. Everything is removed afterwards.
class PrivateDesktop {
 public:
  PrivateDesktop() {
    std::string pattern = (fs::temp_directory_path() / "brontal-cntxmenu-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    for (const char* name : {"data", "config", "system-config", "runtime", "files"})
      fs::create_directories(root_ / name);
    Set("XDG_DATA_HOME", root_ / "data");
    Set("XDG_CONFIG_HOME", root_ / "config");
    Set("XDG_CONFIG_DIRS", root_ / "system-config");
    Set("XDG_DATA_DIRS", root_ / "system-data");
    Set("XDG_RUNTIME_DIR", root_ / "runtime");
  }
  ~PrivateDesktop() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  fs::path data() const { return root_ / "data"; }
  fs::path config() const { return root_ / "config"; }
  fs::path systemConfig() const { return root_ / "system-config"; }
  fs::path files() const { return root_ / "files"; }
  fs::path listFolder() const { return root_ / "runtime" / "brontal"; }

  // The explorer's context-menu options; names without the "ShellCntx" prefix.
  void SetOptions(const std::map<std::string, int>& values) const {
    const CProgramProfile profile(kExplorerProfileTitle);
    for (const auto& [name, value] : values)
      profile.WriteInt("Settings\\ShellCntxMenuOptions", "ShellCntx" + name, value);
  }
  void SetAllOptionsOn() const {
    SetOptions({{"MenusUsage", 1}, {"UseAddMenuItem1", 1}, {"UseAddMenuItem2", 1},
                {"UseAddMenuItem3", 1}, {"UseExtractionMenuItem1", 1},
                {"UseExtractionMenuItem2", 1}, {"UseExtractionMenuItem3", 1}});
  }

  // Every regular file below the root's data and config folders, relative.
  std::vector<std::string> FilesUnder(const fs::path& folder) const {
    std::vector<std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  void Set(const std::string& name, const fs::path& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
  TemporaryHive hive_;
};

// A recording stand-in for a program the launcher starts: it writes its
// arguments, a copy of a list file it is given with the list's and its folder's
// modes, then a "done" mark; every start adds its first argument to "starts".
inline constexpr char kRecordingStub[] = R"SH(#!/bin/sh
out="$(dirname "$0")/$(basename "$0").record"
mkdir -p "$out"
printf '%s\n' "$1" >> "$out/starts"
for a in "$@"; do printf '%s\n' "$a"; done > "$out/argv"
case "$1" in
  */_brontal_inplace_list-*.ctx)
    cp "$1" "$out/list"
    stat -c %a "$1" "$(dirname "$1")" > "$out/modes"
    rm -f "$1";;
esac
touch "$out/done"
)SH";

struct StartRecord {
  std::vector<std::string> argv;
  std::string list;   // the list file's bytes, when one was given
  std::string modes;  // "600\n700\n" for a private list
};

// The launcher copied into a folder of its own beside recording stubs of the
// in-place program and the explorer, so it starts them and nothing else.
class LauncherBesideStubs {
 public:
  explicit LauncherBesideStubs(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    fs::copy_file(CNTXMENU_LAUNCHER, launcher(), fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(CNTXMENU_LAUNCHER).parent_path() / "brontal-cntxmenu.svg",
                  folder_ / "brontal-cntxmenu.svg", fs::copy_options::overwrite_existing);
    for (const char* program : {"BrontalInPlace", "BrontalExplorer"}) {
      WriteText(folder_ / program, kRecordingStub);
      fs::permissions(folder_ / program, fs::perms::owner_all);
    }
  }
  fs::path launcher() const { return folder_ / "BrontalInPlaceCntxMenu"; }

  // The record of `program`, waiting a few seconds for it to finish.
  std::optional<StartRecord> Record(const std::string& program) const {
    const fs::path out = folder_ / (program + ".record");
    for (int i = 0; i < 500 && !fs::exists(out / "done"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(out / "done")) return std::nullopt;
    StartRecord record;
    std::istringstream argv(ReadText(out / "argv"));
    for (std::string line; std::getline(argv, line);) record.argv.push_back(line);
    if (fs::exists(out / "list")) record.list = ReadText(out / "list");
    if (fs::exists(out / "modes")) record.modes = ReadText(out / "modes");
    return record;
  }
  bool Started(const std::string& program) const {
    return fs::exists(folder_ / (program + ".record"));
  }
  // The first argument of every start of `program`, in order.
  std::vector<std::string> Starts(const std::string& program) const {
    std::istringstream lines(ReadText(folder_ / (program + ".record") / "starts"));
    std::vector<std::string> starts;
    for (std::string line; std::getline(lines, line);) starts.push_back(line);
    return starts;
  }
  void ClearRecords() const {
    for (const char* program : {"BrontalInPlace", "BrontalExplorer"})
      fs::remove_all(folder_ / (std::string(program) + ".record"));
  }

 private:
  fs::path folder_;
};

struct ProcessResult {
  int status = -1;
  std::string out;
};

// Runs `argv` (argv[0] the program) in `folder`, waiting for it.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const fs::path& folder = {},
                         const std::map<std::string, std::string>& extraEnv = {}) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : extraEnv) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  ProcessResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace cntxmenu_test
