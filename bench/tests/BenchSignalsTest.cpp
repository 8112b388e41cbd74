// archive-bench told to end (SIGTERM, SIGINT, SIGHUP) while it extracts or
// adds stops as Stop stops a job: the partial file is removed, the archive is
// as it was, and the program then ends by that signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "BenchPaths.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

pid_t Start(const std::vector<std::string>& args) {
  std::vector<std::string> all = {kBench};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

TEST(BenchSignals, AnExtractionOrAddToldToEndLeavesNothingPartial) {
  char pattern[] = "/tmp/bench-signals-XXXXXX";
  const fs::path work = mkdtemp(pattern);
  const fs::path out = work / "out";
  const std::string archive = (work / "k.zip").string();
  // A big stored entry: its extraction and its addition take a while.
  ASSERT_EQ(std::system(("python3 -c 'import os, sys, zipfile\n"
                         "open(sys.argv[2], \"wb\").write(os.urandom(24 << 20))\n"
                         "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                         "  z.write(sys.argv[2], \"big.bin\")\n"
                         "  z.writestr(\"small.txt\", \"small\")\n' '" +
                         archive + "' '" + (work / "big.bin").string() + "'")
                            .c_str()),
            0);
  fs::rename(work / "big.bin", work / "new.bin");
  fs::create_directory(out);
  const std::string original = WholeFile(archive);
  const std::vector<std::string> before = FolderNames(work);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool extracting : {true, false}) {
      // One signal is enough to show an add is stopped like an extraction.
      if (!extracting && sig != SIGTERM) continue;
      SCOPED_TRACE(std::string(strsignal(sig)) + (extracting ? ", extracting" : ", adding"));
      int stopped = 0;
      // Sent once the partial file is there; a run that ends first is tried again.
      for (int attempt = 0; attempt < 10 && stopped == 0; ++attempt) {
        for (const std::string& name : FolderNames(out)) fs::remove_all(out / name);
        const pid_t pid = extracting ? Start({"extract", archive, out.string()})
                                     : Start({"add", "--level", "1", archive, (work / "new.bin").string()});
        const auto begun = [&] {
          if (extracting) return fs::exists(out / "big.bin");
          return FolderNames(work).size() > before.size();
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        pid_t ended = 0;
        while (!begun() && (ended = waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (ended == 0) {
          kill(pid, sig);
          ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          // Done before the signal came: the old archive back for the next try.
          std::ofstream(archive, std::ios::binary | std::ios::trunc) << original;
          continue;
        }
        ++stopped;
        EXPECT_TRUE(WholeFile(archive) == original);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(FolderNames(out), std::vector<std::string>{}) << "partial files removed";
        EXPECT_EQ(FolderNames(work), before) << "nothing left beside the archive";
      }
      EXPECT_EQ(stopped, 1) << "the signal came after every run ended";
    }
  }
  fs::remove_all(work);
}

}  // namespace
