// The launcher registering the context menu, and an action it wrote run as
// its file manager runs it.
#include <gtest/gtest.h>

#include <array>

#include "ContextMenuOptions.h"
#include "DesktopEntry.h"
#include "ExtensionRegistration.h"
#include "InPlaceListFile.h"
#include "LauncherStubs.h"
#include "WholeFile.h"

using namespace cntxmenu_test;

namespace {

// Every command option on, matching what SetAllOptionsOn stores in the hive, so the registration
// includes all three zip and all three unzip commands.
ContextMenuOptions AllOn() {
  ContextMenuOptions options;
  options.usage = true;
  options.addItems = {true, true, true};
  options.extractionItems = {true, true, true};
  return options;
}

using LauncherRegistrationTest = RegistrationDesktopTest;

// The Dolphin zip action run as Dolphin runs it: %F becomes the selected paths.
TEST_F(LauncherRegistrationTest, DolphinZipActionHandsBothPathsToTheInPlaceProgram) {
  // The stubs are set up before registering, because the action files' Exec lines point at the
  // launcher copied into root/bin.
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  desktop_.SetAllOptionsOn();
  ASSERT_TRUE(RegisterContextMenu(AllOn(), {stubs.launcher().string(), ""}).ok);
  const std::string blank = (desktop_.files() / "two words.txt").string();
  const std::string quote = (desktop_.files() / "it's.txt").string();
  WriteText(blank, "a");
  WriteText(quote, "b");

  std::vector<std::string> argv;
  // Expands the Exec value as the file manager does: the %F field code becomes the two selected
  // paths as separate words, so the blank and the quote in the names reach the launcher unsplit.
  for (const std::string& word : shell::ParseExecValue(shell::ReadKeyFileValue(
           Dolphin() / "brontal-zip-many.desktop", "Desktop Action zip0", "Exec"))) {
    if (word == "%F") argv.insert(argv.end(), {blank, quote});
    else argv.push_back(word);
  }
  // Status 0 only says the launcher started a program; Record then waits for the stub's done mark.
  ASSERT_EQ(RunProcess(argv).status, 0);
  const auto record = stubs.Record("BrontalInPlace");
  ASSERT_TRUE(record);
  // With two items argv[0] is the list file's path and argv[1] the command number.
  EXPECT_EQ(record->argv.at(1), "0");
  const std::vector<uint8_t> bytes(record->list.begin(), record->list.end());
  const auto list = inplace_list::Decode(bytes);
  ASSERT_TRUE(list);
  // Zip command 0 writes list kind 0; only command 2 writes kind 1.
  EXPECT_EQ(list->kind, 0);
  EXPECT_EQ(list->paths, (std::vector<std::string>{blank, quote}));
}

// The program itself, as setup and the settings run it.
TEST_F(LauncherRegistrationTest, RegisterAndUnregisterThroughTheProgram) {
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  desktop_.SetAllOptionsOn();
  // CascadeMenus puts the actions in a submenu whose caption is checked below. ShowIconswMenus
  // makes each action's icon the SVG copied beside the launcher.
  desktop_.SetOptions({{"CascadeMenus", 1}, {"ShowIconswMenus", 1}});
  // A user action file exists beforehand, so unregistering must keep its own entries and restore
  // it in rewritten form instead of deleting it.
  WriteText(Uca(), kUserUca);
  const ProcessResult registered = RunProcess({stubs.launcher().string(), "--register"});
  EXPECT_EQ(registered.status, 0) << registered.out;
  // Each registered format prints a line naming it.
  for (const char* format : {"Dolphin:", "Nemo:", "Nautilus:", "Thunar:"})
    EXPECT_NE(registered.out.find(format), std::string::npos) << registered.out;
  EXPECT_EQ(shell::ReadKeyFileValue(Dolphin() / "brontal-zip-many.desktop", "Desktop Entry", "X-KDE-Submenu"),
            "Zip-In-Place, by Brontal");
  EXPECT_EQ(shell::ReadKeyFileValue(Dolphin() / "brontal-zip-many.desktop", "Desktop Action zip0", "Icon"),
            (desktop_.root() / "bin/brontal-cntxmenu.svg").string());
  EXPECT_NE(WholeFile(Uca()).find("<submenu>Zip-In-Place, by Brontal</submenu>"), std::string::npos);

  const ProcessResult unregistered = RunProcess({stubs.launcher().string(), "--unregister"});
  EXPECT_EQ(unregistered.status, 0) << unregistered.out;
  EXPECT_EQ(WholeFile(Uca()), AsRewritten(kUserUca));
  // After unregistering, the user's action file is the only file left under the private data and
  // config folders.
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"config/Thunar/uca.xml"});

  fs::create_directories(Dolphin());
  ASSERT_EQ(RunProcess({stubs.launcher().string(), "--register"}).status, 0);
  // Read and execute without write: the folder's files cannot be unlinked, so unregistering must
  // fail and name the file it left behind.
  fs::permissions(Dolphin(), fs::perms::owner_read | fs::perms::owner_exec);
  const ProcessResult blocked = RunProcess({stubs.launcher().string(), "--unregister"});
  // Write access is restored before any check, so the fixture can remove the folder even when an
  // expectation fails.
  fs::permissions(Dolphin(), fs::perms::owner_all);
  // Root ignores folder permissions, so there the removal succeeds and the checks would not hold.
  if (geteuid() != 0) {
    EXPECT_NE(blocked.status, 0) << "files that could not be removed remain";
    EXPECT_NE(blocked.out.find("brontal-zip-many.desktop"), std::string::npos) << blocked.out;
  }
}

// An account that never had the suite's settings: --register writes the
// installation's options and with them the unzip commands too.
TEST_F(LauncherRegistrationTest, RegisterOnAFreshAccountWritesTheDefaultsWithTheUnzipCommands) {
  LauncherBesideStubs stubs(desktop_.root() / "bin");
  // The fixture's private hive starts without the suite's options.
  ASSERT_FALSE(ContextMenuOptionsStored());
  const ProcessResult registered = RunProcess({stubs.launcher().string(), "--register"});
  EXPECT_EQ(registered.status, 0) << registered.out;
  // This message must be absent, because the installation's defaults switch commands on.
  EXPECT_EQ(registered.out.find("switch them all off"), std::string::npos) << registered.out;
  EXPECT_TRUE(ContextMenuOptionsStored());
  const ContextMenuOptions options = ReadContextMenuOptions();
  EXPECT_TRUE(options.usage);
  EXPECT_EQ(options.extractionItems, (std::array<bool, 3>{true, true, true}));
  // The unzip action file exists only because the defaults enable the extraction items.
  EXPECT_TRUE(fs::exists(Dolphin() / "brontal-unzip.desktop")) << registered.out;
  EXPECT_NE(WholeFile(Uca()).find("UnZIP"), std::string::npos);
}

}  // namespace
