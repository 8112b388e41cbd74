/*
 * Runs the built in-place program as a child process and checks what it leaves on disk, which
 * folders it asks to open and that its stored settings stay as they were. RunProgram spawns any
 * command found on PATH, optionally in a given working folder, and polls until it exits or a
 * deadline passes. ReadStored snapshots six numeric options and two window placements from the
 * program's profile. StoreContraryOptions writes values that would change a one-click run if that
 * run read them, so a test can store them, take a snapshot, run the program and compare the
 * snapshot afterwards.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "InPlaceListFile.h"
#include "InPlaceStrings.h"
#include "InPlaceTestSupport.h"
#include "ProgramProfile.h"
#include "TestPaths.h"
#include "WholeFile.h"

extern char** environ;

namespace {

using namespace inplace_test;

// Runs a program with the test's environment (PATH with the recording
// xdg-open first); its exit status, or -1 when it had to be stopped.
int RunProgram(std::vector<std::string> args, const std::string& folder = {}, int seconds = 120) {
  // args is taken by value, so its strings can be written through data() and stay alive until the
  // spawn has copied them.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The working folder is set only when one is given; otherwise the child starts in the test's own
  // folder.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns -2, which is kept apart from -1 for a stopped or signalled child.
  if (error != 0) return -2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (true) {
    int status = 0;
    // WNOHANG makes this a poll rather than a wait. A child ended by a signal is not WIFEXITED and
    // also gives -1.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The child is waited on after being killed, so no zombie is left behind.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

const std::string kProgram = std::string(BRONTAL_BIN_DIR) + "/BrontalInPlace";

// Runs through sh because command -v is a shell builtin. Exit status 0 means unzip is on PATH.
bool HasUnzip() { return RunProgram({"sh", "-c", "command -v unzip >/dev/null"}) == 0; }

// Every stored value the one-click runs must leave alone.
struct StoredState {
  // One value for each name in ReadStored, in that order. A missing key reads as 99, so a key that
  // appears or disappears also changes the snapshot.
  std::vector<uint32_t> numbers;
  std::vector<uint8_t> unzipPlacement, zipPlacement;
  // The defaulted comparison compares all three members, so any changed value or placement byte
  // makes two snapshots unequal.
  bool operator==(const StoredState&) const = default;
};

StoredState ReadStored() {
  const CProgramProfile profile(kInPlaceAppProfileTitle);
  StoredState state;
  for (const auto& [section, name] :
       {std::pair{"Settings\\TesselSmallUnZipMfcDlg", "DeleteOriginalZIP"},
        {"Settings\\TesselSmallUnZipMfcDlg", "OverwriteExistingFiles"},
        {"Settings\\TesselSmallUnZipMfcDlg", "RecreateOriginalFolders"},
        {"Settings\\SmallZipInPlace", "DeleteOriginalFiles"},
        {"Settings\\SmallZipInPlace", "RecursiveThruFolders"},
        {"Settings\\SmallZipInPlace", "UseRelativePaths"}})
    state.numbers.push_back(profile.GetInt(section, name, 99));
  profile.GetBinary("SmallUnZIPInPlaceDlg", "WindowPlacement", &state.unzipPlacement);
  profile.GetBinary("SmallZIPInPlaceDlg", "WindowPlacement", &state.zipPlacement);
  return state;
}

// Stored choices that would change the one-click runs if they were used.
void StoreContraryOptions() {
  const CProgramProfile profile(kInPlaceAppProfileTitle);
  profile.WriteInt("Settings\\TesselSmallUnZipMfcDlg", "DeleteOriginalZIP", 1);
  profile.WriteInt("Settings\\TesselSmallUnZipMfcDlg", "RecreateOriginalFolders", 0);
  profile.WriteInt("Settings\\SmallZipInPlace", "DeleteOriginalFiles", 1);
  profile.WriteInt("Settings\\SmallZipInPlace", "UseRelativePaths", 1);
  // A 44-byte placement filled with 7, written so that any rewrite of either window placement
  // would show.
  const std::vector<uint8_t> placement(44, 7);
  profile.WriteBinary("SmallUnZIPInPlaceDlg", "WindowPlacement", placement.data(), placement.size());
  profile.WriteBinary("SmallZIPInPlaceDlg", "WindowPlacement", placement.data(), placement.size());
}

TEST(InPlaceProgram, OneClickUnzipGivesWhatUnzipGivesAndKeepsTheSettings) {
  if (!HasUnzip()) GTEST_SKIP() << "unzip is not installed";
  Scratch scratch;
  StoreContraryOptions();
  const StoredState before = ReadStored();
  // The system unzip extracts the fixture to build the tree the program's output must match.
  ASSERT_EQ(RunProgram({"unzip", "-qq", ZipFixture("folders.zip"), "-d", scratch.Path("expected")}), 0);
  const auto expected = Tree(scratch.Path("expected"));

  fs::create_directories(scratch.Path("one"));
  fs::create_directories(scratch.Path("two"));
  // The upper-case extension checks that Folders.ZIP is handled like folders.zip.
  const std::string one = scratch.Copy(ZipFixture("folders.zip"), "one/Folders.ZIP");
  const std::string two = scratch.Copy(ZipFixture("folders.zip"), "two/folders.zip");
  // Kind 1 extracts beside the archive, so the folder "one" also holds the archive, which is
  // erased from the tree before comparing.
  EXPECT_EQ(RunProgram({kProgram, one, "1"}), 0);
  // Started in folder "two" with a bare file name, kind 2 must resolve the name against the
  // working folder and extract into two/folders.
  EXPECT_EQ(RunProgram({kProgram, "folders.zip", "2"}, scratch.Path("two")), 0) << "a relative path";

  auto inOne = Tree(scratch.Path("one"));
  inOne.erase("Folders.ZIP");
  EXPECT_EQ(inOne, expected);
  EXPECT_EQ(Tree(scratch.Path("two/folders")), expected);
  // Opened lists the folders that the recording xdg-open was asked to show, in order and with a
  // trailing slash.
  EXPECT_EQ(scratch.Opened(),
            (std::vector<std::string>{scratch.Path("one/"), scratch.Path("two/folders/")}));
  EXPECT_TRUE(fs::exists(one) && fs::exists(two)) << "the stored delete choice is not used";
  EXPECT_EQ(ReadStored(), before);
}

// On a machine where nothing opens folders the unzip is done all the same, and
// the program ends: no box about a missing application waits for an OK.
TEST(InPlaceProgram, WithNoFileManagerAOneClickUnzipEndsWithoutABox) {
  Scratch scratch;
  const std::string opener = scratch.BinFolder() + "/xdg-open";
  std::ofstream(opener, std::ios::trunc) << "#!/bin/sh\nexit 3\n";  // xdg-open's "no program for this"
  // owner_all makes the fake opener executable for the test's user.
  fs::permissions(opener, fs::perms::owner_all);
  fs::create_directories(scratch.Path("one"));
  const std::string archive = scratch.Copy(ZipFixture("folders.zip"), "one/folders.zip");
  // The 30-second deadline ends a run that hangs, and such a run returns -1.
  EXPECT_EQ(RunProgram({kProgram, archive, "1"}, {}, 30), 0) << "-1: stopped while it waited on the user";
  // More than one entry means files were extracted beside the archive.
  EXPECT_GT(Tree(scratch.Path("one")).size(), 1u);
}

// Where nothing opens folders, the unzipped folder's note on stderr names what
// is missing (a file manager), not a file name extension a folder does not have.
TEST(InPlaceProgram, AFolderThatCannotBeShownIsToldAsNoFileManager) {
  Scratch scratch;
  const std::string opener = scratch.BinFolder() + "/xdg-open";
  std::ofstream(opener, std::ios::trunc) << "#!/bin/sh\nexit 3\n";  // xdg-open's "no program for this"
  fs::permissions(opener, fs::perms::owner_all);
  fs::create_directories(scratch.Path("one"));
  const std::string archive = scratch.Copy(ZipFixture("folders.zip"), "one/folders.zip");
  const std::string said = scratch.Path("said.txt");
  // In the shell script $0 is the program, $1 the archive and $2 the file for stderr. exec runs
  // the program with the archive and kind 1, and its stderr goes to said.txt.
  EXPECT_EQ(RunProgram({"sh", "-c", "exec \"$0\" \"$1\" 1 2>\"$2\"", kProgram, archive, said}, {}, 30), 0);
  const std::string text = WholeFile(said);
  EXPECT_NE(text.find("The folder " + scratch.Path("one/") + " was not shown: no file manager"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("extension"), std::string::npos) << text;
}

TEST(InPlaceProgram, FolderWithTwoBecomesAZipBesideIt) {
  Scratch scratch;
  fs::create_directories(scratch.Path("Photos/2026"));
  std::ofstream(scratch.Path("Photos/a.txt")) << "alpha";
  // A 5000-byte file in a subfolder checks that recursion and deflate both take place.
  std::ofstream(scratch.Path("Photos/2026/b.txt")) << std::string(5000, 'b');
  StoreContraryOptions();
  const StoredState before = ReadStored();
  EXPECT_EQ(RunProgram({kProgram, scratch.Path("Photos"), "2"}), 0);
  ASSERT_TRUE(fs::exists(scratch.Path("Photos.zip")));
  EXPECT_TRUE(fs::exists(scratch.Path("Photos/a.txt"))) << "nothing is deleted";
  EXPECT_EQ(ReadStored(), before);
  if (!HasUnzip()) GTEST_SKIP() << "unzip is not installed: the archive is not checked by it";
  EXPECT_EQ(RunProgram({"unzip", "-tqq", scratch.Path("Photos.zip")}), 0);
  ASSERT_EQ(RunProgram({"unzip", "-qq", scratch.Path("Photos.zip"), "-d", scratch.Path("check")}), 0);
  size_t files = 0;
  for (const auto& [name, content] : Tree(scratch.Path("check"))) {
    files += 1;
    // Each entry name ends with the Photos folder path, so the zipped folder's own name is kept
    // inside the archive.
    EXPECT_TRUE(name.ends_with("Photos/a.txt") || name.ends_with("Photos/2026/b.txt")) << name;
  }
  EXPECT_EQ(files, 2u);
}

TEST(InPlaceProgram, KindOneListZipsAtOnceAndOnlyItsListGoes) {
  Scratch scratch;
  fs::create_directories(scratch.Path("job/sub"));
  std::ofstream(scratch.Path("job/a.txt")) << "alpha";
  std::ofstream(scratch.Path("job/sub/c.txt")) << "gamma";
  // Two list files are written: one of kind 1, which is passed to the program, and one of kind 0,
  // which is never passed.
  const std::string list = inplace_list::Write({1, {scratch.Path("job/a.txt"), scratch.Path("job/sub")}});
  const std::string other = inplace_list::Write({0, {scratch.Path("job/a.txt")}});
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(RunProgram({kProgram, list, "0"}), 0);
  EXPECT_TRUE(fs::exists(scratch.Path("job/job.zip")));
  // Only the list the program was given is removed. The other list stays, so the test removes it
  // at the end.
  EXPECT_FALSE(fs::exists(list));
  EXPECT_TRUE(fs::exists(other));
  fs::remove(other);
}

}  // namespace
