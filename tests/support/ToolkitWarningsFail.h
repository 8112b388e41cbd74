// A GUI test fails on any line the toolkit prints (a GTK, GDK or GLib warning
// or critical): such a line is a window laid out or driven wrongly, whatever
// the test itself checks. What the test printed is passed on unchanged.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "WholeFile.h"

// The lines of `printed` the toolkit wrote, empty when none.
inline std::string ToolkitLines(const std::string& printed) {
  std::istringstream lines(printed);
  std::string line, found;
  while (std::getline(lines, line))
    for (const char* source : {"Gtk-", "Gdk-", "GLib-"})
      if (line.find(source) != std::string::npos) {
        found += line + "\n";
        break;
      }
  return found;
}

class ToolkitWarningsFail : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    // own-display names its run's folder, and shows a file left there: what a
    // test printed before it died (a crash report) is not lost with it.
    const char* folder = std::getenv("BRONTAL_TEST_PRINTED_DIR");
    path_ = (folder != nullptr && *folder != '\0' ? std::filesystem::path(folder)
                                                   : std::filesystem::temp_directory_path()) /
            ("toolkit-lines-" + std::to_string(::getpid()));
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) return;
    ::dup2(file, 2);
    ::close(file);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    const std::string printed = WholeFile(path_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    if (!printed.empty()) (void)!::write(2, printed.data(), printed.size());
    const std::string toolkit = ToolkitLines(printed);
    EXPECT_TRUE(toolkit.empty()) << "the toolkit printed:\n" << toolkit;
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};
