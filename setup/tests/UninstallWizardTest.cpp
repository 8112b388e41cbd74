// The uninstall wizard and the installation wizard's removal page driven as a
// user drives them, under Xvfb: the welcome page in both states, the relaunch
// link, the removal page's steps and titles, and the route from the detection
// page through the removal page to the options page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "FakeSchedulerTools.h"
#include "FirstUserSettings.h"
#include "InstallManifest.h"
#include "InstallOperations.h"
#include "MessageBox.h"
#include "MyNewInstallerPropertySheet.h"
#include "PayloadMaker.h"
#include "ProgramLauncher.h"
#include "Registry.h"
#include "RegistrationManifest.h"
#include "SuiteKeys.h"
#include "ReinstallLauncher.h"
#include "SetupApp.h"
#include "SetupSession.h"
#include "SetupWizardDriving.h"
#include "SetupStrings.h"
#include "TemporaryHome.h"
#include "UninstallWizardPages.h"
#include "VornelInstallerSubStepDlg1.h"
#include "VornelInstallerSubStepDlg3.h"
#include "VornelUnInstallPage1.h"
#include "WholeFile.h"
#include "WxText.h"
#include "TestPaths.h"

namespace fs = std::filesystem;
using namespace install_names;

namespace {

// Registers the wx environment shared by every test in this program at static initialisation; the
// constant exists only so that this registration runs.
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new SetupEnvironment("setup_uninstall_tests"));

// Returns the label of control `id` on `page`, with line breaks turned into spaces. A control that
// is not found gives "(missing)", so an expectation fails with a readable value instead of
// dereferencing null.
std::string Text(wxWindow* page, int id) {
  wxWindow* control = page->FindWindow(id);
  if (control == nullptr) return "(missing)";
  std::string text = FromWx(control->GetLabel());
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// With SETUP_SCREENSHOT_DIR set, the screen is saved as NAME.png there.
void Screenshot(const char* name) {
  const char* folder = std::getenv("SETUP_SCREENSHOT_DIR");
  if (folder == nullptr) return;
  // Ten yields, 50 ms apart, let pending paints reach the screen before the capture.
  for (int i = 0; i < 10; ++i) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Captures the whole root window with the import tool and allows it up to 20 seconds.
  shell::RunHelper("import", {"-window", "root", std::string(folder) + "/" + name + ".png"},
                   std::chrono::seconds(20));
}

// Ready once the removal page has done its work.
std::function<bool()> RemovalDone(CMyNewInstallerPropertySheet* sheet) {
  // The sheet pointer is captured by value. The condition is false on any page that is not a
  // removal page, and on a removal page it stays false until Removed() reports the work done.
  return [sheet] {
    auto* page = dynamic_cast<CVornelInstallerSubStepDlg3*>(sheet->ActivePage());
    return page != nullptr && page->Removed();
  };
}

// Fixture for the wizard tests: each test gets its own temporary home, named after the test,
// starts from reset wizard state, and has every message box answered.
class UninstallWizardTest : public ::testing::Test {
 protected:
  UninstallWizardTest() : home_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  void SetUp() override {
    // Clears what an earlier wizard run left in the app's fields (products, choices, outcome, the
    // settings flag), so each test starts detection afresh.
    CSetupApp& app = App();
    app.installedProducts = CInstalledProducts();
    app.foundProducts.clear();
    app.earlierVersionFound = 0;
    app.removeSettings = false;
    app.outcome = InstallOutcome();
    app.choices = SetupChoices();
    // Uninstall mode is on for the pages AddUninstallPages adds. TearDown turns it off again, and
    // the installation-wizard test turns it off itself.
    app.uninstallMode = true;
    // The setup program is taken to be a file in the test home, and Install writes its payload
    // file at exactly this path.
    app.setupProgramPath = (Home() / "BrontalInstaller").string();
    // Every message box is recorded and answered Yes, so none blocks the modal loop, and a test
    // can then assert that none was shown.
    SetMessageBoxHandler([this](wxWindow*, const std::string& text, const std::string&, unsigned) {
      boxes_.push_back(text);
      return IDYES;
    });
  }
  void TearDown() override { App().uninstallMode = false; }

  fs::path Home() const { return home_.path(); }
  std::string Folder() const { return (Home() / ".local/lib/brontal/").string(); }

  // Creates the key path under HKEY_CURRENT_USER and sets one string value. On failure the ASSERT
  // ends only this helper, not the calling test.
  void SetValue(const std::string& path, const std::string& name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
    RegSetString(key, name, text);
    RegCloseKey(key);
  }

  // Installs a minimal suite into Folder(): four executable shell scripts that exit 0 are packed
  // into a payload, written to the setup file in the home, and installed from there. That one file
  // serves as both the payload and the setup program, so the path set in SetUp names a real file.
  void Install() {
    const std::string program = "#!/bin/sh\nexit 0\n";
    std::vector<PayloadEntrySpec> entries;
    for (const char* name : {kExplorer, kSearchZips, kWizard, kContextMenuLauncher})
      entries.push_back({.name = name, .data = program, .unixMode = 0100755});
    const PayloadLayout payload = PayloadMaker::Make(entries);
    const fs::path setup = Home() / "BrontalInstaller";
    std::ofstream(setup, std::ios::binary)
        .write(reinterpret_cast<const char*>(payload.bytes.data()),
               static_cast<std::streamsize>(payload.bytes.size()));
    InstallChoices choices;
    choices.folder = Folder();
    choices.payloadPath = choices.setupProgramPath = setup.string();
    CInstallOperations install(choices);
    // A failed installation ends only Install; the caller continues, and its own checks then fail.
    ASSERT_EQ(install.RunInstallation(), 0) << install.FailureReason();
  }

  TemporaryHome home_;
  std::vector<std::string> boxes_;
};

TEST_F(UninstallWizardTest, NothingInstalledOffersTheLinkThatStartsTheSetupAndEnds) {
  // A launcher that records how it was started.
  const fs::path record = Home() / "launched";
  const fs::path launcher = Home() / "BrontalInstaller";
  std::ofstream(launcher) << "#!/bin/sh\necho \"$0|$#\" > '" << record.string() << "'\n";
  fs::permissions(launcher, fs::perms(0755));

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  // Each step gives a name (reported by stalledAt), a condition, and the actions a user would take
  // on that page.
  Script script(sheet, {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
                         [=] {
                           wxWindow* page = sheet->ActivePage();
                           EXPECT_EQ(Text(page, 1006), FormatString(123, kSetupProductTitle));
                           EXPECT_EQ(Text(page, CVornelUnInstallPage1::kMessageId),
                                     FormatString(115, kSetupProductTitle));
                           EXPECT_EQ(Text(page, CVornelUnInstallPage1::kPromptId), LoadString(125));
                           EXPECT_TRUE(page->FindWindow(CVornelUnInstallPage1::kReinstallLinkId)->IsShown());
                           EXPECT_EQ(Text(page, CVornelUnInstallPage1::kReinstallLabelId),
                                     FormatString(1129, kSetupProductTitle));
                           EXPECT_EQ(Text(page, CVornelUnInstallPage1::kReinstallLabelId).find("Next"),
                                     std::string::npos) << "the page has no Next button";
                           EXPECT_FALSE(page->FindWindow(CVornelUnInstallPage1::kRemoveSettingsId)->IsShown());
                           EXPECT_EQ(FromWx(sheet->NextButton()->GetLabel()), "Finish!");
                           EXPECT_FALSE(sheet->BackButton()->IsEnabled());
                           Screenshot("welcome-not-installed");
                           auto* link = dynamic_cast<wxHyperlinkCtrl*>(
                               page->FindWindow(CVornelUnInstallPage1::kReinstallLinkId));
                           // The click is delivered as a hyperlink event straight to the control's
                           // handler, just as the link would send it.
                           wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
                           link->GetEventHandler()->ProcessEvent(click);
                         }}});
  // Following the link ends the wizard with wxID_CANCEL rather than through a removal.
  EXPECT_EQ(sheet->DoModal(), wxID_CANCEL) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  // The shell makes the file before it writes the line: wait for the line.
  for (int i = 0; i < 100 && WholeFile(record).find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(WholeFile(record), launcher.string() + "|0\n") << "the setup itself, with no arguments";
}

TEST_F(UninstallWizardTest, RemovesTheInstallationThroughItsSteps) {
  FakeSchedulerTools tools(false);  // the settings go with their jobs: never the real crontab
  Install();
  // A settings value of another suite program, so the removal has settings to take when the box is
  // ticked.
  SetValue("Software\\Brontal\\Brontal Explorer FindZips\\Searches", "Last", "*.zip");
  const std::string explorer = Folder() + kExplorer;
  ASSERT_TRUE(fs::exists(explorer));

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  // The readiness condition is built once and shared by value with the script.
  const auto removed = RemovalDone(sheet);
  Script script(
      sheet,
      {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
        [=] {
          wxWindow* page = sheet->ActivePage();
          EXPECT_EQ(Text(page, 1006), FormatString(121, kSetupProductTitle));
          EXPECT_EQ(Text(page, CVornelUnInstallPage1::kPromptId), FormatString(127, kSetupProductTitle));
          EXPECT_FALSE(page->FindWindow(CVornelUnInstallPage1::kReinstallLinkId)->IsShown());
          EXPECT_NE(FromWx(sheet->NextButton()->GetLabel()), "Finish!");
          auto* settings = dynamic_cast<wxCheckBox*>(page->FindWindow(CVornelUnInstallPage1::kRemoveSettingsId));
          // SetValue changes the box without emitting wxEVT_CHECKBOX. The event a click would send
          // is therefore built and processed by hand, with SetInt(1) carrying the ticked state.
          settings->SetValue(true);
          wxCommandEvent tick(wxEVT_CHECKBOX, settings->GetId());
          tick.SetEventObject(settings);
          tick.SetInt(1);
          settings->GetEventHandler()->ProcessEvent(tick);
          Screenshot("welcome-installed");
          Click(sheet->NextButton());
        }},
       {"removal", removed,
        [=] {
          wxWindow* page = sheet->ActivePage();
          EXPECT_EQ(Text(page, 1006), FormatString(238, kProductKey));
          // After a completed removal, every step label from 1 to kStepCount is enabled.
          for (int step = 1; step <= CVornelInstallerSubStepDlg3::kStepCount; ++step)
            EXPECT_TRUE(page->FindWindow(CVornelInstallerSubStepDlg3::StepLabelId(step))->IsEnabled()) << step;
          EXPECT_EQ(Text(page, 1059), FormatString(242, kProductKey));
          EXPECT_EQ(Text(page, 1073), FormatString(247, kProductKey));
          EXPECT_EQ(Text(page, CVornelInstallerSubStepDlg3::kPercentId), "100%");
          EXPECT_FALSE(page->FindWindow(CVornelInstallerSubStepDlg3::kDetailsId)->IsShown());
          EXPECT_EQ(Text(page, CVornelInstallerSubStepDlg3::kSummaryId), LoadString(273));
          EXPECT_EQ(FromWx(sheet->NextButton()->GetLabel()), "Done!");
          Screenshot("removal-success");
          Click(sheet->NextButton());
        }}});
  // Done! on the last page closes the wizard with wxID_OK.
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  // AfterWizard does the app's work once the wizard has closed, and the checks on the reinstall
  // menu entry depend on it.
  App().AfterWizard();
  EXPECT_FALSE(fs::exists(explorer));
  // The whole installation folder goes, not only its files.
  EXPECT_FALSE(fs::exists(Folder()));
  EXPECT_FALSE(fs::exists(Home() / ".local/share/applications" /
                          "Reinstall Brontal Explorer v2.5.desktop"))
      << "the setup file lies in a temporary folder";
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKey(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer FindZips", &key), ERROR_SUCCESS)
      << "the settings went, as asked";
  // No message box was needed anywhere along the way.
  EXPECT_TRUE(boxes_.empty());
}

// Everything below `root` but the listed paths, as `find` would show it.
std::vector<std::string> LeftBelow(const fs::path& root, const std::vector<fs::path>& expected) {
  std::vector<std::string> left;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (std::find(expected.begin(), expected.end(), path) == expected.end()) left.push_back(path.string());
  }
  return left;
}

// An installation that was used: its context menu registered, a scheduled job
// of the wizard (a systemd timer and a crontab line) with its task file, the
// wizard's name history. Removing it with the settings leaves nothing of the
// suite in the home folder, and the user's own crontab line stays.
TEST_F(UninstallWizardTest, RemovingWithTheSettingsLeavesNothingOfTheSuite) {
  FakeSchedulerTools tools(true);
  Install();
  // The first user settings and the context menu registration are made as a used installation
  // would have them; the menu's file lands in the fake configuration home.
  ASSERT_TRUE(WriteFirstUserSettings());
  std::string failure;
  ASSERT_EQ(RegenerateContextMenu(Folder(), &failure), 0) << failure;
  ASSERT_TRUE(fs::exists(tools.ConfigHome() + "/Thunar/uca.xml"));
  // Builds the files an enabled systemd user timer leaves behind: its service and timer units and
  // the link in timers.target.wants.
  fs::create_directories(tools.UnitFolder() + "/timers.target.wants");
  for (const char* unit : {"brontal-task-Nightly.service", "brontal-task-Nightly.timer"})
    std::ofstream(tools.UnitFolder() + "/" + unit) << "[Unit]\n";
  fs::create_symlink(tools.UnitFolder() + "/brontal-task-Nightly.timer",
                     tools.UnitFolder() + "/timers.target.wants/brontal-task-Nightly.timer");
  fs::create_directories(tools.TaskFolder());
  // The task file that the suite's crontab line below points at.
  std::ofstream(tools.TaskFolder() + "/Nightly.task_info.txt") << "task";
  // The crontab holds one line of the user's and one suite job tagged with its task name; only the
  // tagged line may go.
  const std::string mine = "0 1 * * * /usr/bin/true # mine\n";
  tools.SetCrontab(mine + "0 0 * * * '/x/BrontalExplorerWizard' '/scheduled' '" + tools.TaskFolder() +
                   "/Nightly.task_info.txt' # brontal-task:Nightly\n");
  // The wizard's name history, a value the settings removal must take.
  SetValue("Software\\Brontal\\Brontal Explorer Wizard v2.1\\ComboBxEx\\ZipFileName", "Item0", "/a.zip");
  tools.Calls();

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  Script script(
      sheet, {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
               [=] {
                 auto* settings =
                     dynamic_cast<wxCheckBox*>(sheet->ActivePage()->FindWindow(CVornelUnInstallPage1::kRemoveSettingsId));
                 settings->SetValue(true);
                 wxCommandEvent tick(wxEVT_CHECKBOX, settings->GetId());
                 tick.SetEventObject(settings);
                 tick.SetInt(1);
                 settings->GetEventHandler()->ProcessEvent(tick);
                 Click(sheet->NextButton());
               }},
              {"removal", RemovalDone(sheet),
               [=] {
                 EXPECT_EQ(Text(sheet->ActivePage(), 1006), FormatString(238, kProductKey));
                 Click(sheet->NextButton());
               }}});
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  App().AfterWizard();

  const std::string calls = tools.Calls();
  // The timer is disabled and stopped through systemctl, not merely stripped of its unit files.
  EXPECT_NE(calls.find("systemctl --user disable --now brontal-task-Nightly.timer\n"), std::string::npos) << calls;
  EXPECT_EQ(tools.Crontab(), mine);
  EXPECT_FALSE(fs::exists(registry::HiveFile(HKEY_CURRENT_USER))) << "the emptied settings file";
  // The hive folder named by BRONTAL_HIVE_DIR is the user's: it stays, emptied.
  const std::vector<std::string> left = LeftBelow(
      Home(), {Home() / "BrontalInstaller", Home() / ".local", Home() / ".local/share", Home() / "hive"});
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
  // Nothing may stay below the fake configuration home either.
  const std::vector<std::string> leftOfConfig = LeftBelow(tools.ConfigHome(), {});
  EXPECT_TRUE(leftOfConfig.empty()) << ::testing::PrintToString(leftOfConfig);
}

// The file on disk differs from what the manifest entry records for it, so the removal keeps it,
// reports itself incomplete, and names the file.
TEST_F(UninstallWizardTest, ARemovalThatLeavesSomethingSaysSoAndListsIt) {
  const std::string changed = Folder() + kExplorer;
  fs::create_directories(Folder());
  std::ofstream(changed) << "changed since the installation";
  InstallManifest manifest;
  manifest.installFolder = Folder();
  manifest.files = {{changed, 7, std::string(64, '0')}};
  // The manifest is saved by hand instead of running Install, so the file on disk never matched
  // its recorded entry.
  ASSERT_EQ(SaveInstallManifest(kProductKey, manifest), 0);
  SetValue(kProductValuesKey, "CurrentVersion", kVersion);

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  Script script(sheet,
                {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
                  [=] { Click(sheet->NextButton()); }},
                 {"removal", RemovalDone(sheet),
                  [=] {
                    wxWindow* page = sheet->ActivePage();
                    EXPECT_EQ(Text(page, 1006), FormatString(260, kProductKey));
                    // The details list must be shown and readable, and its first line must name
                    // the kept file.
                    auto* details = dynamic_cast<wxListBox*>(page->FindWindow(CVornelInstallerSubStepDlg3::kDetailsId));
                    EXPECT_TRUE(details->IsShown());
                    EXPECT_GE(details->GetSize().GetHeight(), 40) << "what stayed can be read";
                    ASSERT_GE(details->GetCount(), 1u);
                    EXPECT_NE(FromWx(details->GetString(0)).find(changed), std::string::npos);
                    Screenshot("removal-failure");
                    Click(sheet->NextButton());
                  }}});
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  // The kept file still holds the text written before the removal.
  EXPECT_EQ(WholeFile(changed), "changed since the installation");
}

// A copy that only ran from a folder of its own (a build tree) wrote its folder
// and settings, but the setup installed nothing: only the settings are offered
// and removed, and the folder it ran from is not touched.
TEST_F(UninstallWizardTest, ACopyThatWasNeverInstalledIsOfferedAsSettingsOnly) {
  FakeSchedulerTools tools(false);  // the settings go with their jobs: never the real crontab
  // A build folder holding a copy of the explorer is named as the installation folder in the
  // settings, but no manifest is ever saved.
  const fs::path build = Home() / "build/bin";
  fs::create_directories(build);
  std::ofstream(build / kExplorer) << "a copy that ran from here";
  // The folder value ends in a slash, as Folder() does for an installed suite.
  SetValue(kProductValuesKey, "InstallationFolder", build.string() + "/");
  SetValue(std::string(kProductValuesKey) + "\\Settings", "LastArchive", "/tmp/a.zip");
  SetValue("Software\\Brontal\\Brontal Explorer FindZips\\Searches", "Last", "*.zip");

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  Script script(
      sheet,
      {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
        [=] {
          wxWindow* page = sheet->ActivePage();
          EXPECT_EQ(Text(page, CVornelUnInstallPage1::kMessageId), FormatString(271, kSetupProductTitle));
          auto* settings = dynamic_cast<wxCheckBox*>(page->FindWindow(CVornelUnInstallPage1::kRemoveSettingsId));
          // A settings-only removal shows the box ticked and disabled, so the user cannot untick
          // the only thing there is to remove.
          EXPECT_TRUE(settings->IsShown() && settings->GetValue() && !settings->IsEnabled());
          Screenshot("welcome-settings-only");
          Click(sheet->NextButton());
        }},
       {"removal", RemovalDone(sheet),
        [=] {
          wxWindow* page = sheet->ActivePage();
          // The settings-only title and summary differ from a full removal's, and the details list
          // stays hidden because nothing was kept.
          EXPECT_EQ(Text(page, 1006), FormatString(272, kProductKey));
          EXPECT_EQ(Text(page, CVornelInstallerSubStepDlg3::kSummaryId), LoadString(275));
          EXPECT_FALSE(page->FindWindow(CVornelInstallerSubStepDlg3::kDetailsId)->IsShown());
          Screenshot("removal-settings-only");
          Click(sheet->NextButton());
        }}});
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  // The file in the build folder is left exactly as written.
  EXPECT_EQ(WholeFile(build / kExplorer), "a copy that ran from here");
  // The build tree's setup program carries no payload: no menu entry may offer
  // to reinstall with it.
  App().setupProgramPath = SETUP_PROGRAM;
  App().AfterWizard();
  EXPECT_FALSE(fs::exists(Home() / ".local/share/applications/Reinstall Brontal Explorer v2.5.desktop"));
  HKEY key = nullptr;
  // Both the product's own key and the other program's settings key are gone.
  EXPECT_NE(RegOpenKey(HKEY_CURRENT_USER, kProductValuesKey, &key), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKey(HKEY_CURRENT_USER, "Software\\Brontal\\Brontal Explorer FindZips", &key), ERROR_SUCCESS);
}

// A setup file with its whole payload, outside the temporary folders, leaves a
// menu entry that installs again after a complete removal: the decision is
// made before the removal takes the manifest away.
TEST_F(UninstallWizardTest, ACompleteRemovalLeavesTheReinstallEntryForAWholeSetup) {
  FakeSchedulerTools tools(false);
  Install();
  // The copy lives beside the built payload rather than in the temporary home, and the process id
  // keeps parallel runs apart.
  const fs::path kept = fs::path(SETUP_PAYLOAD).parent_path() / ("reinstall-" + std::to_string(getpid()));
  const fs::path setup = kept / "BrontalInstaller";
  fs::create_directories(kept);
  {
    std::ofstream out(setup, std::ios::binary);
    // A shell line in front of the whole payload makes a complete setup file outside the home.
    out << "#!/bin/sh\n" << WholeFile(SETUP_PAYLOAD);
  }
  // When SetupFileLasts rejects the file, the entry cannot appear, so the test removes its copy
  // and is skipped.
  if (!SetupFileLasts(setup.string())) {
    fs::remove_all(kept);
    GTEST_SKIP() << "the build tree lies in a temporary folder";
  }
  // The wizard decides on the reinstall entry from this file.
  App().setupProgramPath = setup.string();

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  Script script(sheet, {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
                         [=] { Click(sheet->NextButton()); }},
                        {"removal", RemovalDone(sheet), [=] { Click(sheet->NextButton()); }}});
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  App().AfterWizard();
  EXPECT_FALSE(fs::exists(Folder() + kExplorer));
  const fs::path entry = Home() / ".local/share/applications/Reinstall Brontal Explorer v2.5.desktop";
  EXPECT_TRUE(fs::exists(entry)) << "no reinstall entry after a complete removal";
  // The entry's text names the setup file's path.
  EXPECT_NE(WholeFile(entry).find(setup.string()), std::string::npos) << WholeFile(entry);
  // Removes the copied setup file and its folder beside the payload.
  fs::remove_all(kept);
}

// The programs were used, but the explorer never ran and the setup installed
// nothing: the context menu registered by its own program, the search and
// in-place programs' settings, a task of the wizard. The uninstall finds them,
// offers them as settings only, and leaves nothing of them.
TEST_F(UninstallWizardTest, WhatTheProgramsLeftBeforeTheExplorerEverRanIsFoundAndRemoved) {
  FakeSchedulerTools tools(false);
  registry::ReleaseIdleHives();
  // The built context-menu launcher registers the menu by itself, as a user's program would, and
  // must exit 0 within 30 seconds.
  ASSERT_EQ(shell::RunHelper(std::string(BRONTAL_BIN_DIR) + "/" + kContextMenuLauncher, {"--register"},
                             std::chrono::seconds(30)),
            0);
  std::vector<std::string> menuFiles;
  // Paths from the registration manifest; each one must be gone after the removal.
  for (const WrittenFile& file : ReadRegistrationManifest().files) menuFiles.push_back(file.path);
  ASSERT_FALSE(menuFiles.empty());
  // Settings of the search and in-place programs, under the keys those programs use.
  SetValue(suite_keys::Path(suite_keys::kFindZips, "Searches"), "Last", "*.zip");
  SetValue(suite_keys::Path(suite_keys::kInPlace, "Settings"), "LastFolder", "/tmp");
  fs::create_directories(tools.TaskFolder());
  std::ofstream(tools.TaskFolder() + "/Nightly.task_info.txt") << "task";
  ASSERT_FALSE(fs::exists(Home() / ".local/share/brontal/installed")) << "nothing was installed";

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  std::string message, title, summary;
  bool settingsTickedForGood = false;
  Script script(
      sheet,
      {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
        [&] {
          wxWindow* page = sheet->ActivePage();
          message = Text(page, CVornelUnInstallPage1::kMessageId);
          auto* settings = dynamic_cast<wxCheckBox*>(page->FindWindow(CVornelUnInstallPage1::kRemoveSettingsId));
          settingsTickedForGood = settings->IsShown() && settings->GetValue() && !settings->IsEnabled();
          Click(sheet->NextButton());
        }},
       {"removal", RemovalDone(sheet),
        [&] {
          title = Text(sheet->ActivePage(), 1006);
          summary = Text(sheet->ActivePage(), CVornelInstallerSubStepDlg3::kSummaryId);
          Click(sheet->NextButton());
        }}});
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  App().AfterWizard();
  // The same welcome text, removal title and summary as the settings-only test above.
  EXPECT_EQ(message, FormatString(271, kSetupProductTitle));
  EXPECT_EQ(message.find("<not>"), std::string::npos);
  EXPECT_TRUE(settingsTickedForGood);
  EXPECT_EQ(title, FormatString(272, kProductKey));
  EXPECT_EQ(summary, LoadString(275));
  for (const std::string& path : menuFiles) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(fs::exists(tools.TaskFolder() + "/Nightly.task_info.txt"));
  // The settings hive file is gone once its last values are removed.
  EXPECT_FALSE(fs::exists(registry::HiveFile(HKEY_CURRENT_USER)));
}

// Installed, removed (which leaves the Reinstall entry), installed again from
// that entry and removed for good: no folder the suite made stays behind.
TEST_F(UninstallWizardTest, AReinstallAndAFullRemovalLeaveNoFolderTheSuiteMade) {
  FakeSchedulerTools tools(false);
  // As in the reinstall-entry test, the setup copy lives beside the built payload, named with the
  // process id.
  const fs::path kept = fs::path(SETUP_PAYLOAD).parent_path() / ("folders-" + std::to_string(getpid()));
  const fs::path setup = kept / "BrontalInstaller";
  fs::create_directories(kept);
  {
    std::ofstream out(setup, std::ios::binary);
    out << "#!/bin/sh\n" << WholeFile(SETUP_PAYLOAD);
  }
  if (!SetupFileLasts(setup.string())) {
    fs::remove_all(kept);
    GTEST_SKIP() << "the build tree lies in a temporary folder";
  }
  const fs::path applications = Home() / ".local/share/applications";
  // The applications folder must be absent at the start, so its absence at the end shows that the
  // suite removed every folder it made there.
  ASSERT_FALSE(fs::exists(applications));
  // One removal through the wizard, with detection state and the setup path reset each time so
  // detection runs again. The settings box is ticked only where it is enabled, because in a
  // settings-only removal it is already ticked and disabled.
  const auto removeAll = [&](bool withSettings) {
    App().installedProducts = CInstalledProducts();
    App().setupProgramPath = setup.string();
    CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
    AddUninstallPages(sheet, App());
    Script script(sheet, {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
                           [=] {
                             auto* settings = dynamic_cast<wxCheckBox*>(
                                 sheet->ActivePage()->FindWindow(CVornelUnInstallPage1::kRemoveSettingsId));
                             if (withSettings && settings->IsEnabled()) {
                               settings->SetValue(true);
                               wxCommandEvent tick(wxEVT_CHECKBOX, settings->GetId());
                               tick.SetEventObject(settings);
                               tick.SetInt(1);
                               settings->GetEventHandler()->ProcessEvent(tick);
                             }
                             Click(sheet->NextButton());
                           }},
                          {"removal", RemovalDone(sheet), [=] { Click(sheet->NextButton()); }}});
    EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
    script.Stop();
    sheet->Destroy();
    App().AfterWizard();
  };
  Install();
  // The first removal, without settings and with the setup file in place, leaves the reinstall
  // entry.
  removeAll(false);
  ASSERT_TRUE(fs::exists(applications / "Reinstall Brontal Explorer v2.5.desktop"));
  Install();  // as the Reinstall entry's setup does
  // The new installation takes the reinstall entry away.
  EXPECT_FALSE(fs::exists(applications / "Reinstall Brontal Explorer v2.5.desktop"));
  fs::remove_all(kept);  // this time no setup file lasts: nothing offers to reinstall
  // The final removal, with settings; with the setup file gone, no entry is made.
  removeAll(true);
  EXPECT_FALSE(fs::exists(applications)) << ::testing::PrintToString(LeftBelow(applications, {}));
  EXPECT_FALSE(fs::exists(Home() / ".local/share/brontal/installed"));
  // The suite's data folder goes too, not only the installed marker inside it.
  EXPECT_FALSE(fs::exists(Home() / ".local/share/brontal"));
}

TEST_F(UninstallWizardTest, TheInstallationWizardRemovesAnEarlierVersionBeforeItsOptions) {
  // The installation wizard runs here, so uninstall mode is off for this test.
  App().uninstallMode = false;
  // An earlier version's record under its own key, which the detection page must find.
  SetValue("Software\\Brontal Software\\Brontal Explorer v2.0", "CurrentVersion", "2.0.1");
  CMyNewInstallerPropertySheet* sheet = CreateInstallationWizard(App());
  Script script(
      sheet,
      {{"licence", [=] { return ActiveId(sheet) == 123 && sheet->IsShown(); },
        [=] {
          // SetValue on the radio button sends no event either, so the wxEVT_RADIOBUTTON a click
          // sends is processed by hand to accept the licence.
          auto* accept = dynamic_cast<wxRadioButton*>(sheet->ActivePage()->FindWindow(CVornelInstallerSubStepDlg1::kAcceptId));
          accept->SetValue(true);
          wxCommandEvent event(wxEVT_RADIOBUTTON, accept->GetId());
          event.SetEventObject(accept);
          accept->GetEventHandler()->ProcessEvent(event);
          Click(sheet->NextButton());
        }},
       {"detection found it", [=] { return ActiveId(sheet) == 125 && App().earlierVersionFound != 0 && sheet->NextButton()->IsEnabled(); },
        [=] { Click(sheet->NextButton()); }},
       {"removal", RemovalDone(sheet),
        [=] {
          wxWindow* page = sheet->ActivePage();
          // The removal page is titled with the earlier version's own key.
          EXPECT_EQ(Text(page, 1006), FormatString(238, "Brontal Explorer v2.0"));
          // After the removal the user cannot go back, and Next continues to the options page
          // instead of reading Done!.
          EXPECT_FALSE(sheet->BackButton()->IsEnabled());
          EXPECT_NE(FromWx(sheet->NextButton()->GetLabel()), "Done!");
          Click(sheet->NextButton());
        }},
       {"options", [=] { return ActiveId(sheet) == 129; }, [=] { Click(sheet->CancelButton()); }}});
  EXPECT_EQ(sheet->DoModal(), wxID_CANCEL);
  // An empty stalledAt means every step of the script ran.
  EXPECT_EQ(script.stalledAt(), "") << "stalled";
  script.Stop();
  sheet->Destroy();
  HKEY key = nullptr;
  // The parent key of the earlier version goes as well, not only its version key.
  EXPECT_NE(RegOpenKey(HKEY_CURRENT_USER, "Software\\Brontal Software", &key), ERROR_SUCCESS)
      << "the earlier version's records went";
}

}  // namespace

// What the user made or changed stays through a removal with the settings: the
// desktop shortcut edited since the installation (named on the removal page),
// a file of the user's in the tasks folder, and the crontab line of a task
// whose task file lies in another configuration folder. The suite's own task
// file and its job go.
TEST_F(UninstallWizardTest, ARemovalKeepsWhatIsTheUsersAndNamesAnEditedShortcut) {
  FakeSchedulerTools tools(false);
  Install();
  // The shortcut the installation put on the desktop; a line is appended so it no longer matches
  // what was installed.
  const fs::path shortcut = Home() / "Desktop/Brontal Explorer v2.5.desktop";
  ASSERT_TRUE(fs::exists(shortcut));
  const std::string edited = WholeFile(shortcut) + "Comment=my archives\n";
  std::ofstream(shortcut) << edited;
  fs::create_directories(tools.TaskFolder());
  std::ofstream(tools.TaskFolder() + "/Nightly.task_info.txt") << "task";
  // A file of the user's in the tasks folder, beside the suite's own task file.
  std::ofstream(tools.TaskFolder() + "/notes.txt") << "the user's";
  const std::string mine = "0 1 * * * /usr/bin/true # mine\n";
  // A suite job whose task file lies in another configuration folder, which this removal must
  // leave in place.
  const std::string elsewhere =
      "0 2 * * * '/x/BrontalExplorerWizard' '/scheduled' '/other/config/brontal/tasks/Other.task_info.txt'"
      " # brontal-task:Other\n";
  tools.SetCrontab(mine + "0 0 * * * '/x/BrontalExplorerWizard' '/scheduled' '" + tools.TaskFolder() +
                   "/Nightly.task_info.txt' # brontal-task:Nightly\n" + elsewhere);

  CMyNewInstallerPropertySheet* sheet = CreateSetupSheet();
  AddUninstallPages(sheet, App());
  std::vector<std::string> details;
  Script script(
      sheet, {{"welcome", [=] { return ActiveId(sheet) == 134 && sheet->IsShown(); },
               [=] {
                 auto* settings =
                     dynamic_cast<wxCheckBox*>(sheet->ActivePage()->FindWindow(CVornelUnInstallPage1::kRemoveSettingsId));
                 settings->SetValue(true);
                 wxCommandEvent tick(wxEVT_CHECKBOX, settings->GetId());
                 tick.SetEventObject(settings);
                 tick.SetInt(1);
                 settings->GetEventHandler()->ProcessEvent(tick);
                 Click(sheet->NextButton());
               }},
              {"removal", RemovalDone(sheet),
               [=, &details] {
                 wxWindow* page = sheet->ActivePage();
                 // The title of a removal that left something behind, since the edited shortcut
                 // stays.
                 EXPECT_EQ(Text(page, 1006), FormatString(260, kProductKey));
                 auto* list = dynamic_cast<wxListBox*>(page->FindWindow(CVornelInstallerSubStepDlg3::kDetailsId));
                 // The list is read only if it is found; a missing list leaves `details` empty,
                 // and the check below then fails.
                 for (unsigned i = 0; list != nullptr && i < list->GetCount(); ++i)
                   details.push_back(FromWx(list->GetString(i)));
                 Click(sheet->NextButton());
               }}});
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  App().AfterWizard();

  // The shortcut keeps the user's edit.
  EXPECT_EQ(WholeFile(shortcut), edited);
  // One line of the details names the shortcut's path.
  EXPECT_TRUE(std::any_of(details.begin(), details.end(),
                          [&](const std::string& line) { return line.find(shortcut.string()) != std::string::npos; }))
      << ::testing::PrintToString(details);
  EXPECT_FALSE(fs::exists(Folder() + kExplorer));
  EXPECT_FALSE(fs::exists(tools.TaskFolder() + "/Nightly.task_info.txt"));
  EXPECT_EQ(WholeFile(tools.TaskFolder() + "/notes.txt"), "the user's");
  // Only the Nightly job goes; the user's line and the other folder's job stay, in their order.
  EXPECT_EQ(tools.Crontab(), mine + elsewhere);
}

// The build's setup program carries no payload: it says so, and never calls
// itself damaged; a payload cut short is damage.
TEST(BareSetupProgram, SaysItIsTheSetupProgramAloneNotThatItIsDamaged) {
  // For the bare setup program, the report must call it the program alone and never use the word
  // "damaged".
  const std::string bare = InstallerDamage(SETUP_PROGRAM);
  EXPECT_NE(bare.find("is the setup program alone"), std::string::npos) << bare;
  EXPECT_EQ(bare.find("damaged"), std::string::npos) << bare;

  TemporaryHome home("BareSetupProgram");
  const fs::path cut = home.path() / "BrontalInstaller";
  // The program followed by only the first 4096 bytes of the payload makes a setup file cut short,
  // which must be reported as damaged.
  std::ofstream(cut, std::ios::binary) << WholeFile(SETUP_PROGRAM) << WholeFile(SETUP_PAYLOAD).substr(0, 4096);
  const std::string damage = InstallerDamage(cut.string());
  EXPECT_NE(damage.find("is damaged"), std::string::npos) << damage;
}
