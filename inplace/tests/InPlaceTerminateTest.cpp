// Told to end (logout, `kill`, the uninstall) whatever it shows, the in-place
// program ends within two seconds and cleanly: a box or dialog as Cancel would
// leave it, a job as Stop would, with no half-written archive left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "InPlaceTestSupport.h"
#include "TerminatedProgram.h"

namespace {

using namespace inplace_test;

const std::string kProgram = std::string(BRONTAL_BIN_DIR) + "/BrontalInPlace";

bool HasUnzipProgram() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

TEST(InPlaceTerminate, BoxesAndDialogsEndAsCancel) {
  if (TerminatedProgram::WindowTitles().empty()) GTEST_SKIP() << "xwininfo missing (x11-utils)";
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
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TerminatedProgram program(argv);
    ASSERT_TRUE(program.WaitForWindow(c.window)) << c.state << "\n" << TerminatedProgram::WindowTitles()
                                                 << program.Errors();
    const auto status = program.Terminate();
    EXPECT_TRUE(program.EndedCleanly(status, c.cancelStatus))
        << c.state << ": " << TerminatedProgram::Describe(status) << "\n" << program.Errors();
  }
  EXPECT_EQ(Tree(scratch.Path("folders")).size(), 0u) << "nothing was extracted";
}

TEST(InPlaceTerminate, AJobStopsAsStopWouldAndLeavesNoPartialArchive) {
  if (TerminatedProgram::WindowTitles().empty()) GTEST_SKIP() << "xwininfo missing (x11-utils)";
  Scratch scratch;
  // Enough incompressible data that the job is still running when told to end.
  fs::create_directories(scratch.Path("Big"));
  std::mt19937_64 random(41);
  std::vector<uint64_t> block(1 << 17);
  for (int file = 0; file < 48; ++file) {
    for (uint64_t& word : block) word = random();
    std::ofstream(scratch.Path("Big/part" + std::to_string(file) + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  const auto before = Tree(scratch.Path("Big"));
  TerminatedProgram program({kProgram, scratch.Path("Big"), "2"});
  // The job has begun once its archive is being written.
  bool writing = false;
  for (int i = 0; i < 600 && !writing; ++i) {
    for (const auto& entry : fs::directory_iterator(scratch.root()))
      writing = writing || (entry.path().filename().string().rfind("Big", 0) == 0 && !entry.is_directory());
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto status = program.Terminate();
  EXPECT_TRUE(program.EndedCleanly(status, 0) || program.EndedCleanly(status, 1))
      << TerminatedProgram::Describe(status) << "\n" << program.Errors();
  EXPECT_EQ(Tree(scratch.Path("Big")), before) << "the files added stay as they were";
  for (const auto& entry : fs::directory_iterator(scratch.root())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() || name == "Big.zip" || name == "opened.txt") continue;
    ADD_FAILURE() << "left behind: " << name;
  }
  if (fs::exists(scratch.Path("Big.zip")) && HasUnzipProgram()) {
    EXPECT_EQ(std::system(("unzip -tqq '" + scratch.Path("Big.zip") + "' >/dev/null").c_str()), 0)
        << "an archive that stays is complete";
  }
}

}  // namespace
