/*
 * Checks how the explorer's settings object stores itself in a per-test hive. A first Load and
 * Save must write exactly the defaults listed in the two Stored tables. Values written directly
 * through the profile must survive a Load and Save. Particular setters for the filter, volume
 * size, session password, folder slots and autostart must reach storage, or stay out of it, as
 * each test expects. The fixture gives each test a fresh TemporaryHive and points the XDG config
 * variables into it, so tests share no stored state. A last test checks the install values written
 * at the root of the explorer's profile key.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DesktopEntry.h"
#include "ProgramSettings.h"
#include "Registry.h"
#include "TemporaryHive.h"
#include "WholeFile.h"

namespace {

// One stored value: the group it sits in under Settings, its value name, and a number. In kNumbers
// the number is the expected first-run value. In kTexts it is a flag saying whether the default is
// a folder path rather than empty.
struct Stored {
  const char* group;
  const char* name;
  uint32_t defaultValue;
};

// Every DWORD the explorer keeps, spelled as other programs read them.
const Stored kNumbers[] = {
    {"OptionsPanels", "Runtimes", 1},  // written as 1 by every save
    {"OptionsPanels", "ArchiveType", 4096},
    {"OptionsPanels", "CompressionAlg", 0},
    {"OptionsPanels", "ZipRecursive", 1},
    {"OptionsPanels", "MaskPasswrd", 0},
    {"OptionsPanels", "OpenViewFileMode", 257},
    {"OptionsPanels", "AddFilesValueMode", 0},
    {"OptionsPanels", "AddFilesIndexInCombo", 1},
    {"OptionsPanels", "CompressionValueMode", 7},
    {"OptionsPanels", "CompressionIndexInCombo", 2},
    {"OptionsPanels", "AddFilesActionValueMode", 4},
    {"OptionsPanels", "AddFilesActionIndexInCombo", 0},
    {"OptionsPanels", "EncryptionUsed", 0},
    {"OptionsPanels", "ForceDosNames", 0},
    {"OptionsPanels", "BoostCompressionWithEnhancedDeflate", 0},
    {"OptionsPanels", "ListViewExtendedFlags", 33},
    {"StartUpOptions", "SaveSettingsOnExit", 1},
    {"StartUpOptions", "StartUpMode", 20},
    {"StartUpOptions", "StartUpCheckShowDlg", 1},
    {"StartUpOptions", "StartUpShowSplashScreenDlg", 1},
    {"PromptDialogOptions", "PromptOnZipCommand", 1},
    {"PromptDialogOptions", "PromptOnViewCommand", 1},
    {"AutoStartOptions", "AnimateTrayIcon", 0},
    {"AutoStartOptions", "AutoLoadAtStartUp", 0},
    {"AutoStartOptions", "AlwaysMinimizeToTrayIcon", 0},
    {"AutoStartOptions", "AlwaysOpenZipFilesInNewInstance", 0},
    {"ExtractionOptions", "ExtractFilesMode", 768},
    {"ExtractionOptions", "ExtractRecurseFlag", 1},
    {"ExtractionOptions", "ExtractRecreateFolders", 1},
    {"ExtractionOptions", "ExtractOpenUnZipFolder", 1},
    {"ExtractionOptions", "ExtractOverWriteFilesMode", 0},
    {"ShellCntxMenuOptions", "ShellCntxMenusUsage", 0},
    {"ShellCntxMenuOptions", "ShellCntxShowIconswMenus", 0},
    {"ShellCntxMenuOptions", "ShellCntxCascadeMenus", 0},
    {"ShellCntxMenuOptions", "ShellCntxUseAddMenuItem1", 1},
    {"ShellCntxMenuOptions", "ShellCntxUseAddMenuItem2", 1},
    {"ShellCntxMenuOptions", "ShellCntxUseAddMenuItem3", 1},
    {"ShellCntxMenuOptions", "ShellCntxUseExtractionMenuItem1", 1},
    {"ShellCntxMenuOptions", "ShellCntxUseExtractionMenuItem2", 1},
    {"ShellCntxMenuOptions", "ShellCntxUseExtractionMenuItem3", 1},
    {"MultiVolumeOptions", "UseMVolSettings", 0},
    {"MultiVolumeOptions", "MVolFormatMedia", 0},
    {"MultiVolumeOptions", "MVolLowFormatMedia", 0},
    {"MultiVolumeOptions", "MVolWipeMediaFlag", 0},
    {"MultiVolumeOptions", "MVolForceZipCDUpFront", 0},
    {"MultiVolumeOptions", "MVolUsePredefinedSize", 1},
    {"MultiVolumeOptions", "MVolCreateMVZipFilesOnRemovable", 1},
    {"DefaultFolderOptions", "FolderIndxID0", 0},
    {"DefaultFolderOptions", "FolderIndxID1", 1},
    {"DefaultFolderOptions", "FolderIndxID2", 2},
    {"DefaultFolderOptions", "FolderLastUsed0", 0},
    {"DefaultFolderOptions", "FolderLastUsed1", 0},
    {"DefaultFolderOptions", "FolderLastUsed2", 0},
};

// Together with kNumbers this must name every value a save writes. The first-start test compares
// CountValues against the sum of both table sizes, so a newly stored value needs a row in one
// table or the other.
const Stored kTexts[] = {  // the default is empty, or a folder ending in "/" (defaultValue 1)
    {"OptionsPanels", "Last_NewZip_Folder", 1},
    {"OptionsPanels", "Last_OpenZip_Folder", 1},
    {"OptionsPanels", "Last_FavZip_Folder", 1},
    {"ExtractionOptions", "ExtractFilesFilterString", 0},
    {"MultiVolumeOptions", "MVolUserCustomSize", 0},
    {"LastDefaultOptions", "LastKnownRelPath", 0},
    {"LastDefaultOptions", "LastCopyMoveToFolder", 1},
    {"LastDefaultOptions", "LastFileViewAssociatedProgram", 0},
    {"DefaultFolderOptions", "DefaultTmpFldr", 1},
    {"DefaultFolderOptions", "DefaultArcFldr", 1},
    {"DefaultFolderOptions", "DefaultExtrFldr", 1},
    {"DefaultFolderOptions", "LastUsedFolderPath0", 0},
    {"DefaultFolderOptions", "LastUsedFolderPath1", 0},
    {"DefaultFolderOptions", "LastUsedFolderPath2", 0},
    {"DefaultFolderOptions", "AlwaysUseFolderPath0", 0},
    {"DefaultFolderOptions", "AlwaysUseFolderPath1", 0},
    {"DefaultFolderOptions", "AlwaysUseFolderPath2", 0},
};

// Turns a group into its section path. For example, "StartUpOptions" becomes
// "Settings\\StartUpOptions", one of the subkeys CountValues walks.
std::string Group(const char* group) { return std::string("Settings\\") + group; }

// Counts the values held in every direct subkey of the profile's Settings section. It enumerates
// subkeys by index until RegEnumKey stops succeeding, then enumerates each subkey's values the
// same way. Values stored directly in Settings, outside a group, are not counted. It gives 0 when
// Settings cannot be opened.
size_t CountValues(const CProgramProfile& profile) {
  size_t count = 0;
  std::string name;
  HKEY settings = nullptr;
  if (RegOpenKey(HKEY_CURRENT_USER, profile.SectionPath("Settings"), &settings) != ERROR_SUCCESS) return 0;
  for (uint32_t g = 0; RegEnumKey(settings, g, &name) == ERROR_SUCCESS; ++g) {
    HKEY group = nullptr;
    RegOpenKey(settings, name, &group);
    std::string value;
    for (uint32_t v = 0; RegEnumValue(group, v, &value) == ERROR_SUCCESS; ++v) ++count;
    RegCloseKey(group);
  }
  RegCloseKey(settings);
  return count;
}

class ProgramSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Autostart entries go to private folders; the system one is writable (as
    // for root) so that a test sees it stays untouched.
    setenv("XDG_CONFIG_HOME", (hive_.folder() + "/config").c_str(), 1);
    // The autostart test creates the xdg folder under the hive and uses it as the system-wide
    // autostart location.
    setenv("XDG_CONFIG_DIRS", (hive_.folder() + "/xdg").c_str(), 1);
  }
  // Both variables are unset, so no later test in the process sees this test's folders.
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
  }
  // The hive is constructed before SetUp runs, so its folder already exists when the XDG paths are
  // built from it.
  TemporaryHive hive_;
};

// Load and Save both report 1 here. HasRunBefore is false during the first load and true for a
// second object loading the same hive, so the first start leaves its mark behind.
TEST_F(ProgramSettingsTest, AFirstStartLoadsAndSavesEveryDefault) {
  CProgramSettings settings;
  std::vector<unsigned> statuses;
  // The sink records ids in the order they are reported. The list must equal exactly the two ids
  // shown, in that order, so Load and Save together report no more and no fewer.
  settings.SetStatusSink([&](unsigned id) { statuses.push_back(id); });
  EXPECT_EQ(settings.Load(), 1);
  EXPECT_FALSE(settings.HasRunBefore());
  EXPECT_EQ(settings.GetStartUpMode(), 20);
  EXPECT_EQ(settings.GetStartUpCheckShowDlg(), 1) << "the stored choice applies without the dialog";
  EXPECT_EQ(settings.Save(), 1);
  EXPECT_EQ(statuses, (std::vector<unsigned>{227, 222}));

  const CProgramProfile& profile = settings.Profile();
  for (const Stored& value : kNumbers)
    EXPECT_EQ(profile.GetInt(Group(value.group), value.name, 0xDEAD), value.defaultValue) << value.name;
  for (const Stored& value : kTexts) {
    const std::string text = profile.GetString(Group(value.group), value.name, "missing");
    // A folder default must be non-empty, begin with '/' and end with '/'. Any other text value
    // must read back empty, not as the "missing" fallback.
    if (value.defaultValue)
      EXPECT_TRUE(!text.empty() && text.front() == '/' && text.back() == '/') << value.name << ": " << text;
    else
      EXPECT_EQ(text, "") << value.name;
  }
  EXPECT_EQ(CountValues(profile), std::size(kNumbers) + std::size(kTexts)) << "nothing else is stored";

  CProgramSettings again;
  again.Load();
  EXPECT_TRUE(again.HasRunBefore());
}

// Each number is written as 1000, 1001, and so on in table order. Each text is written as "/ü/"
// plus its name, so it carries a non-ASCII character. The values are then loaded, and the Settings
// section is deleted before saving, so whatever is found afterwards must come from the in-memory
// copy.
TEST_F(ProgramSettingsTest, EveryStoredValueRoundTrips) {
  const CProgramProfile profile(kExplorerProfileTitle);
  uint32_t distinct = 1000;
  for (const Stored& value : kNumbers) profile.WriteInt(Group(value.group), value.name, distinct++);
  for (const Stored& value : kTexts)
    profile.WriteString(Group(value.group), value.name, std::string("/ü/") + value.name);

  CProgramSettings settings;
  settings.Load();
  ASSERT_TRUE(profile.DeleteSection("Settings"));
  settings.Save();

  distinct = 1000;
  for (const Stored& value : kNumbers) {
    // Runtimes comes back as 1 whatever was written. The first row is written as 1000 but reads 1,
    // while ArchiveType is written as 1001 and reads 1001.
    const uint32_t expected = std::string(value.name) == "Runtimes" ? 1 : distinct;
    EXPECT_EQ(profile.GetInt(Group(value.group), value.name, 0), expected) << value.name;
    // distinct advances on every row, Runtimes included, so each expected number stays aligned
    // with the one written for that row.
    ++distinct;
  }
  for (const Stored& value : kTexts)
    EXPECT_EQ(profile.GetString(Group(value.group), value.name), std::string("/ü/") + value.name);
}

// The filter and the volume size are separate values and reload unchanged. The session password
// set before the save reloads empty.
TEST_F(ProgramSettingsTest, FilterAndVolumeSizeAreApartAndThePasswordStaysInMemory) {
  CProgramSettings settings;
  settings.Load();
  settings.SetExtractFilesFilter("*.txt");
  settings.SetMVolUserCustomSize("1,048,576");
  settings.SetSessionPassword("Pa55-w0rd-never-stored");
  settings.Save();
  registry::ReleaseIdleHives();

  CProgramSettings loaded;
  loaded.Load();
  EXPECT_EQ(loaded.GetExtractFilesFilter(), "*.txt");
  EXPECT_EQ(loaded.GetMVolUserCustomSize(), "1,048,576");
  EXPECT_EQ(loaded.GetSessionPassword(), "");

  // Every regular file in the hive folder is read as raw bytes and searched for part of the
  // password, so the check covers whatever files the hive keeps on disk.
  for (const auto& entry : std::filesystem::directory_iterator(hive_.folder())) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = WholeFile(entry.path());
    EXPECT_EQ(bytes.find("Pa55-w0rd"), std::string::npos) << entry.path();
  }
}

// After a change is saved and then reset, the Save at close must not write the old in-memory
// values back. The next load sees the defaults 20 and 7 (row 2), while HasRunBefore stays true, so
// a reset does not look like a first run.
TEST_F(ProgramSettingsTest, AResetIsNotUndoneByTheSaveAtExit) {
  CProgramSettings settings;
  settings.Load();
  settings.SetStartUpMode(18);
  settings.SetCompressionLevel(4, 9);
  settings.Save();

  ASSERT_TRUE(settings.ResetToDefaults());
  settings.Save();  // the frame saves when it closes
  CProgramSettings next;
  next.Load();
  EXPECT_EQ(next.GetStartUpMode(), 20);
  int row = -1;
  EXPECT_EQ(next.GetCompressionLevel(&row), 7);
  EXPECT_EQ(row, 2);
  EXPECT_TRUE(next.HasRunBefore());
}

TEST_F(ProgramSettingsTest, DefaultFolderSlots) {
  CProgramSettings settings;
  settings.Load();
  std::string folder = "untouched";
  int useLast = 7;
  // Slot 3 is past the three stored slots. It gives 0 and leaves both out parameters as they were.
  EXPECT_EQ(settings.GetDefaultFolder(3, &useLast, &folder), 0);
  EXPECT_EQ(folder, "untouched");
  EXPECT_EQ(useLast, 7);

  const std::string fixed = "/srv/archives/";
  const std::string last = "/home/u/Downloads/";
  // Slot 1 is first given a fixed folder with the flag cleared, then a last-used folder with the
  // flag set. The reload shows that both folders are kept side by side.
  settings.SetDefaultFolder(1, 0, &fixed);
  settings.SetDefaultFolder(1, 1, &last);
  // A null folder with the flag set changes only the flag. That is why slot 2 later reads back
  // with the flag set and an empty folder.
  settings.SetDefaultFolder(2, 1, nullptr);
  settings.SetDefaultFolder(5, 1, &last);
  settings.Save();

  CProgramSettings loaded;
  loaded.Load();
  // The result reads as the slot's use-last flag. Slots 1 and 2 were set to 1, and slot 0 keeps
  // its default of 0. With the flag set, the folder returned is the last-used one.
  EXPECT_EQ(loaded.GetDefaultFolder(1, &useLast, &folder), 1);
  EXPECT_EQ(folder, last);
  EXPECT_EQ(loaded.GetDefaultFolderSlot(1).fixedFolder, fixed);
  EXPECT_EQ(loaded.GetDefaultFolder(2, &useLast, &folder), 1);
  EXPECT_EQ(folder, "") << "flag set, no last folder yet";
  EXPECT_EQ(loaded.GetDefaultFolder(0, &useLast, &folder), 0);
}

// The option is the user's: it writes and removes only the user's own entry,
// even where the system-wide folder is writable (root), and leaves an entry
// there (another user's or the installer's) alone.
TEST_F(ProgramSettingsTest, StartingWithTheSystemIsTheUsersAutostartEntry) {
  // This file stands in the system-wide autostart folder created on the next line, writable as it
  // would be for root.
  const std::string systemEntry = hive_.folder() + "/xdg/autostart/brontal-explorer-v2.5.desktop";
  std::filesystem::create_directories(hive_.folder() + "/xdg/autostart");
  CProgramSettings settings;
  settings.Load();
  // The path contains a space, so the Exec value must come out quoted. The Exec checks below
  // expect it to parse back to the single path and to begin with '"'.
  settings.SetProgramPath("/opt/Brontal Suite/BrontalExplorer");
  EXPECT_EQ(settings.GetMinimizeToTray(), 0);
  // Turning on the start with the session also turns on minimising to the tray, as the reads on
  // either side show.
  settings.SetAutoLoadAtStartUp(1);
  EXPECT_EQ(settings.GetMinimizeToTray(), 1);
  EXPECT_EQ(settings.Save(), 1);

  const std::string entry = hive_.folder() + "/config/autostart/brontal-explorer-v2.5.desktop";
  ASSERT_TRUE(std::filesystem::exists(entry));
  EXPECT_FALSE(std::filesystem::exists(systemEntry));
  const std::string exec = shell::ReadDesktopEntryValue(entry, "Exec");
  EXPECT_EQ(shell::ParseExecValue(exec), (std::vector<std::string>{"/opt/Brontal Suite/BrontalExplorer"}));
  EXPECT_EQ(exec.front(), '"');

  // A system-wide entry is created only now. Turning the option off then removes the user's entry
  // and must leave this one in place.
  std::ofstream(systemEntry) << "[Desktop Entry]\n";
  settings.SetAutoLoadAtStartUp(0);
  EXPECT_EQ(settings.Save(), 1);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(std::filesystem::exists(systemEntry));
}

}  // namespace

#include "InstallInfo.h"

namespace {

// WriteInstallInfo writes the version and install folder into the empty section at the root of the
// profile key, and adds a trailing '/' to the folder given.
TEST(InstallInfo, VersionAndFolderUnderTheExplorersKey) {
  TemporaryHive hive;
  ASSERT_TRUE(WriteInstallInfo("/opt/brontal"));
  const CProgramProfile profile(kExplorerProfileTitle);
  EXPECT_EQ(profile.KeyPath(), "Software\\Brontal\\Brontal Explorer v2.5");
  EXPECT_EQ(profile.GetString("", "CurrentVersion"), "2.5.8727");
  EXPECT_EQ(profile.GetString("", "InstallationFolder"), "/opt/brontal/");
}

}  // namespace
