// The context menu's commands as a file manager runs them, with the real
// in-place program beside the launcher: zip two files at once, then unzip the
// archive here.
#include <gtest/gtest.h>

#include <functional>

#include "CntxMenuTestSupport.h"
#include "WholeFile.h"

using namespace cntxmenu_test;

namespace {

const std::string kLauncher = CNTXMENU_LAUNCHER;

// Waits for the program the launcher started, which runs on after it.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A file named `name` below `folder` holding `text`.
bool HoldsFile(const fs::path& folder, const std::string& name, const std::string& text) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename() == name && WholeFile(entry.path()) == text) return true;
  return false;
}

class ScopedPath {
 public:
  explicit ScopedPath(const fs::path& first) {
    old_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (first.string() + ":" + old_).c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(ContextMenuEndToEnd, ZipTwoFilesAtOnceThenUnzipHere) {
  PrivateDesktop desktop;
  desktop.SetAllOptionsOn();
  // The unzip opens its folder afterwards: an opener that does nothing.
  WriteText(desktop.root() / "tools/xdg-open", "#!/bin/sh\nexit 0\n");
  fs::permissions(desktop.root() / "tools/xdg-open", fs::perms::owner_all);
  const ScopedPath path(desktop.root() / "tools");

  const fs::path reports = desktop.files() / "Reports";
  WriteText(reports / "a.txt", "alpha");
  WriteText(reports / "b.txt", "beta");
  ASSERT_EQ(RunProcess({kLauncher, "--run", "zip", "2", "--", (reports / "a.txt").string(),
                        (reports / "b.txt").string()})
                .status,
            0);
  const fs::path archive = reports / "Reports.zip";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(archive); })) << "no archive was made";
  EXPECT_TRUE(WaitFor([&] { return desktop.FilesUnder(desktop.listFolder()).empty(); }))
      << "the list file is consumed";

  fs::remove(reports / "a.txt");
  fs::remove(reports / "b.txt");
  ASSERT_EQ(RunProcess({kLauncher, "--run", "unzip", "1", "--", archive.string()}).status, 0);
  EXPECT_TRUE(WaitFor([&] {
    return HoldsFile(reports, "a.txt", "alpha") && HoldsFile(reports, "b.txt", "beta");
  })) << "the archive was not unzipped beside itself";
}

}  // namespace
