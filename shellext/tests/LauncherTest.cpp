// The launcher program as file managers run it, with recording stand-ins of the
// programs it starts.
#include <gtest/gtest.h>

#include "LauncherStubs.h"
#include "InPlaceListFile.h"

using namespace cntxmenu_test;

namespace {

// Each test gets a private desktop with every command option on, and a launcher copy beside stubs
// in root/bin. desktop_ is declared before stubs_, so its root already exists when stubs_ is built
// from it.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.SetAllOptionsOn();
    // An upper-case ".ZIP" is offered unzip, while "notes.zip.txt", with ".zip" only in the
    // middle, is refused it below.
    WriteText(F("data/Report.ZIP"), "PK");
    WriteText(F("data/notes.zip.txt"), "text");
    fs::create_directories(F("data/Photos"));
    for (const char* name : {"r1.txt", "r2.txt", "r3.txt"}) WriteText(F("data/Reports") + "/" + name, "r");
  }
  std::string F(const std::string& relative) const { return (desktop_.files() / relative).string(); }

  // Runs the launcher with its stdout captured; folder, when given, becomes the working folder
  // that relative paths resolve against.
  ProcessResult Launch(const std::vector<std::string>& words, const fs::path& folder = {}) {
    std::vector<std::string> argv{stubs_.launcher().string()};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProcess(argv, folder);
  }
  // The stubs delete each list file they receive, so any file left here was written by the
  // launcher and never handed on.
  std::vector<std::string> ListFilesLeft() const { return desktop_.FilesUnder(desktop_.listFolder()); }

  PrivateDesktop desktop_;
  LauncherBesideStubs stubs_{desktop_.root() / "bin"};
};

TEST_F(LauncherTest, OneItemStartsTheProgramWithItsPathAndNumber) {
  // Zip command 1 starts the explorer and the others start the in-place program. The trailing
  // slash of "Photos/" is trimmed before the path is passed on.
  const struct {
    std::vector<std::string> words;
    const char* program;
    std::vector<std::string> argv;
  } cases[] = {
      {{"--run", "zip", "2", "--", F("data/Photos")}, "BrontalInPlace", {F("data/Photos"), "2"}},
      {{"--run", "zip", "1", "--", F("data/Photos")}, "BrontalExplorer", {F("data/Photos"), "1"}},
      {{"--run", "zip", "0", "--", F("data/Photos/")}, "BrontalInPlace", {F("data/Photos"), "0"}},
      {{"--run", "unzip", "1", "--", F("data/Report.ZIP")}, "BrontalInPlace",
       {F("data/Report.ZIP"), "1"}},
  };
  for (const auto& c : cases) {
    // Clearing the records makes Record wait for this case's start, not find the previous case's
    // done mark.
    stubs_.ClearRecords();
    ASSERT_EQ(Launch(c.words).status, 0) << c.words[1] << " " << c.words[2];
    const auto record = stubs_.Record(c.program);
    ASSERT_TRUE(record) << c.program << " was not started";
    EXPECT_EQ(record->argv, c.argv);
    // A single item is passed directly, so no list file is written.
    EXPECT_TRUE(record->list.empty());
  }
  EXPECT_TRUE(ListFilesLeft().empty());
}

TEST_F(LauncherTest, SeveralItemsGoThroughAPrivateListFile) {
  // The paths are given out of name order, to show that the list keeps the order of the command
  // line.
  const std::vector<std::string> reports = {F("data/Reports/r3.txt"), F("data/Reports/r1.txt"),
                                            F("data/Reports/r2.txt")};
  const struct {
    const char* number;
    const char* program;
    int32_t kind;
  } cases[] = {{"0", "BrontalInPlace", 0}, {"1", "BrontalExplorer", 0}, {"2", "BrontalInPlace", 1}};
  for (const auto& c : cases) {
    stubs_.ClearRecords();
    std::vector<std::string> words{"--run", "zip", c.number, "--"};
    words.insert(words.end(), reports.begin(), reports.end());
    ASSERT_EQ(Launch(words).status, 0);
    const auto record = stubs_.Record(c.program);
    ASSERT_TRUE(record) << c.program << " was not started";
    ASSERT_EQ(record->argv.size(), 2u);
    // The list is written in the brontal folder under XDG_RUNTIME_DIR, with the fixed name prefix
    // the stub matches.
    EXPECT_EQ(fs::path(record->argv[0]).parent_path(), desktop_.listFolder());
    EXPECT_TRUE(fs::path(record->argv[0]).filename().string().starts_with("_brontal_inplace_list-"));
    EXPECT_EQ(record->argv[1], c.number);
    // stat prints the list's mode and then its folder's: an owner-only file in an owner-only
    // folder.
    EXPECT_EQ(record->modes, "600\n700\n");
    const std::vector<uint8_t> bytes(record->list.begin(), record->list.end());
    const auto list = inplace_list::Decode(bytes);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->kind, c.kind);
    EXPECT_EQ(list->paths, reports);
  }
}

TEST_F(LauncherTest, RelativePathsAreTakenFromTheWorkingFolder) {
  WriteText(F("work/a"), "a");
  WriteText(F("work/b"), "b");
  // Relative names are resolved against the working folder the launcher runs in.
  ASSERT_EQ(Launch({"--run", "zip", "0", "--", "a", "b"}, F("work")).status, 0);
  const auto record = stubs_.Record("BrontalInPlace");
  ASSERT_TRUE(record);
  const std::vector<uint8_t> bytes(record->list.begin(), record->list.end());
  const auto list = inplace_list::Decode(bytes);
  ASSERT_TRUE(list);
  // The list holds the absolute paths, in the order given.
  EXPECT_EQ(list->paths, (std::vector<std::string>{F("work/a"), F("work/b")}));
}

TEST_F(LauncherTest, RefusedCommandsStartNothingAndWriteNothing) {
  // 4101 bytes, long enough to be refused.
  const std::string longPath = "/" + std::string(4100, 'x');
  const struct {
    const char* name;
    std::vector<std::string> words;
  } cases[] = {
      {"unzip on a non-ZIP", {"--run", "unzip", "1", "--", F("data/notes.zip.txt")}},
      {"zip on a single ZIP", {"--run", "zip", "2", "--", F("data/Report.ZIP")}},
      {"unzip on several", {"--run", "unzip", "0", "--", F("data/Report.ZIP"), F("data/Photos")}},
      {"command 3", {"--run", "zip", "3", "--", F("data/Photos")}},
      {"a missing path", {"--run", "zip", "0", "--", F("data/Photos"), F("data/missing.txt")}},
      {"a path past the list's limit", {"--run", "zip", "0", "--", F("data/Photos"), longPath}},
  };
  for (const auto& c : cases) {
    // Status 2 is kLaunchRefused: the mode and number parsed, but the selection or a path was
    // rejected.
    EXPECT_EQ(Launch(c.words).status, 2) << c.name;
  }
  // Turning off the option behind command 0 refuses it, even though the selection fits.
  desktop_.SetOptions({{"UseAddMenuItem1", 0}});
  EXPECT_EQ(Launch({"--run", "zip", "0", "--", F("data/Photos"), F("data/Report.ZIP")}).status, 2)
      << "a command switched off";
  desktop_.SetOptions({{"UseAddMenuItem1", 1}, {"MenusUsage", 0}});
  // With MenusUsage off, no command is offered at all.
  EXPECT_EQ(Launch({"--run", "zip", "0", "--", F("data/Photos")}).status, 2) << "menus off";

  // Status 1 is kLaunchUsage: a missing separator and an unknown mode word are rejected before any
  // path is examined.
  EXPECT_EQ(Launch({"--run", "zip", "0", F("data/Photos")}).status, 1) << "no separator";
  EXPECT_EQ(Launch({"--run", "tar", "0", "--", F("data/Photos")}).status, 1) << "unknown mode";

  // One accepted command of each program after them, waited for: a refused one
  // that had started a program would be among its starts before it.
  desktop_.SetAllOptionsOn();
  ASSERT_EQ(Launch({"--run", "zip", "2", "--", F("data/Photos")}).status, 0);
  ASSERT_EQ(Launch({"--run", "zip", "1", "--", F("data/Photos")}).status, 0);
  // Each program's starts must hold exactly this one path.
  for (const char* program : {"BrontalInPlace", "BrontalExplorer"}) {
    ASSERT_TRUE(stubs_.Record(program)) << program << " was not started";
    EXPECT_EQ(stubs_.Starts(program), std::vector<std::string>{F("data/Photos")}) << program;
  }
  // No refused or accepted run leaves a list file behind.
  EXPECT_TRUE(ListFilesLeft().empty());
}

TEST_F(LauncherTest, MenuPrintsTheModelAsJson) {
  // With unzip item 2 off, only commands 0 and 2 remain; the numbers keep their places rather than
  // closing the gap.
  desktop_.SetOptions({{"CascadeMenus", 1}, {"UseExtractionMenuItem2", 0}});
  // ShowIconswMenus is not set here, so the icon value is empty.
  EXPECT_EQ(Launch({"--menu", "--", F("data/Report.ZIP")}).out,
            "{\"mode\":\"unzip\",\"cascade\":true,\"caption\":\"UnZip-In-Place, by Brontal\","
            "\"icon\":\"\",\"commands\":["
            "{\"number\":0,\"label\":\"Brontal UnZIP-In-Place to...\",\"help\":\"Extract ZIP to a "
            "specified location using Brontal Zip-In-Place v2.5 Opens a BrowseTo dialog.\"},"
            "{\"number\":2,\"label\":\"Brontal UnZIP to Report/\",\"help\":\"Extract ZIP to the "
            "specified folder using Brontal Zip-In-Place v2.5 Destination folder will be created "
            "if it does not exist.\"}]}\n");
  // Names are escaped; icons point beside the launcher.
  WriteText(F("data/say \"hi\"\t.txt"), "x");
  // For a non-ZIP file with add items 1 and 2 off, the menu's labels include the item built from
  // the file's name, where the quotes and the tab must come out escaped.
  desktop_.SetOptions({{"ShowIconswMenus", 1}, {"UseAddMenuItem1", 0}, {"UseAddMenuItem2", 0}});
  const std::string out = Launch({"--menu", "--", F("data/say \"hi\"\t.txt")}).out;
  EXPECT_NE(out.find("\"label\":\"Brontal Zip-In-Place to 'say \\\"hi\\\"\\u0009.zip'\""),
            std::string::npos) << out;
  EXPECT_NE(out.find("\"icon\":\"" + (desktop_.root() / "bin/brontal-cntxmenu.svg").string() + "\""),
            std::string::npos) << out;
  desktop_.SetOptions({{"MenusUsage", 0}});
  // With menus switched off, the output is the bare {} line.
  EXPECT_EQ(Launch({"--menu", "--", F("data/Report.ZIP")}).out, "{}\n");
}

}  // namespace
