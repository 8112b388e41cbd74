// A private folder with fake desktop tools first in PATH and the XDG variables
// pointing inside it, for tests of program starts and desktop integration.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Args = std::vector<std::string>;

class ShellSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "brontal-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* sub : {"/bin", "/home", "/config", "/data", "/data/applications",
                            "/sys", "/sys/mime", "/sys/applications"}) {
      mkdir((root_ + sub).c_str(), 0700);
    }
    for (const char* name : {"PATH", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                             "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "FAKE_EXIT", "OUT"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("PATH", (root_ + "/bin:/usr/bin:/bin").c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ + "/sys").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ + "/sys").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("OUT", (root_ + "/args.txt").c_str(), 1);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
  }
  void TearDown() override {
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    }
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& path, const std::string& text, mode_t mode = 0600) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
  }
  // A fake tool that writes its arguments, one a line, then END, and exits with $FAKE_EXIT.
  void FakeTool(const std::string& name) {
    Write(root_ + "/bin/" + name,
          "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo END; } > \"$OUT\"\n"
          "exit ${FAKE_EXIT:-0}\n",
          0700);
  }
  // The arguments the fake tool got; waits for a tool that was started, not run.
  Args RecordedArgs() {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(root_ + "/args.txt");
      Args lines;
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (!lines.empty() && lines.back() == "END") {
        lines.pop_back();
        return lines;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {"<nothing recorded>"};
  }

  std::string root_, cwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
