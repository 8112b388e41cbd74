// What the process writes to its standard error meanwhile: the toolkit's
// warnings go there.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "WholeFile.h"

// Points descriptor 2 at a temporary file named by the process id until Stop puts the saved
// descriptor back and returns the file's contents; only the first Stop restores, later calls just
// reread the file.
class StderrCapture {
 public:
  StderrCapture() : path_(std::filesystem::temp_directory_path() / ("gtk-warnings-" + std::to_string(::getpid()))) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
  }
  ~StderrCapture() { Stop(); std::filesystem::remove(path_); }
  std::string Stop() {
    if (saved_ >= 0) {
      // Buffered text is flushed before the switch back.
      std::fflush(stderr);
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
    }
    return WholeFile(path_);
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

