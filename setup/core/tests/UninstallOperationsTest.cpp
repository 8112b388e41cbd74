// The uninstall after a real installation into a temporary home, and against
// manifests and trees that try to make it remove what is not its own.
#include "UninstallOperations.h"

#include <gtest/gtest.h>

#include "FakeSchedulerTools.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "InstallManifest.h"
#include "InstallOperations.h"
#include "PayloadMaker.h"
#include "ProductDetection.h"
#include "ExtensionRegistration.h"
#include "RegistrationManifest.h"
#include "ReinstallLauncher.h"
#include "Registry.h"
#include "TemporaryHome.h"
#include "WholeFile.h"

namespace fs = std::filesystem;
using namespace install_names;

namespace {

// Parent folders are created first, so a test can write at any depth; binary mode keeps the text
// byte for byte.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every path below `home` with its size (files) or kind, the hives left out.
std::map<std::string, std::string> Listing(const fs::path& home) {
  // A map keyed by path, so two listings compare with == and a path is looked up directly. Files
  // are recorded only by size, so a file rewritten with the same size compares equal.
  std::map<std::string, std::string> listing;
  for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
    // The hive folder is neither listed nor entered; registry contents are checked through the
    // hive functions instead.
    if (it->path() == home / "hive") {
      it.disable_recursion_pending();
      continue;
    }
    // symlink_status classifies a link as itself, so a link to a folder is "other", and the
    // iterator does not descend through it.
    const auto status = it->symlink_status();
    listing[it->path().string()] = fs::is_regular_file(status) ? std::to_string(fs::file_size(it->path()))
                                   : fs::is_directory(status)  ? "folder"
                                                                : "other";
  }
  return listing;
}

// Any failure to open counts as the key being absent.
bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKey(root, path, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A failed ASSERT_EQ returns only from this helper, leaving the value unset.
void SetValue(const std::string& path, const std::string& name, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
  RegSetString(key, name, text);
  RegCloseKey(key);
}

// Records the step numbers in order, the product keys begun, each product's result and every
// detail line; a clean removal is expected to leave details empty.
class RecordingPage : public CRemovalReceiver {
 public:
  void Step(int step, const std::string&) override { steps.push_back(step); }
  void Detail(int, const std::string& text) override { details.push_back(text); }
  void BeginProduct(const std::string& key) override { begun.push_back(key); }
  void EndProduct(const std::string&, int result) override { results.push_back(result); }
  // Returns at once, so a removal never sleeps in the tests.
  void Wait(std::chrono::milliseconds) override {}

  std::string AllDetails() const {
    std::string all;
    for (const auto& d : details) all += d + "\n";
    return all;
  }

  std::vector<int> steps, results;
  std::vector<std::string> details, begun;
};

// Every removal here reports steps 1 to 8 in this order, the refused hostile one included.
const std::vector<int> kAllSteps = {1, 2, 3, 4, 5, 6, 7, 8};
// The user's own associations, which must come back byte for byte after the uninstall.
const char kUserMimeApps[] =
    "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
    "application/zip=previous-archiver.desktop;\ntext/html=browser.desktop;\n";
// A Thunar action of the user's with its own unique-id. The installation adds actions containing
// "brontal-", and the uninstall must take out only those.
const char kUserThunarActions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<icon></icon>\n"
    "\t<name>Open Terminal Here</name>\n\t<unique-id>1700000000000000-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "\t<description>Mine</description>\n\t<patterns>*</patterns>\n\t<directories/>\n</action>\n</actions>\n";

class UninstallOperationsTest : public ::testing::Test {
 protected:
  // Each test's temporary home is named after the running test, so tests do not share a home.
  UninstallOperationsTest()
      : home_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  fs::path Home() const { return home_.path(); }
  // Ends in a separator; callers append names directly, as in Folder() + kExplorer.
  std::string Folder() const { return (Home() / ".local/lib/brontal/").string(); }

  // What a user has before installing: a default archiver, a Thunar action of
  // their own, settings of the suite's programs.
  void PrepareUserFiles() {
    // These files exist before the "before" listing is taken, so the uninstall must leave them
    // exactly as written.
    WriteText(Home() / ".config/mimeapps.list", kUserMimeApps);
    WriteText(Home() / ".config/Thunar/uca.xml", kUserThunarActions);
    WriteText(Home() / "Documents/letter.txt", "Dear ...\n");
    WriteSetupProgram();
    // Settings under the product key and the keys of two other programs: a plain uninstall keeps
    // them, and one with removeSettings removes all three.
    SetValue("Software\\Brontal\\Brontal Explorer v2.5\\Settings", "StartUpMode", "20");
    HKEY options = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER,
                           "Software\\Brontal\\Brontal Explorer v2.5\\Settings\\ShellCntxMenuOptions",
                           &options),
              ERROR_SUCCESS);
    // Context-menu options stored as DWORD values below the product's Settings key.
    for (const char* name : {"ShellCntxMenusUsage", "ShellCntxUseAddMenuItem1", "ShellCntxUseExtractionMenuItem1"})
      RegSetDword(options, name, 1);
    RegCloseKey(options);
    SetValue("Software\\Brontal\\Brontal Explorer FindZips\\Searches", "Last", "*.zip");
    SetValue("Software\\Brontal\\Brontal Explorer Wizard v2.1", "History", "kept");
  }

  // The setup program the user downloaded.
  void WriteSetupProgram() {
    // Each program is a shell script that exits with 0.
    const std::string program = "#!/bin/sh\nexit 0\n";
    std::vector<PayloadEntrySpec> entries;
    // 0100755 is a regular file with mode rwxr-xr-x, so the installed programs can run.
    for (const char* name : {kExplorer, kSearchZips, kWizard, kContextMenuLauncher})
      entries.push_back({.name = name, .data = program, .unixMode = 0100755});
    // The marker file is stored with method 0. The help page lies in a sub-folder, so the payload
    // holds a path below the root.
    entries.push_back({.name = "BrontalInPlaceCntxMenu.txt", .data = "\n", .method = 0});
    entries.push_back({.name = "help/index.html", .data = "<html></html>\n"});
    const PayloadLayout payload = PayloadMaker::Make(entries, 4096);
    // Install reads the payload from this same path.
    const fs::path setup = Home() / "Downloads/BrontalInstaller";
    fs::create_directories(setup.parent_path());
    std::ofstream(setup, std::ios::binary)
        .write(reinterpret_cast<const char*>(payload.bytes.data()),
               static_cast<std::streamsize>(payload.bytes.size()));
  }

  void Install() {
    const fs::path setup = Home() / "Downloads/BrontalInstaller";
    InstallChoices choices;
    choices.folder = Folder();
    // The one downloaded file is both the payload to unpack and the setup program the installation
    // records.
    choices.payloadPath = choices.setupProgramPath = setup.string();
    CInstallOperations install(choices);
    // FailureReason is printed when the installation does not return 0.
    ASSERT_EQ(install.RunInstallation(), 0) << install.FailureReason();
  }

  // Detection runs first, so only products the hive marks installed at that moment are passed;
  // closer_ is the fixture's one CRunningPrograms, reused by every uninstall in a test.
  int Uninstall(RecordingPage& page, bool removeSettings = false) {
    CInstalledProducts products;
    products.DetectInstalledProducts();
    UninstallOptions options;
    options.removeSettings = removeSettings;
    return RemoveFoundProducts(page, products.records(), options, closer_);
  }

  TemporaryHome home_;
  CRunningPrograms closer_;
};

// The baseline is taken after the user's files exist and before the installation; afterwards every
// path must have existed before, with the same size or kind, except uca.xml, whose layout may
// change.
TEST_F(UninstallOperationsTest, LeavesTheHomeAsBeforeTheInstallationButTheSettings) {
  PrepareUserFiles();
  const auto before = Listing(Home());
  Install();
  // Without a visible change from the installation, the later comparison would prove nothing.
  ASSERT_NE(Listing(Home()), before);
  ASSERT_NE(WholeFile(Home() / ".config/Thunar/uca.xml").find("brontal-"), std::string::npos)
      << "the installation added its context-menu actions";

  RecordingPage page;
  EXPECT_EQ(Uninstall(page), 0) << page.AllDetails();
  // Exactly one product was begun, the one installed.
  EXPECT_EQ(page.begun, std::vector<std::string>{kProductKey});
  EXPECT_EQ(page.steps, kAllSteps);
  // Empty details mean nothing was reported as kept or failed.
  EXPECT_TRUE(page.details.empty()) << page.AllDetails();

  const auto after = Listing(Home());
  for (const auto& [path, what] : after)
    EXPECT_TRUE(before.count(path)) << "left behind: " << path;
  const std::string uca = (Home() / ".config/Thunar/uca.xml").string();
  for (const auto& [path, what] : before)
    if (path != uca) {
      // A path missing afterwards is compared as "gone" against its recorded size or kind, so the
      // check fails and names that path.
      EXPECT_EQ(after.count(path) ? after.at(path) : "gone", what) << path;
    }
  EXPECT_EQ(WholeFile(Home() / ".config/mimeapps.list"), kUserMimeApps);
  // Thunar's list is merged through an XML parser, so only its layout may change.
  const std::string actions = WholeFile(uca);
  EXPECT_NE(actions.find("<unique-id>1700000000000000-1</unique-id>"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("brontal-"), std::string::npos) << actions;

  // The setup's own key and the uninstall entry under HKEY_LOCAL_MACHINE are gone.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Brontal\\SetupApplication"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  HKEY product = nullptr;
  // The product key still opens because Settings stays below it, but CurrentVersion and
  // InstallationFolder are gone, which is why the next detection finds nothing.
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kProductValuesKey, &product), ERROR_SUCCESS);
  std::string text;
  EXPECT_NE(RegGetString(product, "CurrentVersion", &text), ERROR_SUCCESS);
  EXPECT_NE(RegGetString(product, "InstallationFolder", &text), ERROR_SUCCESS);
  RegCloseKey(product);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer v2.5\\Settings"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer FindZips\\Searches"));

  // A second uninstall finds nothing and changes nothing.
  CInstalledProducts again;
  EXPECT_EQ(again.DetectInstalledProducts(), 0);
  RecordingPage second;
  // With nothing found, RemoveFoundProducts returns 1, begins no product and leaves the listing as
  // the first uninstall left it.
  EXPECT_EQ(Uninstall(second), 1) << "nothing was found to remove";
  EXPECT_TRUE(second.begun.empty());
  EXPECT_EQ(Listing(Home()), after);
}

TEST_F(UninstallOperationsTest, RemovesTheSettingsWhenAsked) {
  FakeSchedulerTools tools(false);  // the settings go with their jobs: never the real crontab
  PrepareUserFiles();
  Install();
  RecordingPage page;
  EXPECT_EQ(Uninstall(page, true), 0) << page.AllDetails();
  EXPECT_TRUE(page.details.empty()) << page.AllDetails();
  // With removeSettings, the product key goes entirely, and so do the FindZips and wizard keys.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer v2.5"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer FindZips"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer Wizard v2.1"))
      << "the wizard's name histories go with the settings";
}

// "Also remove my settings" removes what the suite made and no more: the hive
// folder the user named stays, emptied of the suite's hive.
TEST_F(UninstallOperationsTest, TheSettingsGoButAHiveFolderTheUserMadeStays) {
  FakeSchedulerTools tools(false);
  PrepareUserFiles();
  Install();
  RecordingPage page;
  EXPECT_EQ(Uninstall(page, true), 0) << page.AllDetails();
  // The folder stays and only the hive file user.hive inside it is removed.
  EXPECT_TRUE(fs::is_directory(Home() / "hive")) << "the folder named by BRONTAL_HIVE_DIR is the user's";
  EXPECT_FALSE(fs::exists(Home() / "hive/user.hive")) << "the suite's hive, left empty, goes";
}

// A copy that only ran from its own folder registered the context menu from
// there: removing its settings removes that registration too, its hive values
// and every menu file, and nothing of the copy's folder.
TEST_F(UninstallOperationsTest, SettingsOnlyAlsoRemovesTheContextMenuTheyRegistered) {
  // No installation and no manifest here: a copy in a build folder is marked installed and
  // registers the context menu from there.
  FakeSchedulerTools tools(false);
  const fs::path elsewhere = Home() / "src/build/bin";
  WriteText(elsewhere / "BrontalExplorer", "program");
  WriteText(elsewhere / kContextMenuLauncher, "launcher");
  SetValue(kProductValuesKey, "CurrentVersion", kVersion);
  // The folder is written with a trailing separator, the way the cases read in
  // ProductDetectionTest expect it.
  SetValue(kProductValuesKey, "InstallationFolder", elsewhere.string() + "/");
  ASSERT_TRUE(WriteDefaultContextMenuOptions());
  const ContextMenuOptions options = ReadContextMenuOptions();
  // The baseline is taken before the registration, so matching it afterwards shows every file the
  // registration wrote is gone and the copy's own files stay.
  const auto before = Listing(Home());
  const RegistrationReport registered =
      RegisterContextMenu(options, ContextForLauncher((elsewhere / kContextMenuLauncher).string(), options));
  ASSERT_TRUE(registered.ok);
  // Read before the uninstall, so each written file can be checked afterwards.
  const RegistrationManifest written = ReadRegistrationManifest();
  ASSERT_FALSE(written.files.empty());

  RecordingPage page;
  EXPECT_EQ(Uninstall(page, true), 0) << page.AllDetails();
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kExtensionClassKey)) << "the registration's hive values";
  for (const WrittenFile& file : written.files) EXPECT_FALSE(fs::exists(file.path)) << file.path;
  EXPECT_EQ(Listing(Home()), before) << "nothing else is touched";
  // With its settings and registration gone, nothing is left under Software\Brontal.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Brontal"));
}

// Installing again from the "Reinstall" menu entry the last uninstall left:
// the entry has done its work and goes.
TEST_F(UninstallOperationsTest, AReinstallRemovesItsReinstallEntry) {
  PrepareUserFiles();
  const std::string setup = (Home() / "Downloads/BrontalInstaller").string();
  // The launcher exists before the installation starts.
  ASSERT_EQ(CreateReinstallLauncher(setup, {(Home() / "tmp").string()}), 0);
  const std::string launcher = ReinstallLauncherPath();
  ASSERT_TRUE(fs::exists(launcher));
  Install();
  EXPECT_FALSE(fs::exists(launcher));
  InstallManifest manifest;
  ASSERT_TRUE(LoadInstallManifest(kProductKey, &manifest));
  // The installation removes the launcher and does not record it as a menu file of its own.
  EXPECT_EQ(std::count(manifest.menuFiles.begin(), manifest.menuFiles.end(), launcher), 0);
  RecordingPage page;
  // The uninstall still succeeds with the launcher already gone.
  EXPECT_EQ(Uninstall(page), 0) << page.AllDetails();
}

// Only hive values exist, and the folder is written without a trailing separator; the uninstall
// removes the values so detection finds nothing, but the program file in that folder stays.
TEST_F(UninstallOperationsTest, WithoutAManifestOnlyTheHiveRecordsGo) {
  // The explorer writes its folder at every start: that folder is not ours to empty.
  const fs::path elsewhere = Home() / "src/build/bin";
  WriteText(elsewhere / "BrontalExplorer", "program");
  SetValue(kProductValuesKey, "CurrentVersion", kVersion);
  SetValue(kProductValuesKey, "InstallationFolder", elsewhere.string());
  RecordingPage page;
  EXPECT_EQ(Uninstall(page), 0) << page.AllDetails();
  EXPECT_TRUE(fs::exists(elsewhere / "BrontalExplorer"));
  CInstalledProducts again;
  EXPECT_EQ(again.DetectInstalledProducts(), 0);
}

TEST_F(UninstallOperationsTest, AnUnreadableManifestRemovesNothingAndKeepsTheVersionFound) {
  // A manifest whose second line cannot be parsed: the uninstall returns 1, says so in its
  // details, removes no file and keeps the manifest and CurrentVersion, so detection still returns
  // 1.
  WriteText(Folder() + kExplorer, "program");
  WriteText(InstallManifestPath(kProductKey), "file\t" + Folder() + kExplorer + "\nrubbish\n");
  SetValue(kProductValuesKey, "CurrentVersion", kVersion);
  RecordingPage page;
  EXPECT_EQ(Uninstall(page), 1);
  EXPECT_NE(page.AllDetails().find("not a readable installation manifest"), std::string::npos)
      << page.AllDetails();
  EXPECT_TRUE(fs::exists(Folder() + kExplorer));
  EXPECT_TRUE(fs::exists(InstallManifestPath(kProductKey)));
  CInstalledProducts again;
  EXPECT_EQ(again.DetectInstalledProducts(), 1) << "a later run can still try";
}

TEST_F(UninstallOperationsTest, HostileManifestsRemoveNothingOutsideTheirRoots) {
  const std::string folder = Folder();
  // A sibling of the home, outside it; Cleanup removes it when the test ends, even after an early
  // return from a failed ASSERT.
  const fs::path outside = fs::path(home_.path().string() + "-outside");
  fs::create_directories(outside);
  struct Cleanup {
    fs::path p;
    ~Cleanup() { fs::remove_all(p); }
  } cleanup{outside};
  WriteText(outside / "sentinel", "keep me");
  WriteText(Home() / "sentinel", "keep me");
  WriteText(Home() / "victim/sentinel", "keep me");
  ManifestFile sentinel;
  // The sentinel's size and sha256 are recorded, so the hostile records match the file's content
  // exactly and can be refused only because of where they point.
  ASSERT_TRUE(DescribeFile((outside / "sentinel").string(), &sentinel));

  // An installed folder replaced by a link to a folder with a file that even
  // matches the record.
  fs::create_directories(folder);
  // help becomes a link to victim, which holds a sentinel the record matches.
  fs::create_directory_symlink(Home() / "victim", folder + "help");
  // An installed file changed since.
  WriteText(folder + "BrontalExplorer", "original");
  // Described before the change, so the record holds the old size and hash; the rewritten file no
  // longer matches and must stay, reported as "changed".
  ManifestFile changed;
  ASSERT_TRUE(DescribeFile(folder + "BrontalExplorer", &changed));
  WriteText(folder + "BrontalExplorer", "changed by the user");
  // The install folder's place taken by a link is not entered either.
  const fs::path linkedInstall = Home() / ".local/lib/linked";
  fs::create_directory_symlink(Home() / "victim", linkedInstall);

  InstallManifest manifest;
  manifest.installFolder = folder;
  // A record with the sentinel's size and hash at any path.
  const auto file = [&](const std::string& path) { return ManifestFile{path, sentinel.size, sentinel.sha256}; };
  // Records that reach the sentinels by "..", by an absolute path outside, through the linked help
  // folder and by a relative path, plus the changed file.
  manifest.files = {file(folder + "../../../sentinel"),
                    file((outside / "sentinel").string()),
                    file(folder + "help/sentinel"),
                    file("relative/sentinel"),
                    changed};
  // Folders to remove: the home itself, the root, the outside folder and the linked help folder.
  manifest.folders = {Home().string(), "/", outside.string(), folder + "help"};
  // Menu files: one directly in the home and one that climbs out of .local/share with "..".
  manifest.menuFiles = {Home().string() + "/sentinel", (Home() / ".local/share/../../sentinel").string()};
  ASSERT_EQ(SaveInstallManifest(kProductKey, manifest), 0);
  SetValue(kProductValuesKey, "CurrentVersion", kVersion);

  RecordingPage page;
  // The run returns 1 and its one product ends with result 1, yet all eight steps are still
  // reported.
  EXPECT_EQ(Uninstall(page), 1);
  EXPECT_EQ(page.steps, kAllSteps);
  EXPECT_EQ(page.results, std::vector<int>{1});
  for (const fs::path& kept : {outside / "sentinel", Home() / "sentinel", Home() / "victim/sentinel"})
    EXPECT_EQ(WholeFile(kept), "keep me") << kept;
  EXPECT_EQ(WholeFile(folder + "BrontalExplorer"), "changed by the user");
  EXPECT_NE(page.AllDetails().find(folder + "BrontalExplorer: changed"), std::string::npos) << page.AllDetails();
  EXPECT_TRUE(fs::is_symlink(folder + "help"));

  // The manifest keeps what stayed, so the user can see it and a later run retries.
  InstallManifest left;
  ASSERT_TRUE(LoadInstallManifest(kProductKey, &left));
  // No record is dropped because no listed file was removed.
  EXPECT_EQ(left.files.size(), manifest.files.size());

  // The same files again, now through an install folder that is a link.
  manifest.installFolder = linkedInstall.string() + "/";
  manifest.files = {file(linkedInstall.string() + "/sentinel")};
  WriteText(Home() / "victim/sentinel", WholeFile(outside / "sentinel"));
  manifest.folders.clear();
  manifest.menuFiles.clear();
  ASSERT_EQ(SaveInstallManifest(kProductKey, manifest), 0);
  // The version is marked again so detection finds the product for the second run.
  SetValue(kProductValuesKey, "CurrentVersion", kVersion);
  RecordingPage linked;
  EXPECT_EQ(Uninstall(linked), 1);
  EXPECT_TRUE(fs::exists(Home() / "victim/sentinel"));
}

}  // namespace

// A mimeapps.list kept as a link into the user's own folder, with fallback ids
// for the archive types and a private mode: the installation puts its id first
// in the file the link leads to and keeps the rest; the removal takes only its
// id out. The link, the ids and the mode are the user's throughout.
TEST_F(UninstallOperationsTest, ALinkedTypeListKeepsItsLinkIdsAndMode) {
  // Only the setup program is written here; PrepareUserFiles is not called.
  WriteSetupProgram();
  const std::string users =
      "# my defaults\n[Default Applications]\napplication/zip=brontal.desktop;xarchiver.desktop;\n"
      "text/plain=editor.desktop;\n";
  const fs::path real = Home() / "dotfiles/mimeapps.list";
  WriteText(real, users);
  // Mode 0600, which both the installation and the removal must keep.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(Home() / ".config");
  // A relative link target, resolved from .config to the dotfiles folder.
  fs::create_symlink("../dotfiles/mimeapps.list", Home() / ".config/mimeapps.list");

  Install();
  EXPECT_TRUE(fs::is_symlink(Home() / ".config/mimeapps.list"));
  const std::string installed = WholeFile(real);
  // The installation puts its id first and keeps the user's two ids after it in their order.
  EXPECT_NE(installed.find("application/zip=BrontalExplorerFileType.desktop;brontal.desktop;xarchiver.desktop;\n"),
            std::string::npos)
      << installed;
  EXPECT_NE(installed.find("# my defaults\n"), std::string::npos);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  RecordingPage page;
  EXPECT_EQ(Uninstall(page), 0) << page.AllDetails();
  EXPECT_TRUE(fs::is_symlink(Home() / ".config/mimeapps.list"));
  // Byte equality with the user's text shows the removal took out only the id it added and left
  // the comment and the other lines as they were.
  EXPECT_EQ(WholeFile(real), users);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
