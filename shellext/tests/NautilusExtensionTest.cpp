// The registered Nautilus extension, run by python3 against a stand-in of the
// Nautilus API and the real launcher.
#include <gtest/gtest.h>

#include "LauncherStubs.h"
#include "ExtensionRegistration.h"
#include "InPlaceListFile.h"
#include "ProgramLauncher.h"
#include "TestPaths.h"

using namespace cntxmenu_test;

namespace {

// Folder holding drive_extension.py; Drive puts it on PYTHONPATH, so the extension imports the
// Nautilus API module found there instead of a system one.
const fs::path kStub = fs::path(BRONTAL_SOURCE_ROOT) / "shellext/tests/nautilus";

// Each test gets its own private desktop with the launcher and its recording stubs in the
// desktop's bin folder; Drive registers the context menu and then runs the written Nautilus
// extension through python3.
class NautilusExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here runs the extension through python3, so without it the whole fixture is
    // skipped rather than failed.
    if (shell::FindProgramInPath("python3").empty()) GTEST_SKIP() << "python3 is not installed";
    // Drive reads these stored options back before each registration, so options set later in a
    // test are seen by the next Drive call.
    desktop_.SetAllOptionsOn();
    // An upper-case extension with two bytes of content; the first test expects the three unzip
    // items for this file.
    WriteText(F("Report.ZIP"), "PK");
    WriteText(F("Reports/a.txt"), "a");
    WriteText(F("Reports/b.txt"), "b");
  }
  // Absolute path string of a file below the private desktop's files folder, e.g.
  // F("Reports/a.txt").
  std::string F(const std::string& relative) const { return (desktop_.files() / relative).string(); }

  // Registers with the options stored now, then runs drive_extension.py on the registered
  // extension file with the item name to activate and the selected paths; `api` reaches the script
  // as STUB_NAUTILUS_API. Returns the script's status and standard output.
  ProcessResult Drive(const std::string& api, const std::string& activate,
                      const std::vector<std::string>& paths) {
    const ContextMenuOptions options = ReadContextMenuOptions();
    // EXPECT rather than ASSERT because the helper returns a value; a failed registration is
    // reported, but the script still runs.
    EXPECT_TRUE(RegisterContextMenu(options, ContextForLauncher(stubs_.launcher(), options)).ok);
    std::vector<std::string> argv{
        "python3", (kStub / "drive_extension.py").string(),
        (desktop_.data() / "nautilus-python/extensions/brontal_cntxmenu.py").string(), activate};
    // The selected paths follow the four fixed words in the caller's order, which the tests check
    // in the launched program's list.
    argv.insert(argv.end(), paths.begin(), paths.end());
    // PYTHONDONTWRITEBYTECODE keeps python from leaving bytecode caches beside the imported
    // modules.
    return RunProcess(argv, {}, {{"PYTHONPATH", kStub.string()}, {"STUB_NAUTILUS_API", api},
                          {"PYTHONDONTWRITEBYTECODE", "1"}});
  }

  // Declared before stubs_ because members are built in declaration order and stubs_ is built from
  // desktop_.root().
  PrivateDesktop desktop_;
  LauncherBesideStubs stubs_{desktop_.root() / "bin"};
};

TEST_F(NautilusExtensionTest, ItemsAndActivationFollowTheModel) {
  for (const char* api : {"3.0", "4.0"}) {
    // Records are cleared on each pass, so a launch from the "3.0" pass cannot satisfy the "4.0"
    // check.
    stubs_.ClearRecords();
    const ProcessResult result = Drive(api, "Brontal::unzip2", {F("Report.ZIP")});
    ASSERT_EQ(result.status, 0) << api;
    // Three unzip items in order; unzip2's label names the folder from the archive name without
    // its extension, so "Report.ZIP" gives "Report/".
    EXPECT_EQ(result.out,
              "[{\"name\": \"Brontal::unzip0\", \"label\": \"Brontal UnZIP-In-Place to...\", "
              "\"tip\": \"Extract ZIP to a specified location using Brontal Zip-In-Place v2.5 "
              "Opens a BrowseTo dialog.\"}, "
              "{\"name\": \"Brontal::unzip1\", \"label\": \"Brontal UnZIP-In-Place here\", "
              "\"tip\": \"Extract ZIP at this current location with one mouse click using Brontal "
              "Zip-In-Place v2.5\"}, "
              "{\"name\": \"Brontal::unzip2\", \"label\": \"Brontal UnZIP to Report/\", "
              "\"tip\": \"Extract ZIP to the specified folder using Brontal Zip-In-Place v2.5 "
              "Destination folder will be created if it does not exist.\"}]\n")
        << api;
    // Activating Brontal::unzip2 starts BrontalInPlace with the archive path and then the item's
    // number.
    const auto record = stubs_.Record("BrontalInPlace");
    ASSERT_TRUE(record) << api;
    EXPECT_EQ(record->argv, (std::vector<std::string>{F("Report.ZIP"), "2"}));
  }
}

TEST_F(NautilusExtensionTest, CascadeWithIconsAndSeveralItems) {
  // With UseAddMenuItem1 at 0, the expected submenu has no Brontal::zip0 entry, only zip1 and
  // zip2.
  desktop_.SetOptions({{"CascadeMenus", 1}, {"ShowIconswMenus", 1}, {"UseAddMenuItem1", 0}});
  const std::string icon = (desktop_.root() / "bin/brontal-cntxmenu.svg").string();
  for (const char* api : {"3.0", "4.0"}) {
    stubs_.ClearRecords();
    // The selection is passed in reverse order, b before a, to show that the order is kept rather
    // than sorted.
    const ProcessResult result =
        Drive(api, "Brontal::zip1", {F("Reports/b.txt"), F("Reports/a.txt")});
    ASSERT_EQ(result.status, 0) << api;
    // Only the "3.0" API output carries icon fields, on the top item and on each submenu item; for
    // "4.0" the part is empty.
    const std::string iconPart = std::string(api) == "3.0" ? ", \"icon\": \"" + icon + "\"" : "";
    EXPECT_EQ(result.out,
              "[{\"name\": \"Brontal::zip\", \"label\": \"Zip-In-Place, by Brontal\", \"tip\": \"\"" +
                  iconPart + ", \"submenu\": ["
                  "{\"name\": \"Brontal::zip1\", \"label\": \"Brontal Zip files using Brontal "
                  "Explorer...\", \"tip\": \"Add files using Brontal Zip-In-Place v2.5. More "
                  "options are available using the program interface.\"" + iconPart + "}, "
                  "{\"name\": \"Brontal::zip2\", \"label\": \"Add files to ZIP file "
                  "'Reports.zip'\", \"tip\": \"Add files to the specified ZIP file using Brontal "
                  "Zip-In-Place v2.5 Destination file will be updated if exists.\"" + iconPart +
                  "}]}]\n")
        << api;
    // zip1 starts BrontalExplorer rather than BrontalInPlace; its second argument is the item's
    // number.
    const auto record = stubs_.Record("BrontalExplorer");
    ASSERT_TRUE(record) << api;
    EXPECT_EQ(record->argv.at(1), "1");
    // The recorded list file's bytes are decoded; its paths keep the selection order b, a.
    const std::vector<uint8_t> bytes(record->list.begin(), record->list.end());
    const auto list = inplace_list::Decode(bytes);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->paths, (std::vector<std::string>{F("Reports/b.txt"), F("Reports/a.txt")}));
  }
}

TEST_F(NautilusExtensionTest, NothingForMenusOffOrNonLocalFiles) {
  // Registers once with nothing to activate; driveAgain then runs the extension without
  // registering again.
  ASSERT_EQ(Drive("4.0", "", {F("Report.ZIP")}).status, 0);
  // Runs the already written extension with one path and no STUB_NAUTILUS_API, so option changes
  // made after registration reach only what the extension reads when it runs.
  const auto driveAgain = [&](const std::string& path) {
    return RunProcess({"python3", (kStub / "drive_extension.py").string(),
                       (desktop_.data() / "nautilus-python/extensions/brontal_cntxmenu.py").string(),
                       "", path},
                      {}, {{"PYTHONPATH", kStub.string()}, {"PYTHONDONTWRITEBYTECODE", "1"}})
        .out;
  };
  // An empty path argument gives a file without a local path, which yields no items.
  EXPECT_EQ(driveAgain(""), "[]\n") << "a file without a local path";
  desktop_.SetOptions({{"MenusUsage", 0}});
  // The extension reads MenusUsage when it runs: switched off after registration, it offers
  // nothing.
  EXPECT_EQ(driveAgain(F("Report.ZIP")), "[]\n") << "menus switched off since registration";
}

}  // namespace
