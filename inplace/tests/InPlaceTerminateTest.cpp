// Told to end (logout, `kill`, the uninstall) whatever it shows, the in-place
// program ends promptly and cleanly: a box or dialog as Cancel would
// leave it, a job as Stop would, with no half-written archive left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "InPlaceTestSupport.h"
#include "NonFileArchivePaths.h"
#include "TerminatedProgram.h"
#include "TestPaths.h"

namespace {

using namespace inplace_test;

const std::string kTerminatedProgram = std::string(BRONTAL_BIN_DIR) + "/BrontalInPlace";

bool HasUnzipProgram() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

TEST(InPlaceTerminate, BoxesAndDialogsEndAsCancel) {
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  Scratch scratch;
  const std::string archive = scratch.Copy(ZipFixture("folders.zip"), "folders.zip");
  const struct {
    const char* state;
    std::vector<std::string> args;
    const char* window;
    int cancelStatus;  // what Cancel gives there
  } cases[] = {
      {"the message box of a start without a path", {}, "\"Brontal Explorer Zip In-Place App\"", 1},
      {"the unzip dialog", {archive, "0"}, "\"Brontal Explorer v2.5 - UnZIP In-Place Module\"", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kTerminatedProgram};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TerminatedProgram program(argv);
    ASSERT_TRUE(program.WaitForWindow(c.window)) << c.state << "\n" << DisplayWindowTitles()
                                                 << program.Errors();
    const auto status = program.Terminate();
    EXPECT_TRUE(program.EndedCleanly(status, c.cancelStatus))
        << c.state << ": " << TerminatedProgram::Describe(status) << "\n" << program.Errors();
  }
  EXPECT_EQ(Tree(scratch.Path("folders")).size(), 0u) << "nothing was extracted";
}

// A folder or a pipe where the archive goes: the reason shows at once, never a
// spinning, unpainted run, and SIGTERM then ends the program as Cancel would.
TEST(InPlaceTerminate, TheReasonForAnArchivePathThatIsNoFileEndsCleanly) {
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  for (const NonFileArchivePath& kind : kNonFileArchivePaths) {
    SCOPED_TRACE(kind.kind);
    Scratch scratch;
    std::ofstream(scratch.Path("report.txt")) << "report";
    ASSERT_TRUE(MakeNonFileAt(scratch.Path("report.zip"), kind));
    TerminatedProgram program({kTerminatedProgram, scratch.Path("report.txt"), "1"});
    ASSERT_TRUE(program.WaitForWindow("\"Brontal Explorer Zip In-Place App\""))
        << DisplayWindowTitles() << program.Errors();
    const auto status = program.Terminate();
    EXPECT_TRUE(program.EndedCleanly(status, 1)) << TerminatedProgram::Describe(status) << "\n" << program.Errors();
  }
}

TEST(InPlaceTerminate, AJobStopsAsStopWouldAndLeavesNoPartialArchive) {
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  Scratch scratch;
  // Text that takes deflate a while, on one worker: the job still runs when told to end.
  static const char* const kWords[] = {"alpha ", "bravo ", "charlie ", "delta ", "echo ", "foxtrot ",
                                       "golf ", "hotel ", "india ", "juliet ", "kilo ", "lima "};
  std::mt19937 random(41);
  std::string block;
  while (block.size() < (1u << 20)) block += kWords[random() % 12];
  fs::create_directories(scratch.Path("Big"));
  for (int file = 0; file < 64; ++file)
    std::ofstream(scratch.Path("Big/part" + std::to_string(file) + ".txt"), std::ios::binary) << block;
  const auto before = Tree(scratch.Path("Big"));
  TerminatedProgram program({kTerminatedProgram, scratch.Path("Big"), "2"}, {"BRONTAL_ZIP_WORKERS=1"});
  // The job runs while the program holds one of the files it adds open.
  auto reading = [&] {
    std::error_code ec;
    const fs::path fds = "/proc/" + std::to_string(program.pid()) + "/fd";
    for (const auto& fd : fs::directory_iterator(fds, ec)) {
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      if (target.rfind(scratch.Path("Big/"), 0) == 0) return true;
    }
    return false;
  };
  bool running = false;
  for (int i = 0; i < 6000 && !running; ++i) {
    running = reading();
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(running) << "the job was not seen running";
  auto writing = [&] {
    for (const auto& entry : fs::directory_iterator(scratch.root()))
      if (entry.path().filename().string().find("Big.zip.") != std::string::npos) return true;
    return false;
  };
  const auto status = program.Terminate();
  // Stopped, the job is a cancel (0) and leaves no archive; one that ended just
  // before the signal leaves its archive and succeeds (0).
  const bool finished = fs::exists(scratch.Path("Big.zip"));
  EXPECT_TRUE(program.EndedCleanly(status, 0))
      << (finished ? "the job had ended: " : "the job was stopped: ") << TerminatedProgram::Describe(status) << "\n"
      << program.Errors();
  EXPECT_EQ(Tree(scratch.Path("Big")), before) << "the files added stay as they were";
  EXPECT_FALSE(writing()) << "a partial archive was left behind";
  if (fs::exists(scratch.Path("Big.zip")) && HasUnzipProgram()) {
    EXPECT_EQ(std::system(("unzip -tqq '" + scratch.Path("Big.zip") + "' >/dev/null").c_str()), 0)
        << "an archive that stays is complete";
  }
}

}  // namespace
