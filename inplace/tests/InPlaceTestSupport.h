// What the in-place GUI tests share: a scratch folder, a recording xdg-open
// first on PATH, the repository's ZIP fixtures and a tree reader.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "TestPaths.h"
#include "WholeFile.h"

namespace inplace_test {

namespace fs = std::filesystem;

inline std::string ZipFixture(const char* name) {
  return (fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures" / name).string();
}

// Every file and link below `root`: relative path -> content (a link as "-> target").
inline std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink())
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      tree[name] = WholeFile(entry.path());
  }
  return tree;
}

// A fresh folder per test, and an xdg-open that only records what it was given.
class Scratch {
 public:
  Scratch() {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("inplace-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    const fs::path opener = root_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", ((root_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  }
  ~Scratch() {
    setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(root_);
  }
  const fs::path& root() const { return root_; }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  std::string Copy(const std::string& from, const std::string& name) const {
    fs::copy_file(from, root_ / name, fs::copy_options::overwrite_existing);
    return Path(name);
  }
  // The paths xdg-open was given, in order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "bin" / "opened.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string BinFolder() const { return (root_ / "bin").string(); }

 private:
  fs::path root_;
  std::string oldPath_;
};

}  // namespace inplace_test
