// Fake `systemctl` and `crontab` first on PATH, in a private folder that is also
// XDG_CONFIG_HOME, so no test ever reaches the user's real timers or crontab.
// The fakes record each call ("systemctl --user enable --now x.timer"; enable
// also lists the task files present then) and crontab keeps its text in a file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "WholeFile.h"

class FakeSchedulerTools {
 public:
  // `systemdAnswers`: whether `systemctl --user show-environment` succeeds, which
  // picks the systemd back end; otherwise the crontab one.
  explicit FakeSchedulerTools(bool systemdAnswers) {
    std::string pattern = ::testing::TempDir() + "brontal-fake-sched-XXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/bin");
    std::filesystem::create_directories(root_ + "/config");
    for (const char* name : {"PATH", "XDG_CONFIG_HOME", "FAKE_LOG", "FAKE_CRONTAB",
                             "FAKE_SYSTEMD_UP", "FAKE_ENABLE_EXIT"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (root_ + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ::setenv("FAKE_LOG", (root_ + "/calls.txt").c_str(), 1);
    ::setenv("FAKE_CRONTAB", (root_ + "/crontab.txt").c_str(), 1);
    ::setenv("FAKE_SYSTEMD_UP", systemdAnswers ? "0" : "1", 1);
    ::setenv("FAKE_ENABLE_EXIT", "0", 1);
    Tool("systemctl",
         "echo \"systemctl $*\" >> \"$FAKE_LOG\"\n"
         "case \"$2\" in\n"
         "  show-environment) [ \"$FAKE_SYSTEMD_UP\" = 0 ] && exit 0; echo 'Failed to connect to bus' >&2; exit 1;;\n"
         "  enable) ls \"$XDG_CONFIG_HOME/brontal/tasks\" 2>/dev/null | sed 's/^/  task file: /' >> \"$FAKE_LOG\"\n"
         "    [ \"$FAKE_ENABLE_EXIT\" = 0 ] && exit 0; echo 'Failed to enable unit' >&2; exit \"$FAKE_ENABLE_EXIT\";;\n"
         "esac\n");
    Tool("crontab",
         "echo \"crontab $*\" >> \"$FAKE_LOG\"\n"
         "if [ \"$1\" = -l ]; then\n"
         "  [ -f \"$FAKE_CRONTAB\" ] || { echo \"no crontab for $USER\" >&2; exit 1; }\n"
         "  exec cat \"$FAKE_CRONTAB\"\n"
         "fi\n"
         "cat > \"$FAKE_CRONTAB\"\n");
  }
  ~FakeSchedulerTools() {
    for (const auto& [name, value] : saved_)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    std::filesystem::remove_all(root_);
  }
  FakeSchedulerTools(const FakeSchedulerTools&) = delete;
  FakeSchedulerTools& operator=(const FakeSchedulerTools&) = delete;

  const std::string& root() const { return root_; }
  std::string ConfigHome() const { return root_ + "/config"; }
  std::string UnitFolder() const { return root_ + "/config/systemd/user"; }
  std::string TaskFolder() const { return root_ + "/config/brontal/tasks"; }
  void SetEnableExit(int status) { ::setenv("FAKE_ENABLE_EXIT", std::to_string(status).c_str(), 1); }

  // The calls so far, one a line; the record starts again.
  std::string Calls() {
    const std::string calls = WholeFile(root_ + "/calls.txt");
    ::unlink((root_ + "/calls.txt").c_str());
    return calls;
  }
  std::string Crontab() const { return WholeFile(root_ + "/crontab.txt"); }
  void SetCrontab(const std::string& text) const {
    std::ofstream(root_ + "/crontab.txt", std::ios::binary) << text;
  }

 private:
  void Tool(const std::string& name, const std::string& body) {
    const std::string path = root_ + "/bin/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0700);
  }

  std::string root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
