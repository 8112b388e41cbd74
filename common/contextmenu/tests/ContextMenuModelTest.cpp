/*
 * Tests how BuildContextMenuModel turns a selection and options into menu commands, and how
 * ReadContextMenuOptions reads options from the hive. Each test runs in a PrivateDesktop with
 * sample files made in SetUp. Describe flattens a model into one line, so a whole menu compares as
 * a single string.
 */
#include <gtest/gtest.h>

#include "CntxMenuTestSupport.h"
#include "ContextMenuModel.h"
#include "ContextMenuOptions.h"

using namespace cntxmenu_test;

namespace {

// "mode n=label; ..." with "[caption] " in front of a sub-menu and "icons " when on.
std::string Describe(const ContextMenuModel& model) {
  // No commands means no menu, so icons and sub-menu settings do not show and such cases expect
  // "".
  if (model.commands.empty()) return "";
  std::string text;
  if (model.showIcons) text += "icons ";
  if (model.cascade) text += "[" + model.submenuCaption + "] ";
  text += std::string(MenuModeWord(model.mode));
  for (const ContextMenuCommand& command : model.commands)
    text += " " + std::to_string(command.commandNumber) + "=" + command.label + ";";
  return text;
}

class ContextMenuModelTest : public ::testing::Test {
 protected:
  // These names probe the archive test. They cover an upper-case ".ZIP", ".zipx", ".zip" in the
  // middle of a name, and a folder ending in ".zip". The .desktop file sits under the private data
  // folder.
  void SetUp() override {
    const fs::path files = desktop_.files();
    WriteText(files / "data/Report.ZIP", "PK");
    WriteText(files / "data/notes.zip.txt", "text");
    WriteText(files / "data/a.zipx", "PK");
    fs::create_directories(files / "data/Photos");
    fs::create_directories(files / "data/Archive.zip");  // a folder, not an archive
    for (const char* name : {"r1.txt", "r2.txt", "r3.txt"}) WriteText(files / "data/Reports" / name, "r");
    WriteText(desktop_.data() / "applications/editor.desktop", "[Desktop Entry]\n");
  }
  // Absolute path under the fixture's files folder.
  std::string F(const std::string& relative) const { return (desktop_.files() / relative).string(); }

  PrivateDesktop desktop_;
};

// Turns on usage and all six items; cascade and icons keep their constructed values.
ContextMenuOptions AllOn() {
  ContextMenuOptions options;
  options.usage = true;
  options.addItems = {true, true, true};
  options.extractionItems = {true, true, true};
  return options;
}

TEST_F(ContextMenuModelTest, SelectionsGiveTheirCommandsAndNames) {
  const std::vector<std::string> reports = {F("data/Reports/r1.txt"), F("data/Reports/r2.txt"),
                                            F("data/Reports/r3.txt")};
  const struct {
    std::vector<std::string> paths;
    std::string expected;
  } cases[] = {
      {{F("data/Report.ZIP")},
       "unzip 0=Brontal UnZIP-In-Place to...; 1=Brontal UnZIP-In-Place here; "
       "2=Brontal UnZIP to Report/;"},
      {{F("data/a.zipx")},
       "unzip 0=Brontal UnZIP-In-Place to...; 1=Brontal UnZIP-In-Place here; 2=Brontal UnZIP to a/;"},
      // ".zip" inside the name is not an archive: the in-place program would zip it.
      {{F("data/notes.zip.txt")},
       "zip 0=Brontal Zip-In-Place files to...; 1=Brontal Zip files using Brontal Explorer...; "
       "2=Brontal Zip-In-Place to 'notes.zip.zip';"},
      {{F("data/Archive.zip")},
       "zip 0=Brontal Zip-In-Place files to...; 1=Brontal Zip files using Brontal Explorer...; "
       "2=Brontal Zip-In-Place to 'Archive.zip';"},
      {{F("data/Photos")},
       "zip 0=Brontal Zip-In-Place files to...; 1=Brontal Zip files using Brontal Explorer...; "
       "2=Brontal Zip-In-Place to 'Photos.zip';"},
      {{F("data/Photos/")},
       "zip 0=Brontal Zip-In-Place files to...; 1=Brontal Zip files using Brontal Explorer...; "
       "2=Brontal Zip-In-Place to 'Photos.zip';"},
      {reports,
       "zip 0=Brontal Zip-In-Place files to...; 1=Brontal Zip files using Brontal Explorer...; "
       "2=Add files to ZIP file 'Reports.zip';"},
      // Several items are zipped even when one of them is an archive.
      {{F("data/Report.ZIP"), F("data/a.zipx")},
       "zip 0=Brontal Zip-In-Place files to...; 1=Brontal Zip files using Brontal Explorer...; "
       "2=Add files to ZIP file 'data.zip';"},
      {{"/a.txt", "/b.txt"},
       "zip 0=Brontal Zip-In-Place files to...; 1=Brontal Zip files using Brontal Explorer...; "
       "2=Add files to ZIP file 'NewZIP.zip';"},
      {{(desktop_.data() / "applications/editor.desktop").string()}, ""},
      {{(desktop_.data() / "applications").string()}, ""},
      {{}, ""},
  };
  // A failure names the first path of the case.
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(BuildContextMenuModel(c.paths, AllOn())), c.expected)
        << (c.paths.empty() ? "(nothing)" : c.paths[0]);
  }
}

// Each option set is run against one archive and one folder.
TEST_F(ContextMenuModelTest, OptionsShapeTheMenu) {
  const std::vector<std::string> zip = {F("data/Report.ZIP")};
  const std::vector<std::string> folder = {F("data/Photos")};
  ContextMenuOptions usageOff = AllOn();
  usageOff.usage = false;
  ContextMenuOptions plainItem0Off = AllOn();
  // The chained assignment turns off item 0 in both lists.
  plainItem0Off.addItems[0] = plainItem0Off.extractionItems[0] = false;
  ContextMenuOptions cascadeItem1Off = AllOn();
  cascadeItem1Off.cascade = true;
  cascadeItem1Off.addItems[1] = cascadeItem1Off.extractionItems[1] = false;
  // Usage on but no item enabled gives no menu, just like usage off.
  ContextMenuOptions allOff;
  allOff.usage = true;
  ContextMenuOptions icons = AllOn();
  icons.showIcons = true;
  // Only the add items are limited, so the archive still shows all three unzip commands while the
  // folder shows just command 2.
  icons.addItems = {false, false, true};

  const struct {
    const char* name;
    ContextMenuOptions options;
    std::string zip, folder;
  } cases[] = {
      {"usage 0", usageOff, "", ""},
      {"plain, item 0 off", plainItem0Off,
       "unzip 1=Brontal UnZIP-In-Place here; 2=Brontal UnZIP to Report/;",
       "zip 1=Brontal Zip files using Brontal Explorer...; 2=Brontal Zip-In-Place to 'Photos.zip';"},
      {"sub-menu, item 1 off", cascadeItem1Off,
       "[UnZip-In-Place, by Brontal] unzip 0=Brontal UnZIP-In-Place to...; "
       "2=Brontal UnZIP to Report/;",
       "[Zip-In-Place, by Brontal] zip 0=Brontal Zip-In-Place files to...; "
       "2=Brontal Zip-In-Place to 'Photos.zip';"},
      {"all off", allOff, "", ""},
      {"icons", icons,
       "icons unzip 0=Brontal UnZIP-In-Place to...; 1=Brontal UnZIP-In-Place here; "
       "2=Brontal UnZIP to Report/;",
       "icons zip 2=Brontal Zip-In-Place to 'Photos.zip';"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(BuildContextMenuModel(zip, c.options)), c.zip) << c.name;
    EXPECT_EQ(Describe(BuildContextMenuModel(folder, c.options)), c.folder) << c.name;
  }
}

// With item 0 off, the zip menu's first command is item 1. The checks pin each item's program,
// list kind and help id.
TEST_F(ContextMenuModelTest, CommandsCarryTheirProgramKindAndHelp) {
  ContextMenuOptions options = AllOn();
  options.addItems[0] = false;
  const ContextMenuModel model = BuildContextMenuModel({F("data/Photos")}, options);
  ASSERT_EQ(model.commands.size(), 2u);
  EXPECT_EQ(model.commands[0].programFile, "BrontalExplorer");
  EXPECT_EQ(model.commands[0].listKind, 0);
  EXPECT_EQ(model.commands[0].helpStringId, 2118u);
  EXPECT_EQ(model.commands[1].programFile, "BrontalInPlace");
  EXPECT_EQ(model.commands[1].listKind, 1);
  EXPECT_EQ(model.commands[1].helpStringId, 2119u);
  EXPECT_EQ(model.commands[1].helpText,
            "Add files to the specified ZIP file using Brontal Zip-In-Place v2.5 Destination file "
            "will be updated if exists.");

  const ContextMenuModel unzip = BuildContextMenuModel({F("data/Report.ZIP")}, AllOn());
  // Expected values for unzip commands 0, 1 and 2, in that order.
  const int kinds[] = {0, 1, 1};
  const unsigned helps[] = {2123, 2124, 2125};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(unzip.commands[n].listKind, kinds[n]);
    EXPECT_EQ(unzip.commands[n].helpStringId, helps[n]);
    EXPECT_EQ(unzip.commands[n].programFile, "BrontalInPlace");
  }
}

// Nothing is set at first, so usage reads false. CascadeMenus 7 shows that any nonzero value is
// on. The numbered names count from 1: UseAddMenuItem3 sets addItems[2], and an explicit 0 stays
// off.
TEST_F(ContextMenuModelTest, OptionsAreReadFromTheHiveWithMissingValuesOff) {
  EXPECT_FALSE(ReadContextMenuOptions().usage);
  desktop_.SetOptions({{"MenusUsage", 1}, {"CascadeMenus", 7}, {"UseAddMenuItem3", 1},
                       {"UseExtractionMenuItem1", 0}});
  const ContextMenuOptions options = ReadContextMenuOptions();
  EXPECT_TRUE(options.usage);
  EXPECT_TRUE(options.cascade);
  EXPECT_FALSE(options.showIcons);
  EXPECT_EQ(options.addItems, (std::array<bool, 3>{false, false, true}));
  EXPECT_EQ(options.extractionItems, (std::array<bool, 3>{false, false, false}));
}

}  // namespace
