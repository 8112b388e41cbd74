// A file that another program writes while the zip interpreter reads it: the
// entry holds what was read, the archive stays sound, and the file is named
// with how it changed, as zip warns "file size changed while zipping".
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolderPattern.h"
#include "ZipKit.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSize = 3 << 20;  // three pieces when deflated, one stream when stored

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// Text that deflates, different all along, so a piece out of place shows.
std::string Contents() {
  std::string text;
  for (size_t line = 0; text.size() < kSize; ++line) text += "line " + std::to_string(line * 7919 % 100003) + "\n";
  text.resize(kSize);
  return text;
}

struct Watch {
  std::function<void()> change;  // done once, when the add has read some of the file
  bool changed = false;
  std::vector<std::pair<std::string, int>> failed;

  static int Status(const char* name, int percent, void* state) {
    auto& w = *static_cast<Watch*>(state);
    if (!w.changed && percent > 0 && percent < 100 && std::string(name) == "big.txt") {
      w.changed = true;
      w.change();
    }
    return 0;
  }
  static void Failed(const char* name, int code, void* state) {
    static_cast<Watch*>(state)->failed.emplace_back(name, code);
  }
};

}  // namespace

// Grown, shrunk and rewritten in place once part of the file is read, stored
// and deflated (in pieces): each is named, the other file goes in, unzip tests
// the archive and gives the entry as it was read.
TEST(ZipChangedWhileRead, TheFileIsNamedAndItsEntryHoldsWhatWasRead) {
  std::string pattern = TempFolderPattern("zip-changed");
  const fs::path folder = mkdtemp(pattern.data());
  const std::string original = Contents();
  const std::string big = (folder / "big.txt").string();
  const struct Case {
    const char* what;
    int level;
    std::function<void()> change;
    std::string reason, stored;
  } cases[] = {
      {"grown, deflated", 5, [&] { std::ofstream(big, std::ios::app) << "more"; }, ": grew while it was read",
       original},
      {"shrunk, deflated", 5, [&] { ::truncate(big.c_str(), kSize / 2); }, ": shrank while it was read",
       original.substr(0, kSize / 2)},
      {"grown, stored", 0, [&] { std::ofstream(big, std::ios::app) << "more"; }, ": grew while it was read",
       original},
      {"shrunk, stored", 0, [&] { ::truncate(big.c_str(), kSize / 3); }, ": shrank while it was read",
       original.substr(0, kSize / 3)},
      {"rewritten in place, deflated", 5,
       [&] {
         const int fd = ::open(big.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, "X", 1, kSize - 1), 1);
         ::close(fd);
       },
       ": changed while it was read", original.substr(0, kSize - 1) + "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = (folder / "t.zip").string();
    fs::remove(archive);
    std::ofstream(big, std::ios::binary | std::ios::trunc) << original;
    std::ofstream(folder / "small.txt") << "small";
    // A time long past, so that a write now is sure to change it.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, big.c_str(), past, 0), 0);
    Watch watch;
    watch.change = c.change;
    ZipRequest r;
    r.zipFile = archive;
    r.items = {big, (folder / "small.txt").string()};
    r.relativePaths = true;
    r.level = c.level;
    r.workers = 1;  // the pieces are read in order, so the change falls between two
    r.minorStatus = &Watch::Status;
    r.itemFailed = &Watch::Failed;
    r.userData = &watch;
    EXPECT_EQ(ZipKit().Run(r), ZK_FILE_CHANGED);
    EXPECT_TRUE(watch.changed);
    ASSERT_EQ(watch.failed.size(), 1u);
    EXPECT_EQ(watch.failed[0].first.rfind(big + c.reason, 0), 0u) << watch.failed[0].first;
    EXPECT_EQ(watch.failed[0].second, ZK_FILE_CHANGED);
    EXPECT_NE(CommandOutput("unzip -tq '" + archive + "' 2>&1").find("No errors detected"), std::string::npos);
    EXPECT_EQ(CommandOutput("unzip -p '" + archive + "' small.txt"), "small");
    // Any other outcome is a piece out of place or a size that lies.
    EXPECT_TRUE(CommandOutput("unzip -p '" + archive + "' big.txt") == c.stored) << "the entry is not what was read";
  }
  fs::remove_all(folder);
}
