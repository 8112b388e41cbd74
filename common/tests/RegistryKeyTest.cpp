/*
 * Checks CRegistryKey against a temporary hive, the per-program profile and its warning-box
 * section, and the INI reading and writing functions. The fixture's TemporaryHive is built before
 * the CRegistryKey under test. TearDown sets the explorer profile back because SetProgramProfile
 * changes program-wide state. The INI tests use a TemporaryHive only for its private folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProfileFile.h"
#include "ProgramProfile.h"
#include "RegistryKey.h"
#include "TemporaryHive.h"
#include "WarningBoxStore.h"

namespace {

class RegistryKeyTest : public ::testing::Test {
 protected:
  void TearDown() override { SetProgramProfile(kExplorerProfileTitle); }
  TemporaryHive hive_;
  CRegistryKey reg_;
};

// Quotes around key, name and value are removed and the key stays open afterwards; WriteDword with
// 1 as its last argument closes it, after which a write with no open key returns 0.
TEST_F(RegistryKeyTest, CreateAndWriteStringUnquotesAndKeepsTheKeyOpen) {
  EXPECT_EQ(reg_.CreateAndWriteString(HKEY_CURRENT_USER, "\"Software\\Brontal\\Q\"", "\"Name\"",
                                      "\"/opt/brontal/\""),
            1);
  EXPECT_NE(reg_.GetKey(), nullptr);
  EXPECT_EQ(reg_.WriteDword("Count", 3, 1), 1);
  EXPECT_EQ(reg_.GetKey(), nullptr);
  EXPECT_EQ(reg_.WriteDword("Count", 4, 0), 0) << "no current key after closing";
  // Key and value names match regardless of case, and a trailing separator on the key path is
  // accepted.
  EXPECT_EQ(reg_.ReadString(HKEY_CURRENT_USER, "software\\brontal\\q\\", "NAME"), "/opt/brontal/");

  // An empty text only creates the key.
  EXPECT_EQ(reg_.CreateAndWriteString(HKEY_CURRENT_USER, "Software\\Brontal\\Empty", "V", ""), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Brontal\\Empty", &key), ERROR_SUCCESS);
  std::string name;
  EXPECT_EQ(RegEnumValue(key, 0, &name), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  // Deleting the value, matched regardless of case, succeeds once and returns 0 the second time.
  EXPECT_EQ(reg_.DeleteValue(HKEY_CURRENT_USER, "Software\\Brontal\\Q", "name"), 1);
  EXPECT_EQ(reg_.DeleteValue(HKEY_CURRENT_USER, "Software\\Brontal\\Q", "name"), 0);
  EXPECT_EQ(reg_.ReadString(HKEY_CURRENT_USER, "Software\\Brontal\\Q", "Name"), "");
}

TEST_F(RegistryKeyTest, OpenModesAndGlobalStrings) {
  HKEY handle = nullptr;
  // Mode 0 returns 0 for a missing key and, for an existing one, makes the handle the current key.
  EXPECT_EQ(reg_.Open(HKEY_CURRENT_USER, "Software\\Missing", &handle, 0), 0);
  ASSERT_EQ(reg_.Create(HKEY_CURRENT_USER, "Software\\Brontal\\Open", 1), 1);
  ASSERT_EQ(reg_.Open(HKEY_CURRENT_USER, "Software\\Brontal\\Open", &handle, 0), 1);
  EXPECT_EQ(reg_.GetKey(), handle);
  EXPECT_EQ(reg_.WriteStringToKey(handle, "A", "x", 0), 1);
  EXPECT_EQ(reg_.Open(nullptr, {}, &handle, 1), 0) << "mode 1 gives the close result, 0 when closed";
  EXPECT_EQ(reg_.GetKey(), nullptr);
  // Mode 7 returns 0 even for an existing key.
  EXPECT_EQ(reg_.Open(HKEY_CURRENT_USER, "Software", &handle, 7), 0);

  EXPECT_EQ(reg_.WriteGlobalRegistryString(HKEY_CURRENT_USER, "Software\\Brontal\\G", "T", "abc"), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Brontal\\G", &key), ERROR_SUCCESS);
  std::vector<uint8_t> data;
  RegQueryValue(key, "T", nullptr, &data);
  EXPECT_EQ(data.size(), 4u) << "the terminator is counted";
  RegCloseKey(key);
  EXPECT_EQ(reg_.ReadString(HKEY_CURRENT_USER, "Software\\Brontal\\G", "T"), "abc");
  EXPECT_EQ(reg_.WriteGlobalRegistryString(HKEY_CLASSES_ROOT, ".zip", "", "x"), 0)
      << "file types belong to the shell layer";
}

TEST_F(RegistryKeyTest, DeleteKeyTreeReportsItsRealResult) {
  for (const char* path : {"Software\\T\\Doomed\\A\\B\\C", "Software\\T\\Kept", "Software\\T\\Flat"})
    ASSERT_EQ(reg_.Create(HKEY_CURRENT_USER, path, 1), 1);
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\T", &parent), ERROR_SUCCESS);

  // With 0 as the last argument a key with sub-keys is refused; with 1 the whole tree goes, the
  // name matched regardless of case, and a second delete returns 0. A key with no sub-keys goes
  // with 0.
  EXPECT_EQ(reg_.DeleteKeyTree(nullptr, nullptr, parent, "Doomed", 0), 0) << "has sub-keys";
  EXPECT_EQ(reg_.DeleteKeyTree(nullptr, nullptr, parent, "doomed", 1), 1);
  EXPECT_EQ(reg_.DeleteKeyTree(nullptr, nullptr, parent, "Doomed", 1), 0) << "nothing to delete";
  EXPECT_EQ(reg_.DeleteKeyTree(nullptr, nullptr, parent, "Flat", 0), 1);

  std::vector<SubKeyRecord> records;
  int count = 0;
  EXPECT_EQ(reg_.CollectSubKeys(nullptr, nullptr, parent, "", &records, &count, 0), 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Kept");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(reg_.DeleteKeyTree(nullptr, nullptr, parent, "", 1), 1) << "every sub-key";
  std::string name;
  EXPECT_EQ(reg_.EnumSubKeyName(0, parent, &name), 0);
  RegCloseKey(parent);
}

TEST_F(RegistryKeyTest, ProgramProfileSectionsAndWarningBoxes) {
  SetProgramProfile(kWizardProfileTitle);
  EXPECT_EQ(ProgramProfile().KeyPath(), "Software\\Brontal\\Brontal Explorer Wizard v2.1");
  EXPECT_EQ(ReadWarningBoxState("DeleteZippedFiles"), 0);
  // The state is stored as a DWORD and read back regardless of case, so a text read returns ""
  // while GetInt returns 1.
  EXPECT_TRUE(WriteWarningBoxState("DeleteZippedFiles", true));
  EXPECT_EQ(ReadWarningBoxState("deletezippedfiles"), 1);
  EXPECT_EQ(reg_.ReadString(HKEY_CURRENT_USER,
                            "Software\\Brontal\\Brontal Explorer Wizard v2.1\\Settings\\WarningMessageBxs",
                            "DeleteZippedFiles"),
            "") << "a DWORD, not a text";
  EXPECT_EQ(ProgramProfile().GetInt("Settings\\WarningMessageBxs", "DeleteZippedFiles", 9), 1u);

  SetProgramProfile(kExplorerProfileTitle);
  EXPECT_EQ(ReadWarningBoxState("DeleteZippedFiles"), 0) << "each program keeps its own boxes";
  SetProgramProfile(kWizardProfileTitle);
  // The settings page makes every box show again by dropping the section.
  EXPECT_TRUE(ProgramProfile().DeleteSection(kWarningBoxesSection));
  EXPECT_EQ(ReadWarningBoxState("DeleteZippedFiles"), 0);
  EXPECT_TRUE(ProgramProfile().DeleteSection(kWarningBoxesSection)) << "resetting twice is no failure";

  EXPECT_EQ(ProgramProfile().GetString("S", "Missing", "default"), "default");
  EXPECT_TRUE(ProgramProfile().WriteString("S", "Number", "12"));
  // GetInt takes the default when the stored value is a text, even one made of digits.
  EXPECT_EQ(ProgramProfile().GetInt("S", "Number", 5), 5u) << "a text is not a number";
}

TEST(ProfileFile, ReadsWritesAndRefusesTextsThatWouldAddLines) {
  TemporaryHive folder;  // only for a private folder
  const std::string file = folder.folder() + "/task.ini";
  // The file has a comment line, padding around key and value, a quoted value, letters after a
  // number and a blank line.
  std::ofstream(file) << "; comment\n[Main]\n  Name = \"quoted value\" \ncount=42abc\n\n[Other]\nx=1\n";

  // Section and key names match regardless of case, padding is trimmed and the quotes around a
  // value are removed.
  EXPECT_EQ(ReadIniString("main", "NAME", file), "quoted value");
  EXPECT_EQ(ReadIniStringDefault("Main", "Missing", file, "dflt"), "dflt");
  // Leading digits are read, so "42abc" gives 42; a missing key gives the default,
  // ReadIniIntOrZero gives 0 for a text, and an empty section finds nothing.
  EXPECT_EQ(ReadIniInt("Main", "count", file, 7), 42);
  EXPECT_EQ(ReadIniInt("Main", "Missing", file, 7), 7);
  EXPECT_EQ(ReadIniIntOrZero("Main", "Name", file), 0);
  EXPECT_EQ(ReadIniString("", "x", file), "");

  // Writes replace an existing value, add a key to a section matched regardless of case, and add a
  // new section when none matches; the other sections keep their values.
  EXPECT_EQ(WriteIniString("Main", "count", "43", file), 1);
  EXPECT_EQ(WriteIniString("main", "New", "n", file), 1);
  EXPECT_EQ(WriteIniString("Third", "k", "v", file), 1);
  EXPECT_EQ(ReadIniInt("Main", "Count", file, 0), 43);
  EXPECT_EQ(ReadIniString("Main", "New", file), "n");
  EXPECT_EQ(ReadIniString("Other", "x", file), "1");
  EXPECT_EQ(ReadIniString("Third", "k", file), "v");

  // A value holding line breaks and a key holding '=' are refused with 0, so no "Evil" section can
  // appear.
  EXPECT_EQ(WriteIniString("Main", "Name", "a\n[Evil]\nk=v", file), 0);
  EXPECT_EQ(WriteIniString("Main", "a=b", "v", file), 0);
  EXPECT_EQ(ReadIniString("Evil", "k", file), "");
}

TEST(ProfileFile, RectanglesAreReadFromTheRight) {
  TemporaryHive folder;
  const std::string file = folder.folder() + "/rect.ini";
  std::ofstream(file) << "[W]\nfull=10,20,30,40\nshort=5,6\nempty=\n";
  // "5,6" on a start of 1,2,3,4 gives 5,2,3,6: left and bottom change while top and right keep
  // their start values. An empty or missing entry zeroes all four and returns 1.
  struct Case { const char* key; IniRect start; IniRect expected; int result; } cases[] = {
      {"full", {}, {10, 20, 30, 40}, 0},
      {"short", {1, 2, 3, 4}, {5, 2, 3, 6}, 0},
      {"empty", {1, 2, 3, 4}, {0, 0, 0, 0}, 1},
      {"missing", {1, 2, 3, 4}, {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    IniRect rect = c.start;
    EXPECT_EQ(ReadIniRect(&rect, "W", c.key, file), c.result) << c.key;
    EXPECT_EQ(rect.left, c.expected.left) << c.key;
    EXPECT_EQ(rect.top, c.expected.top) << c.key;
    EXPECT_EQ(rect.right, c.expected.right) << c.key;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << c.key;
  }
}

}  // namespace
