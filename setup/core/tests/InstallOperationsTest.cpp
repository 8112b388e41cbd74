// The installation into a temporary home with its own XDG folders and hives:
// what lands where, what the desktop tools make of it, and what the manifest
// records.
#include "DesktopEntry.h"
#include "InstallOperations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ArchiveKinds.h"
#include "DesktopEntry.h"
#include "InstallFolder.h"
#include "MimeAssociations.h"
#include "PayloadMaker.h"
#include "ProgramLauncher.h"
#include "Registry.h"
#include "SystemMimeDatabase.h"
#include "TemporaryHome.h"
#include "WholeFile.h"

namespace fs = std::filesystem;
using namespace install_names;

namespace {

// Runs a shell command and returns its standard output with trailing newlines stripped. A command
// that cannot be started gives an empty string.
std::string RunOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Returns a value's raw bytes as a string; a missing key or value gives an empty string, which the
// damaged-payload test relies on.
std::string HiveString(HKEY root, const std::string& key, const std::string& name) {
  HKEY handle = nullptr;
  if (RegOpenKey(root, key, &handle) != ERROR_SUCCESS) return {};
  uint32_t type = 0;
  std::vector<uint8_t> data;
  const long rc = RegQueryValue(handle, name, &type, &data);
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS ? std::string(data.begin(), data.end()) : std::string();
}

class InstallOperationsTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary home, named after the test, so no state passes between tests.
  // folder_ ends in a slash, so folder_ plus a file name is a path inside it.
  InstallOperationsTest()
      : home_("install-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()),
              TemporaryHome::Layout::Flat),
        folder_((Home() / ".local/lib/brontal/").string()) {}

  fs::path Home() const { return home_.path(); }

  std::string WritePayload(std::vector<uint8_t> bytes) {
    const fs::path path = Home() / "BrontalInstaller";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  static PayloadLayout SuitePayload() {
    // Every program is the same small script that exits 0; the mode 0100755 marks a regular file
    // with rwxr-xr-x.
    const std::string program = "#!/bin/sh\nexit 0\n";
    std::vector<PayloadEntrySpec> entries;
    for (const char* name : {kExplorer, kSearchZips, kWizard, kContextMenuLauncher})
      entries.push_back({.name = name, .data = program, .unixMode = 0100755});
    entries.push_back({.name = "BrontalInPlaceCntxMenu.txt", .data = "\n", .method = 0});
    entries.push_back({.name = "BrontalExplorerLicense.txt", .data = "Licence text\n"});
    entries.push_back({.name = "help/index.html", .data = "<html></html>\n"});
    entries.push_back({.name = "brontal-explorer.svg", .data = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"});
    // Eight entries in all, four programs and four data files, which the extraction-report test
    // counts on.
    return PayloadMaker::Make(entries, 4096);
  }
  InstallChoices Choices(const std::string& payload) const {
    InstallChoices c;
    c.folder = folder_;
    c.payloadPath = payload;
    // The payload file doubles as the setup program, so the installed setup copy is made from it.
    c.setupProgramPath = payload;
    return c;
  }

  TemporaryHome home_;
  std::string folder_;
};

// Installs the full payload over a mimeapps.list that already names a default for application/zip.
// It checks modes, hive values, launchers, claimed types, the merged list and the manifest, then
// installs a second time.
TEST_F(InstallOperationsTest, InstallsFilesValuesTypesAndLaunchers) {
  // A default from before, which the manifest must keep for the uninstall.
  fs::create_directories(Home() / "config");
  std::ofstream(Home() / "config/mimeapps.list")
      << "[Added Associations]\ntext/plain=other.desktop;\n\n[Default Applications]\n"
         "application/zip=previous-archiver.desktop;\n";

  const std::string payload = WritePayload(SuitePayload().bytes);
  CInstallOperations install(Choices(payload));
  std::vector<int> steps;
  ASSERT_EQ(install.RunInstallation([&](int step) { steps.push_back(step); }), 0)
      << install.FailureReason();
  // Six progress steps, reported in order.
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6}));

  struct stat st;
  // umask can only be read by setting it, so it is set to 0 and restored at once. Under umask 022,
  // for example, the explorer is expected at 0755 and the setup copy at 0755 regardless.
  const mode_t mask = umask(0);  // the modes stored, through the umask in force
  umask(mask);
  ASSERT_EQ(stat((folder_ + kExplorer).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask);
  ASSERT_EQ(stat((folder_ + kSetupProgram).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the setup's own copy is made with its mode";
  EXPECT_EQ(WholeFile(folder_ + "BrontalInPlaceCntxMenu.txt"), "\n");

  EXPECT_EQ(HiveString(HKEY_CURRENT_USER, kProductValuesKey, "CurrentVersion"), "2.5.8727");
  EXPECT_EQ(HiveString(HKEY_CURRENT_USER, kProductValuesKey, "InstallationFolder"), folder_);
  EXPECT_EQ(HiveString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "Brontal Explorer, by Brontal");
  EXPECT_EQ(HiveString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
            "\"" + folder_ + kSetupProgram + "\" -uninstall");

  const fs::path applications = Home() / "data/applications";
  const fs::path fileType = applications / "BrontalExplorerFileType.desktop";
  const std::string entry = WholeFile(fileType);
  EXPECT_NE(entry.find("Name=Brontal Explorer v2.5\n"), std::string::npos);
  EXPECT_NE(entry.find("NoDisplay=true\n"), std::string::npos);
  EXPECT_NE(entry.find("application/zip;"), std::string::npos);
  EXPECT_NE(entry.find(" %f\n"), std::string::npos);
  // The types of names the suite cannot read, as the system's MIME database names them, are not claimed.
  for (const char* name : {"a.Z", "a.tar.Z", "a.taz", "a.arc"}) {
    // An empty type means the database has no name for this file name, and all three checks are
    // skipped for it.
    const std::string type = shell::MimeTypeForFileName(name);
    if (!type.empty()) {
      // A type must not appear as the first one after "=", nor as a later one after ";".
      EXPECT_EQ(entry.find("=" + type + ";"), std::string::npos) << name << " " << type;
    }
    if (!type.empty()) {
      EXPECT_EQ(entry.find(";" + type + ";"), std::string::npos) << name << " " << type;
    }
    if (!type.empty()) {
      EXPECT_EQ(WholeFile(Home() / "config/mimeapps.list").find(type + "="), std::string::npos) << name;
    }
  }
  {
    // Every type claimed is one the suite opens: the desktop hands such files to the explorer.
    const SystemMimeDatabase mime;
    std::set<std::string> opened;
    for (const ArchiveTypeRow& row : ArchiveTypeTable()) {
      // Only rows known by extension that some program opens count; canonical forms are compared,
      // so an alias matches its canonical name.
      if (!row.knownByExtension || row.openGroup == nullptr) continue;
      std::stringstream names(row.desktopTypes);
      for (std::string type; std::getline(names, type, ';');) opened.insert(mime.Canonical(type));
    }
    std::stringstream claimed(shell::ReadDesktopEntryValue(fileType.string(), "MimeType"));
    size_t count = 0;
    // count grows once per claimed type, so the EXPECT_GT below fails an entry that claims
    // nothing.
    for (std::string type; std::getline(claimed, type, ';'); ++count) {
      EXPECT_TRUE(mime.Knows(type)) << type;
      EXPECT_TRUE(opened.count(mime.Canonical(type))) << type << " is claimed but not opened by the suite";
    }
    EXPECT_GT(count, 0u);
  }

  std::vector<fs::path> launchers = {fileType, applications / "BrontalSetupUninstall.desktop",
                                     applications / "Brontal Explorer v2.5.desktop",
                                     Home() / "Desktop/Brontal Explorer v2.5.desktop",
                                     Home() / "data/desktop-directories/brontal-explorer-v2.5.directory"};
  for (const char* program : {kExplorer, kSearchZips, kWizard})
    launchers.push_back(applications / ("brontal-explorer-v2.5-" + std::string(program) + ".desktop"));
  EXPECT_TRUE(fs::exists(Home() / "config/menus/applications-merged/brontal-explorer-v2.5.menu"));
  // The explorer's icon went into the icon theme and its launchers name it; the
  // payload had no icon for the others, so their launchers name none.
  EXPECT_TRUE(fs::exists(Home() / "data/icons/hicolor/scalable/apps/brontal-explorer.svg"));
  EXPECT_NE(WholeFile(applications / "Brontal Explorer v2.5.desktop").find("Icon=brontal-explorer\n"),
            std::string::npos);
  EXPECT_EQ(WholeFile(applications / ("brontal-explorer-v2.5-" + std::string(kWizard) + ".desktop")).find("Icon="),
            std::string::npos);

  // Docks match a window to its launcher by WM_CLASS, which each program sets to its file name.
  std::vector<std::pair<fs::path, std::string>> windowClasses = {
      {fileType, kExplorer},
      {applications / "BrontalSetupUninstall.desktop", kSetupProgram},
      {applications / "Brontal Explorer v2.5.desktop", kExplorer}};
  for (const char* program : {kExplorer, kSearchZips, kWizard})
    windowClasses.push_back({applications / ("brontal-explorer-v2.5-" + std::string(program) + ".desktop"), program});
  for (const auto& [launcher, windowClass] : windowClasses)
    EXPECT_EQ(shell::ReadDesktopEntryValue(launcher.string(), "StartupWMClass"), windowClass) << launcher;

  const std::string validate = shell::FindProgramInPath("desktop-file-validate");
  // Every launcher must exist. The validator runs only when it is found, and its output, with
  // stderr merged in, must be empty.
  for (const fs::path& launcher : launchers) {
    ASSERT_TRUE(fs::exists(launcher)) << launcher;
    if (!validate.empty()) {
      EXPECT_EQ(RunOutput("desktop-file-validate '" + launcher.string() + "' 2>&1"), "") << launcher;
    }
  }
  if (validate.empty()) GTEST_LOG_(WARNING) << "desktop-file-validate missing (desktop-file-utils)";

  const std::string mimeapps = WholeFile(Home() / "config/mimeapps.list");
  EXPECT_NE(mimeapps.find("text/plain=other.desktop;"), std::string::npos) << "merged, not replaced";
  EXPECT_NE(mimeapps.find("application/zip=BrontalExplorerFileType.desktop;"), std::string::npos);
  // XDG_CURRENT_DESKTOP is blanked so that xdg-mime does not pick a desktop-specific method.
  if (!shell::FindProgramInPath("xdg-mime").empty())
    EXPECT_EQ(RunOutput("XDG_CURRENT_DESKTOP= xdg-mime query default application/zip"),
              "BrontalExplorerFileType.desktop");
  else
    GTEST_LOG_(WARNING) << "xdg-mime missing (xdg-utils)";

  // The manifest: private, and listing every file and the default it replaced.
  const std::string manifestPath = InstallManifestPath(kProductKey);
  ASSERT_EQ(stat(manifestPath.c_str(), &st), 0);
  // Readable and writable by the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  InstallManifest manifest;
  ASSERT_TRUE(LoadInstallManifest(kProductKey, &manifest));
  std::vector<std::string> files;
  for (const auto& f : manifest.files) files.push_back(fs::path(f.path).filename().string());
  std::sort(files.begin(), files.end());
  // Sorted by file name. The icon appears twice, once in the installation folder and once in the
  // icon theme.
  EXPECT_EQ(files, (std::vector<std::string>{"BrontalExplorer", "BrontalExplorerLicense.txt",
                                             "BrontalExplorerWizard", "BrontalInPlaceCntxMenu",
                                             "BrontalInPlaceCntxMenu.txt", "BrontalSearchZips",
                                             "BrontalSetup", "brontal-explorer.svg",
                                             "brontal-explorer.svg", "index.html"}));
  // A SHA-256 digest in hex is 64 characters long.
  EXPECT_EQ(manifest.files.front().sha256.size(), 64u);
  bool zipRecorded = false;
  for (const auto& m : manifest.mimeDefaults)
    if (m.mimeType == "application/zip") {
      zipRecorded = true;
      EXPECT_EQ(m.previous, "previous-archiver.desktop");
      EXPECT_TRUE(m.previousIsUsers);
    }
  EXPECT_TRUE(zipRecorded);
  EXPECT_EQ(manifest.values.size(), 4u);
  EXPECT_EQ(manifest.installFolder, folder_);
  // Gives a folder's index in the manifest, or the folder count when it is missing. A value below
  // folderCount means the folder is listed, and comparing two indices checks their order.
  const auto folderAt = [&](const std::string& folder) {
    return std::find(manifest.folders.begin(), manifest.folders.end(), folder) - manifest.folders.begin();
  };
  const auto folderCount = static_cast<long>(manifest.folders.size());
  // folder_ is used without its trailing slash, which is how the manifest's folder list is
  // searched here.
  EXPECT_LT(folderAt(folder_.substr(0, folder_.size() - 1)), folderAt(folder_ + "help"))
      << "outer folders first";
  EXPECT_LT(folderAt(folder_ + "help"), folderCount) << "a folder the payload made";
  EXPECT_LT(folderAt((Home() / "config/menus").string()), folderCount) << "a folder a menu file needed";
  EXPECT_LT(folderAt((Home() / "data/icons/hicolor/scalable/apps").string()), folderCount)
      << "the icon theme's folders";
  for (const auto& launcher : launchers)
    EXPECT_NE(std::find(manifest.menuFiles.begin(), manifest.menuFiles.end(), launcher.string()),
              manifest.menuFiles.end())
        << launcher;

  // A second run overwrites and still remembers the default from before the first.
  std::ofstream(folder_ + kExplorer) << "changed";
  CInstallOperations again(Choices(payload));
  ASSERT_EQ(again.RunInstallation(), 0) << again.FailureReason();
  EXPECT_EQ(WholeFile(folder_ + kExplorer), "#!/bin/sh\nexit 0\n");
  ASSERT_TRUE(LoadInstallManifest(kProductKey, &manifest));
  // previous must still be the default from before the first run, not the suite's own entry that
  // the first run set.
  for (const auto& m : manifest.mimeDefaults) {
    if (m.mimeType == "application/zip") {
      EXPECT_EQ(m.previous, "previous-archiver.desktop");
    }
  }
}

// With every optional box off, no desktop or menu launcher, menu folder or mimeapps.list appears,
// but the file type entry and the hive values are still written.
TEST_F(InstallOperationsTest, WithAllBoxesOffNoShortcutsOrDefaults) {
  InstallChoices choices = Choices(WritePayload(SuitePayload().bytes));
  choices.desktopShortcut = choices.startMenuShortcut = choices.programGroup = false;
  choices.defaultZipProgram = false;
  CInstallOperations install(choices);
  ASSERT_EQ(install.RunInstallation(), 0) << install.FailureReason();
  EXPECT_FALSE(fs::exists(Home() / "Desktop/Brontal Explorer v2.5.desktop"));
  EXPECT_FALSE(fs::exists(Home() / "data/applications/Brontal Explorer v2.5.desktop"));
  EXPECT_FALSE(fs::exists(Home() / "config/menus"));
  EXPECT_FALSE(fs::exists(Home() / "config/mimeapps.list"));
  EXPECT_TRUE(fs::exists(Home() / "data/applications/BrontalExplorerFileType.desktop"));
  EXPECT_EQ(HiveString(HKEY_CURRENT_USER, kProductValuesKey, "CurrentVersion"), "2.5.8727");
}

// The extraction's reports: 1284 with the count, 1281 after each entry with its
// name and index, 1285 at the end; a non-zero answer stops the installation.
TEST_F(InstallOperationsTest, ReportsEachExtractedEntryAndStopsWhenTold) {
  struct Heard {
    std::vector<std::string> events;
    int stopAfter = -1;
  };
  // Records each report as "code text first/second" and answers 1 only after the entry whose index
  // is stopAfter; -1 never matches, so the first run is never stopped.
  const PayloadCallback callback = [](int code, const char* text, char*, uint32_t first, uint32_t,
                                      uint32_t second, uint32_t, void* owner) {
    auto* heard = static_cast<Heard*>(owner);
    heard->events.push_back(std::to_string(code) + " " + text + " " + std::to_string(first) + "/" +
                            std::to_string(second));
    return code == PAYLOAD_ENTRY_DONE && static_cast<int>(first) == heard->stopAfter ? 1 : 0;
  };
  const std::string payload = WritePayload(SuitePayload().bytes);
  Heard heard;
  CInstallOperations install(Choices(payload));
  install.SetPayloadCallback(callback, &heard);
  ASSERT_EQ(install.RunInstallation(), 0) << install.FailureReason();
  // One start report, one report for each of the eight entries, and one end report.
  ASSERT_EQ(heard.events.size(), 2 + 8u);
  // The start report carries an empty text, hence the two spaces.
  EXPECT_EQ(heard.events.front(), "1284  0/8");
  EXPECT_EQ(heard.events[1], std::string("1281 ") + kExplorer + " 0/8");
  EXPECT_EQ(heard.events.back(), "1285  8/8");

  Heard stopping;
  // Stopping after index 1 leaves the start report and the first two entry reports, three events
  // in all.
  stopping.stopAfter = 1;
  CInstallOperations stopped(Choices(payload));
  stopped.SetPayloadCallback(callback, &stopping);
  // A stop requested by the callback's answer gives result 1.
  EXPECT_EQ(stopped.RunInstallation(), 1);
  EXPECT_EQ(stopping.events.size(), 3u) << "nothing after the answer to stop";
}

TEST_F(InstallOperationsTest, ADamagedPayloadWritesNothingAndNamesTheStep) {
  PayloadLayout layout = SuitePayload();
  // Flips one bit in the last entry's data, so only the end of the payload is damaged.
  layout.bytes[layout.dataOffsets.back() + 3] ^= 0x40;  // the last entry's data
  CInstallOperations install(Choices(WritePayload(layout.bytes)));
  EXPECT_EQ(install.RunInstallation(), 1);
  EXPECT_FALSE(install.FailureReason().empty());
  // The damage is in the last entry, yet nothing at all may be written: the payload must be
  // checked before any file goes out.
  EXPECT_FALSE(fs::exists(folder_)) << "nothing of the damaged payload";
  EXPECT_EQ(HiveString(HKEY_CURRENT_USER, kProductValuesKey, "CurrentVersion"), "");
  EXPECT_FALSE(fs::exists(Home() / "data/applications"));
}

TEST_F(InstallOperationsTest, RegistrationNeedsItsInstalledLauncher) {
  // A payload holding only the explorer lacks the context menu launcher that registration needs;
  // the run is expected to fail with 5.
  std::vector<PayloadEntrySpec> entries = {
      {.name = kExplorer, .data = "#!/bin/sh\n", .unixMode = 0100755}};
  CInstallOperations install(Choices(WritePayload(PayloadMaker::Make(entries).bytes)));
  EXPECT_EQ(install.RunInstallation(), 5);
  EXPECT_NE(install.FailureReason().find(kContextMenuLauncher), std::string::npos);
}

TEST_F(InstallOperationsTest, FolderNamesAreCheckedAndNormalized) {
  const std::string home = Home().string();
  struct Case {
    std::string typed;
    std::string expected;  // empty: refused
  };
  // Accepted: a tilde path expanded against the home, and a path whose ".." and doubled slashes
  // collapse; each gains one trailing slash. Refused: a relative path, the root, "/..", the home
  // in either spelling, and names containing a newline or tab.
  const std::vector<Case> cases = {
      {"~/.local/lib/brontal", home + "/.local/lib/brontal/"},
      {"/opt/x/../brontal//", "/opt/brontal/"},
      {"relative/folder", ""},
      {"/", ""},
      {"/..", ""},
      {"~", ""},
      {home + "/", ""},
      {"/opt/bad\nname", ""},
      {"/opt/tab\tname", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(NormalizeInstallFolder(c.typed, &error), c.expected) << c.typed;
    // An error text is expected exactly when a folder name is refused.
    EXPECT_EQ(error.empty(), !c.expected.empty()) << c.typed;
  }
  EXPECT_EQ(DefaultInstallFolder(), home + "/.local/lib/brontal/");
}

TEST(InstallManifestText, FieldsWithSeparatorsSurviveARoundTrip) {
  InstallManifest manifest;
  // A path holding a tab and a backslash, the characters named as separators in the test's name.
  manifest.files.push_back({"/a\tb/c\\d", 12, "ab"});
  manifest.folders.push_back("/x");
  manifest.mimeDefaults.push_back({"application/zip", "ours.desktop", ""});
  manifest.values.push_back({"user", "Software\\Brontal", "CurrentVersion"});
  manifest.contextMenuFiles.push_back("/y/z.desktop");
  InstallManifest back;
  ASSERT_TRUE(InstallManifest::FromText(manifest.ToText(), &back));
  // Writing out the read-back manifest gives the same text, so nothing was lost or changed.
  EXPECT_EQ(back.ToText(), manifest.ToText());
  EXPECT_EQ(back.files[0].path, "/a\tb/c\\d");
  EXPECT_EQ(back.values[0].key, "Software\\Brontal");
  // Text that is not a known record is refused.
  EXPECT_FALSE(InstallManifest::FromText("bogus\trecord\n", &back));
}

}  // namespace
