// The option pages' rules without a display.
#include <gtest/gtest.h>

#include "CompressionOptionsModel.h"
#include "DirectoriesSettingsModel.h"
#include "GeneralSettingsModel.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "MultiVolumeSettingsModel.h"
#include "StartUpSettingsModel.h"
#include "ViewSettingsModel.h"
#include "ListColumns.h"
#include <set>
#include "TemporaryHive.h"
#include "DesktopEntry.h"
#include "ProgramProfile.h"
#include <optional>

namespace {

// Returns settings loaded from whatever hive the caller has already created. Each test makes a
// TemporaryHive before calling it, so the Load starts from an empty hive.
CProgramSettings FirstRun() {
  CProgramSettings settings;
  settings.Load();  // an empty hive: every default
  return settings;
}

}  // namespace

// The page shows the rows of the values the adds use; OK stores one row's index
// and value, so a visit plus OK never changes what an add does.
TEST(CompressionOptionsModel, ShowsTheRowsOfTheStoredValues) {
  TemporaryHive hive;
  // The four stored numbers are the row index and value pairs. shownPath and shownLevel are the
  // rows the page must display. A row whose value matches the stored value wins; failing that, a
  // valid stored index; failing both, row 0. In the first case, level index 2 with value 7 shows
  // row 3, so row 3 of kCompressionLevelChoices carries 7.
  struct Case {
    int pathIndex, pathValue, levelIndex, levelValue;
    int shownPath, shownLevel;
  } cases[] = {
      {1, 0, 2, 7, 0, 3},    // the first-run defaults disagree: the values win
      {1, 1, 4, 9, 1, 4},    // agreeing pairs
      {2, 42, 1, 42, 2, 1},  // a value no row has: the stored row
      {9, 42, -1, 42, 0, 0}, // neither: the first row
  };
  for (const Case& c : cases) {
    CProgramSettings settings = FirstRun();
    settings.SetAddFilesMode(c.pathIndex, c.pathValue);
    settings.SetCompressionLevel(c.levelIndex, c.levelValue);
    // Store writes back both the row index and that row's value. The getters below return the
    // value and put the row into their out parameter.
    const auto model = CompressionOptionsModel::Read(settings);
    EXPECT_EQ(model.pathModeRow, c.shownPath) << c.pathIndex << "/" << c.pathValue;
    EXPECT_EQ(model.levelRow, c.shownLevel) << c.levelIndex << "/" << c.levelValue;
    model.Store(settings);
    int row = -1;
    EXPECT_EQ(settings.GetAddFilesMode(&row), kPathModeChoices[c.shownPath].value);
    EXPECT_EQ(row, c.shownPath);
    EXPECT_EQ(settings.GetCompressionLevel(&row), kCompressionLevelChoices[c.shownLevel].value);
    EXPECT_EQ(row, c.shownLevel);
  }

  // First run: what the adds did before the visit they still do after it.
  CProgramSettings settings = FirstRun();
  // With a null out parameter, the getters return only the value.
  const int pathBefore = settings.GetAddFilesMode(nullptr);
  const int levelBefore = settings.GetCompressionLevel(nullptr);
  const int actionBefore = settings.GetAddFilesAction(nullptr);
  // A Read followed straight by Store, with no edits, must leave all three values the adds use
  // unchanged.
  CompressionOptionsModel::Read(settings).Store(settings);
  EXPECT_EQ(settings.GetAddFilesMode(nullptr), pathBefore);
  EXPECT_EQ(settings.GetCompressionLevel(nullptr), levelBefore);
  EXPECT_EQ(settings.GetAddFilesAction(nullptr), actionBefore);
}

// Each field of the model maps to one stored setting. Level row 4 stores 9, action row 1 stores 3,
// and the ticked boxes store 1. The password goes only to the session password, which an earlier
// test shows is never saved.
TEST(CompressionOptionsModel, ChoicesAndPasswordGoToTheRecord) {
  TemporaryHive hive;
  CProgramSettings settings = FirstRun();
  auto model = CompressionOptionsModel::Read(settings);
  // PasswordEnabled is false on a first run and true once the fields below are set.
  EXPECT_FALSE(model.PasswordEnabled());
  model.levelRow = 4;
  model.addActionRow = 1;
  model.encryption = 4;
  model.boost = model.recursive = model.hidePassword = true;
  model.password = "typed";
  EXPECT_TRUE(model.PasswordEnabled());
  model.Store(settings);
  EXPECT_EQ(settings.GetCompressionLevel(nullptr), 9);
  EXPECT_EQ(settings.GetAddFilesAction(nullptr), 3);
  EXPECT_EQ(settings.GetEncryptionUsed(), 4);
  EXPECT_EQ(settings.GetBoostCompression(), 1);
  EXPECT_EQ(settings.GetZipRecursive(), 1);
  EXPECT_EQ(settings.GetMaskPassword(), 1);
  EXPECT_EQ(settings.GetSessionPassword(), "typed");
  // An empty field clears the session password.
  model.password.clear();
  model.Store(settings);
  EXPECT_EQ(settings.GetSessionPassword(), "");
}

// Problem() gives an empty string when the page can be accepted. Commas and spaces between digit
// groups are accepted. Letters, an empty field and a 20-digit number are refused. 65535 is refused
// while 1,048,576 is accepted, so the smallest allowed size lies between the two.
TEST(MultiVolumeSettingsModel, SizeIsStoredAsTypedAndRefusedWhenNotASize) {
  TemporaryHive hive;
  CProgramSettings settings = FirstRun();
  // These removable-media choices are set before Read, so the Store below can show that it keeps
  // them.
  settings.SetMVolFormatMedia(1);
  settings.SetMVolWipeMediaFlag(1);
  auto model = MultiVolumeSettingsModel::Read(settings);
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"1,048,576", true}, {"2000000", true}, {"2 000 000", true}, {"abc", false},
               {"65535", false},    {"", false},       {"99999999999999999999", false}};
  model.useMultiVolume = true;
  for (const Case& c : cases) {
    model.volumeSize = c.text;
    EXPECT_EQ(model.Problem().empty(), c.accepted) << c.text;
  }
  // Switched off, the size is not used and not checked.
  model.useMultiVolume = false;
  EXPECT_TRUE(model.Problem().empty());

  model.useMultiVolume = true;
  model.volumeSize = "1,048,576";
  // The size is stored as typed, commas included.
  model.Store(settings);
  EXPECT_EQ(settings.GetUseMultiVolume(), 1);
  EXPECT_EQ(settings.GetMVolUserCustomSize(), "1,048,576");
  EXPECT_EQ(settings.GetMVolFormatMedia(), 1) << "removable-media choices kept as read";
  EXPECT_EQ(settings.GetMVolWipeMediaFlag(), 1);
  EXPECT_EQ(settings.GetMVolLowFormatMedia(), 0);
}

TEST(DirectoriesSettingsModel, EachSlotKeepsTheFolderItDoesNotShow) {
  TemporaryHive hive;
  CProgramSettings settings = FirstRun();
  for (int slot = 0; slot < 3; ++slot) {
    const std::string n = std::to_string(slot);
    // The fields are filled in order: the slot number, the use-last flag, the last-used folder and
    // the fixed folder. Only slot 1 has the flag cleared.
    settings.folderSlots[slot] = {slot, slot != 1, "/last/" + n, "/fixed/" + n};
  }
  auto model = DirectoriesSettingsModel::Read(settings);
  EXPECT_TRUE(model.slots[0].useLastUsed);
  EXPECT_EQ(model.slots[0].text, "/last/0") << "last-used shows the last-used folder";
  EXPECT_FALSE(model.slots[1].useLastUsed);
  EXPECT_EQ(model.slots[1].text, "/fixed/1");

  // Slot 0 unchanged; slot 2 switched to fixed without editing; slot 1 given a new fixed folder.
  model.slots[2].useLastUsed = false;
  model.slots[1].text = "/picked";
  model.Store(settings);
  EXPECT_EQ(settings.folderSlots[0].lastUsedFolder, "/last/0");
  EXPECT_EQ(settings.folderSlots[0].fixedFolder, "/fixed/0") << "the fixed folder stays";
  EXPECT_EQ(settings.folderSlots[1].fixedFolder, "/picked");
  EXPECT_EQ(settings.folderSlots[1].lastUsedFolder, "/last/1");
  EXPECT_EQ(settings.folderSlots[2].useLastUsed, 0);
  EXPECT_EQ(settings.folderSlots[2].fixedFolder, "/last/2") << "the shown folder becomes the fixed one";
}

TEST(StartUpSettingsModel, ModesAndTheForcedTrayRoundTrip) {
  TemporaryHive hive;
  // Stored modes 16, 18 and 19 are shown as they are. 17 and 0 are shown as 20, the first-run
  // default, and Store then writes 20.
  for (const auto& [stored, shown] : std::vector<std::pair<int, int>>{{16, 16}, {17, 20}, {18, 18}, {19, 19}, {0, 20}}) {
    CProgramSettings settings = FirstRun();
    settings.SetStartUpMode(stored);
    const auto model = StartUpSettingsModel::Read(settings);
    EXPECT_EQ(model.mode, shown) << stored;
    model.Store(settings);
    EXPECT_EQ(settings.GetStartUpMode(), shown) << stored;
  }
  // Starting with the session reads as minimising to the tray, and stores it.
  CProgramSettings settings = FirstRun();
  settings.SetAutoLoadAtStartUp(1);
  settings.SetAlwaysMinimizeToTray(0);
  settings.SetShowSplashScreen(1);
  settings.SetOpenInNewInstance(1);
  // With the start with the session switched on, the model reads minimise-to-tray as true even
  // though it is stored as 0, and Store writes 1. noSplash is the reverse of the stored splash
  // setting.
  auto model = StartUpSettingsModel::Read(settings);
  EXPECT_TRUE(model.minimizeToTray);
  EXPECT_FALSE(model.noSplash);
  model.Store(settings);
  EXPECT_EQ(settings.alwaysMinimizeToTrayIcon, 1);
  EXPECT_EQ(settings.GetShowSplashScreen(), 1) << "hidden boxes round-trip";
  EXPECT_EQ(settings.GetOpenInNewInstance(), 1);
}

TEST(ListAppearance, FlagsDecodeAndEncode) {
  // Decode(33) gives full-row and grid with double click. Encoding with the same starting flags
  // gives back 33 unchanged.
  const ListAppearance first = ListAppearance::Decode(33);  // the first run's flags
  EXPECT_TRUE(first.fullRow);
  EXPECT_TRUE(first.grid);
  EXPECT_FALSE(first.singleClick);
  EXPECT_EQ(first.underline, kUnderlineNever);
  EXPECT_EQ(first.Encode(33), 33);

  // Encode takes the original flags and changes only the bits it manages. Single click adds 0x48,
  // underline at the pointer adds 0x800 more, and always adds 0x1000 on top. Double click clears
  // all of 0x1848. For example, 0x21|0x848|0x4 with double click encodes as 0x25.
  struct Case {
    int flags;
    bool singleClick;
    int underline;
    int encoded;
  } cases[] = {
      {33, true, kUnderlineNever, 0x21 | 0x48},
      {33, true, kUnderlineAtPointer, 0x21 | 0x848},
      {33, true, kUnderlineAlways, 0x21 | 0x1848},
      {0x21 | 0x1848, true, kUnderlineNever, 0x21 | 0x48},  // of 0x1848 only 0x48 stays
      {0x21 | 0x1848, false, kUnderlineAlways, 0x21},       // double click clears 0x1848
      {0x21 | 0x848 | 0x4, false, kUnderlineAtPointer, 0x21 | 0x4},  // bits it does not manage stay
  };
  for (const Case& c : cases) {
    ListAppearance appearance = ListAppearance::Decode(c.flags);
    appearance.singleClick = c.singleClick;
    appearance.underline = c.underline;
    EXPECT_EQ(appearance.Encode(c.flags), c.encoded) << std::hex << c.flags;
    // Only single click keeps the underline choice in the flags. With double click, the encoding
    // drops it, so no round trip is checked.
    if (c.singleClick) {
      EXPECT_EQ(ListAppearance::Decode(c.encoded).underline, c.underline);
    }
  }
}

TEST(ListAppearance, DefaultColumnsFromAnyState) {
  for (const bool allShown : {false, true}) {
    std::set<int> shown;
    if (allShown)
      for (int kind = 0; kind < COL_COUNT; ++kind) shown.insert(kind);
    // Each returned command is applied as a toggle of the column at its row's position. Starting
    // with nothing shown, the toggles leave the five default columns. Starting with everything
    // shown, they leave those five plus Name and Encryption, which the commands do not change.
    for (const int command : DefaultColumnsCommands([&](int kind) { return shown.count(kind) != 0; }))
      for (const ListColumn& row : ListViewColumnTable())
        if (row.commandId == command && !shown.erase(row.position)) shown.insert(row.position);
    std::set<int> expected = {COL_TYPE, COL_MODIFIED, COL_ORIGINAL, COL_COMPRESSED, COL_PATH};
    if (allShown) expected.insert({COL_NAME, COL_ENCRYPTION});
    EXPECT_EQ(shown, expected) << allShown;
  }
}

namespace {

// Private desktop, menu and config folders for one test.
class XdgFolders {
 public:
  // The desktop folder is read from user-dirs.dirs, which is why the desktop launcher is later
  // expected under root/Desktop. XDG_CONFIG_HOME and XDG_DATA_HOME are overridden, and their old
  // values are kept.
  explicit XdgFolders(const std::string& root) : root_(root) {
    std::filesystem::create_directories(root + "/config");
    std::ofstream(root + "/config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << root << "/Desktop\"\n";
    Keep("XDG_CONFIG_HOME", root + "/config");
    Keep("XDG_DATA_HOME", root + "/data");
  }
  // Each kept variable is set back if it existed before, and unset if it did not.
  ~XdgFolders() {
    for (const auto& [name, value] : kept_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
  }

 private:
  void Keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    kept_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::string root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// Runs desktop-file-validate through the shell, with output discarded. A validation problem, or a
// missing tool, gives a non-zero status and so false.
bool Validates(const std::string& file) {
  return std::system(("desktop-file-validate '" + file + "' >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Launchers: (wanted, existed at start, deleted meanwhile) -> present after OK.
TEST(GeneralSettingsModel, LaunchersFollowTheBoxes) {
  // One settings object serves every case. For each case, a first Read gives the launcher paths,
  // which are then removed and, when the case says so, written again. A second Read records which
  // ones existed. An empty list from ApplyShortcuts means no problems.
  TemporaryHive hive;
  XdgFolders xdg(hive.folder());
  const std::string program = hive.folder() + "/bin/Brontal Explorer";  // a space to quote
  std::filesystem::create_directories(hive.folder() + "/bin");
  std::ofstream(program) << "#!/bin/sh\n";
  struct Case {
    bool wanted, existed, deletedMeanwhile, present;
  } cases[] = {
      {true, false, false, true},   // made
      {true, true, false, true},    // kept
      {true, true, true, false},    // deleted by hand while the sheet was open: not made again
      {false, true, false, false},  // deleted
      {false, false, false, false},
  };
  CProgramSettings settings = FirstRun();
  for (const Case& c : cases) {
    auto seed = GeneralSettingsModel::Read(settings);
    for (const std::string& file : seed.shortcut) {
      ASSERT_FALSE(file.empty());
      std::filesystem::remove(file);
      if (!c.existed) continue;
      std::filesystem::create_directories(std::filesystem::path(file).parent_path());
      ASSERT_EQ(shell::WriteDesktopEntry(file, program, {}, "x", "x"), 0);
    }
    auto model = GeneralSettingsModel::Read(settings);
    EXPECT_EQ(model.existed[0], c.existed);
    for (bool& wanted : model.wanted) wanted = c.wanted;
    // A launcher that existed at Read time but was deleted before applying is not recreated, even
    // though it is wanted.
    if (c.deletedMeanwhile)
      for (const std::string& file : model.shortcut) std::filesystem::remove(file);
    EXPECT_TRUE(model.ApplyShortcuts(program).empty());
    for (const std::string& file : model.shortcut) {
      EXPECT_EQ(std::filesystem::exists(file), c.present) << file;
      // Only a launcher that ApplyShortcuts made itself is checked with the validator.
      if (c.present && !c.existed) {
        EXPECT_TRUE(Validates(file)) << file;
      }
    }
  }
  EXPECT_EQ(GeneralSettingsModel::Read(settings).shortcut[GeneralSettingsModel::kDesktop],
            hive.folder() + "/Desktop/Brontal Explorer v2.5.desktop");
  // A folder that cannot be made is reported, not skipped silently.
  std::filesystem::remove_all(hive.folder() + "/data/applications");
  // A plain file where the applications folder should be makes the start-menu launcher impossible
  // to create, and that yields exactly one reported problem.
  std::ofstream(hive.folder() + "/data/applications") << "a file where the folder should be";
  auto model = GeneralSettingsModel::Read(settings);
  model.wanted[GeneralSettingsModel::kStartMenu] = true;
  EXPECT_EQ(model.ApplyShortcuts(program).size(), 1u);
}

TEST(GeneralSettingsModel, WarningAnswersOfBothProgramsAreResetOnlyWhenAsked) {
  TemporaryHive hive;
  CProgramSettings settings = FirstRun();
  // The profile of a second program, whose warning answers the reset must also clear.
  const CProgramProfile inPlace("Brontal InPlaceApp\\BrontalInPlace");
  auto seed = [&] {
    settings.Profile().WriteInt("Settings\\WarningMessageBxs", "FastExtraction", 1);
    inPlace.WriteInt("Settings\\WarningMessageBxs", "DeleteZippedFiles", 1);
  };
  seed();
  auto model = GeneralSettingsModel::Read(settings);
  EXPECT_FALSE(model.resetWarnings) << "starts unticked";
  // Unticked, the reset reports nothing and changes nothing. Ticked, it sets the answers in both
  // profiles to 0.
  EXPECT_TRUE(model.ApplyWarningReset(settings).empty());
  EXPECT_EQ(settings.Profile().GetInt("Settings\\WarningMessageBxs", "FastExtraction", 0), 1u);
  model.resetWarnings = true;
  EXPECT_TRUE(model.ApplyWarningReset(settings).empty());
  EXPECT_EQ(settings.Profile().GetInt("Settings\\WarningMessageBxs", "FastExtraction", 0), 0u);
  EXPECT_EQ(inPlace.GetInt("Settings\\WarningMessageBxs", "DeleteZippedFiles", 0), 0u);
}
