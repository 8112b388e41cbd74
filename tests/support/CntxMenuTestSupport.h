// Shared pieces of the context-menu tests (the library's and the launcher's):
// a private set of XDG folders and hive, the file managers' places in it, a
// user's own Thunar actions, and running a program.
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
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProfile.h"
#include "TemporaryHive.h"

namespace cntxmenu_test {

namespace fs = std::filesystem;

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


// A user's own Thunar actions, there before the suite registers.
inline constexpr char kUserUca[] = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Open Terminal Here</name>
	<unique-id>1234567890123456-1</unique-id>
	<command>exo-open --working-directory %f --launch TerminalEmulator</command>
	<description>Example for a custom action</description>
	<patterns>*</patterns>
	<startup-notify/>
	<directories/>
</action>
<action>
	<icon></icon>
	<name>Count &amp; say</name>
	<unique-id>1234567890123456-2</unique-id>
	<command>wc -l %F</command>
	<description></description>
	<patterns>*.txt</patterns>
	<text-files/>
</action>
</actions>
)XML";

// The user's file as it comes back through the XML writer: the same elements,
// empty ones in their short form.
inline std::string AsRewritten(const std::string& xml) {
  return std::regex_replace(xml, std::regex("<([a-z-]+)></\\1>"), "<$1/>");
}

// A private desktop and where each file manager finds the registered actions.
class RegistrationDesktopTest : public ::testing::Test {
 protected:
  fs::path Dolphin() const { return desktop_.data() / "kio/servicemenus"; }
  fs::path Nemo() const { return desktop_.data() / "nemo/actions"; }
  fs::path Uca() const { return desktop_.config() / "Thunar/uca.xml"; }
  fs::path Nautilus() const {
    return desktop_.data() / "nautilus-python/extensions/brontal_cntxmenu.py";
  }
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> files = desktop_.FilesUnder(desktop_.data());
    for (const std::string& file : desktop_.FilesUnder(desktop_.config())) files.push_back("config/" + file);
    return files;
  }

  PrivateDesktop desktop_;
};

}  // namespace cntxmenu_test
