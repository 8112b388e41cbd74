// The setup wizard driven as a user drives it, under Xvfb: the licence gates
// Next, the detection page moves on by itself, Back on the options page returns
// to the detection page, the progress page runs the installation of the built
// installer's payload into a private home and moves on, and Finish reads
// "Done!". Cancel writes nothing; a failed installation names its step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/display.h>

#include "SetupAboutDlg.h"
#include "BalloonHelp.h"
#include "InstallOperations.h"
#include "ModalDriver.h"
#include "MessageBox.h"
#include "MyNewInstallerPropertySheet.h"
#include "ProgramLauncher.h"
#include "ProgramProfile.h"
#include "Registry.h"
#include "SetupApp.h"
#include "SetupWizardDriving.h"
#include "SetupStrings.h"
#include "VornelInstallerSubStepDlg1.h"
#include "VornelInstallerSubStepDlg2.h"
#include "VornelInstallerSubStepDlg4.h"
#include "VornelInstallerSubStepDlg6.h"
#include "WindowTitles.h"
#include "TemporaryHome.h"
#include "WholeFile.h"
#include "WxText.h"
#include "TestPaths.h"

namespace fs = std::filesystem;
using namespace install_names;

namespace {

// Registering during static initialisation means wx is started once, with CSetupApp, before any
// test runs; every test below then shares that one application object.
const auto* const kWx = ::testing::AddGlobalTestEnvironment(new SetupEnvironment("setup_ui_tests"));

// SetValue alone does not send wxEVT_RADIOBUTTON, so the event is built and sent to the button's
// handler, which lets the page react as it would to a click (for instance by enabling Next). The
// ASSERT returns only from this helper, not from the test.
void ChooseRadio(wxWindow* page, int id) {
  auto* radio = dynamic_cast<wxRadioButton*>(page->FindWindow(id));
  ASSERT_NE(radio, nullptr);
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, id);
  event.SetEventObject(radio);
  radio->GetEventHandler()->ProcessEvent(event);
}

// A label's text without the line breaks its wrapping put in.
std::string Unwrapped(wxWindow* label) {
  // Each '\n' becomes a space, so a label can be compared with a one-line sentence wherever its
  // wrapping broke it.
  std::string text = FromWx(label->GetLabel());
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// Both an unopenable key and a failed query give an empty string, so the caller cannot tell a
// missing value from an empty one; the value's bytes are copied as they come.
std::string HiveString(HKEY root, const std::string& key, const std::string& name) {
  HKEY handle = nullptr;
  if (RegOpenKey(root, key, &handle) != ERROR_SUCCESS) return {};
  uint32_t type = 0;
  std::vector<uint8_t> data;
  const long rc = RegQueryValue(handle, name, &type, &data);
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS ? std::string(data.begin(), data.end()) : std::string();
}

// A process of ours running `program`; 0 when there is none.
pid_t ProcessRunning(const std::string& program) {
  // Only all-digit entries under /proc are processes. Reading the "exe" link of another user's
  // process fails and yields an empty path, so only our own processes can match. The first match's
  // pid is returned, and `program` must be the absolute path the link shows.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "exe", ec).string() == program) return std::stoi(name);
  }
  return 0;
}

// With SETUP_SCREENSHOT_DIR set, the screen is saved as NAME.png there (by
// ImageMagick's import, once the window has had time to paint).
void Screenshot(const char* name) {
  // Without the variable nothing is captured, so ordinary runs do not need ImageMagick.
  const char* folder = std::getenv("SETUP_SCREENSHOT_DIR");
  if (folder == nullptr) return;
  // Ten rounds of Yield plus 50 ms sleeps give about half a second for pending paint events to be
  // handled before the screen is grabbed.
  for (int i = 0; i < 10; ++i) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string path = std::string(folder) + "/" + name + ".png";
  shell::RunHelper("import", {"-window", "root", path}, std::chrono::seconds(20));
}

// Each test gets its own TemporaryHome named after the test, so the settings, the installation and
// the desktop files of one test never reach another.
class SetupWizardTest : public ::testing::Test {
 protected:
  SetupWizardTest()
      : home_("setup-ui-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()),
              TemporaryHome::Layout::Flat) {}

  // The CSetupApp instance outlives every test, so its choices and outcome are reset here;
  // otherwise a previous test's outcome would leak into the next one.
  void SetUp() override {
    fs::create_directories(Home() / "Desktop");
    home_.Set("XDG_DESKTOP_DIR", Home() / "Desktop");
    CSetupApp& app = App();
    app.choices = SetupChoices();
    app.outcome = InstallOutcome();
    app.payloadPath = SETUP_INSTALLER;
    app.setupProgramPath = SETUP_INSTALLER;
    app.titleFont = wxFont(wxFontInfo(wxSize(0, 18)).Family(wxFONTFAMILY_SWISS).Bold());
    // Every message box is recorded and answered IDOK at once, so no box blocks the scripted modal
    // loop, and tests can count and read what was said.
    SetMessageBoxHandler([this](wxWindow*, const std::string& text, const std::string&, unsigned) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  fs::path Home() const { return home_.path(); }
  // The trailing "/" is the form the wizard stores in choices.installationFolder, even though the
  // options step types the folder without one.
  std::string Folder() const { return (Home() / "apps/brontal").string() + "/"; }

  // Licence accepted, detection passed by itself, the folder typed, launch off,
  // and Next pressed on the options page.
  std::vector<Script::Step> StepsToProgress(CMyNewInstallerPropertySheet* sheet, bool launch) {
    // Each ready lambda compares ActiveId with a page's TemplateId. The step names tie 123 to the
    // licence page, 125 to detection and 129 to the options page.
    return {
        {"licence", [=] { return ActiveId(sheet) == 123 && sheet->IsShown(); },
         [=] {
           wxWindow* page = sheet->ActivePage();
           // Next must stay disabled until the licence is accepted. Back is disabled because the
           // licence page is the first page.
           EXPECT_FALSE(sheet->NextButton()->IsEnabled()) << "Next before accepting";
           EXPECT_FALSE(sheet->BackButton()->IsEnabled());
           // Accepting, declining and then accepting again checks that Next follows the choice
           // both ways before the step moves on.
           ChooseRadio(page, CVornelInstallerSubStepDlg1::kAcceptId);
           EXPECT_TRUE(sheet->NextButton()->IsEnabled());
           ChooseRadio(page, CVornelInstallerSubStepDlg1::kDeclineId);
           EXPECT_FALSE(sheet->NextButton()->IsEnabled());
           ChooseRadio(page, CVornelInstallerSubStepDlg1::kAcceptId);
           Click(sheet->NextButton());
         }},
        {"detection moves on", [=] { return ActiveId(sheet) == 129; },
         [=, this] {
           // This step becomes ready once the options page is active without any click, which
           // proves the detection page moved on by itself. It also checks the default folder.
           auto* folder = dynamic_cast<wxTextCtrl*>(
               sheet->ActivePage()->FindWindow(CVornelInstallerSubStepDlg4::kFolderId));
           EXPECT_EQ(FromWx(folder->GetValue()), (Home() / ".local/lib/brontal").string() + "/");
           EXPECT_TRUE(sheet->BackButton()->IsEnabled());
           // Click processes the event synchronously, so the page has already changed when the
           // next line checks it.
           Click(sheet->BackButton());
           EXPECT_EQ(ActiveId(sheet), 125) << "Back leads to the detection page";
           // The deadline is written through `this`, so the next step's ready lambda sees the same
           // stayUntil_.
           stayUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
         }},
        {"detection stays after Back", [=, this] { return std::chrono::steady_clock::now() > stayUntil_; },
         [=] {
           // After 800 ms, the detection page must still be showing: once Back has been used, it
           // does not move on by itself again.
           EXPECT_EQ(ActiveId(sheet), 125);
           Click(sheet->NextButton());
         }},
        {"options", [=] { return ActiveId(sheet) == 129; },
         [=, this] {
           wxWindow* page = sheet->ActivePage();
           auto* folder = dynamic_cast<wxTextCtrl*>(page->FindWindow(CVornelInstallerSubStepDlg4::kFolderId));
           EXPECT_FALSE(page->FindWindow(CVornelInstallerSubStepDlg4::kQuickLaunchId)->IsShown());
           // An empty folder must disable Next. A path without a trailing "/" must enable it
           // again.
           folder->SetValue(wxString());
           EXPECT_FALSE(sheet->NextButton()->IsEnabled()) << "an empty folder";
           folder->SetValue(ToWx((Home() / "apps/brontal").string()));  // no trailing "/"
           EXPECT_TRUE(sheet->NextButton()->IsEnabled());
           auto* launchBox = dynamic_cast<wxCheckBox*>(page->FindWindow(CVornelInstallerSubStepDlg4::kLaunchId));
           EXPECT_TRUE(launchBox->GetValue());
           if (!launch) {
             // As with the radio buttons, SetValue does not send wxEVT_CHECKBOX, so the event is
             // sent by hand for the page to record that launching is off.
             launchBox->SetValue(false);
             wxCommandEvent click(wxEVT_CHECKBOX, launchBox->GetId());
             click.SetEventObject(launchBox);
             launchBox->GetEventHandler()->ProcessEvent(click);
           }
           Screenshot("options");
           Click(sheet->NextButton());
         }},
    };
  }

  TemporaryHome home_;
  // These are the texts of the message boxes, in the order the handler set in SetUp received them.
  std::vector<std::string> boxes_;
  // This is written by one step's act and read by the next step's ready lambda, to wait 800 ms
  // inside the modal loop without blocking it.
  std::chrono::steady_clock::time_point stayUntil_;
};

TEST_F(SetupWizardTest, InstallsThroughThePagesAndTheInstalledExplorerOpensAZip) {
  CSetupApp& app = App();
  CMyNewInstallerPropertySheet* sheet = CreateInstallationWizard(app);
  std::vector<Script::Step> steps = StepsToProgress(sheet, true);
  std::string finishLabel, title;
  // The lambda captures finishLabel and title by reference. This is sound because the step runs
  // inside DoModal below, while those locals are still alive.
  steps.push_back({"finish", [=] { return ActiveId(sheet) == 133; },
                   [&, sheet] {
                     finishLabel = FromWx(sheet->NextButton()->GetLabel());
                     title = Unwrapped(sheet->ActivePage()->FindWindow(1006));
                     Screenshot("finish");
                     Click(sheet->NextButton());
                   }});
  Script script(sheet, steps);
  // DoModal runs the modal loop in which the Script timer does the steps. If the 90 s deadline
  // passed, Script ended the loop with Cancel and stalledAt names the step not reached.
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  // The timer is stopped before the sheet is destroyed, because Notify uses the sheet pointer.
  script.Stop();
  sheet->Destroy();
  EXPECT_EQ(finishLabel, "Done!");
  EXPECT_EQ(title, "Congratulations! You have successfully installed Brontal Explorer v2.5!");
  ASSERT_TRUE(app.outcome.completed) << app.outcome.reason;
  EXPECT_EQ(app.choices.installationFolder, Folder());
  EXPECT_TRUE(app.choices.launchWhenDone);

  // Done! started the installed explorer (launch was ticked).
  pid_t launched = 0;
  // Up to 100 polls, 100 ms apart, give the launched explorer about 10 s to appear. It is then
  // sent SIGTERM and given about as long to go.
  for (int i = 0; i < 100 && launched == 0; ++i) {
    launched = ProcessRunning(Folder() + kExplorer);
    if (launched == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GT(launched, 0) << "the explorer was not started";
  if (launched > 0) {
    kill(launched, SIGTERM);
    for (int i = 0; i < 100 && ProcessRunning(Folder() + kExplorer) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Nothing of the first settings before the wizard has closed; then all eight.
  const CProgramProfile product(kProductKey);
  // Before AfterWizard, the default of 99 comes back, which shows this value is not written while
  // the wizard is open.
  EXPECT_EQ(product.GetInt("Settings\\ShellCntxMenuOptions", "ShellCntxMenusUsage", 99), 99u);
  app.AfterWizard();
  // front() is only evaluated when the expectation fails, that is, when boxes_ is not empty.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(product.GetInt("Settings", "StartUpMode", 0), 20u);
  EXPECT_EQ(product.GetInt("Settings\\OptionsPanels", "StartUpCheckShowDlg", 0), 1u);
  EXPECT_EQ(product.GetInt("Settings\\ShellCntxMenuOptions", "ShellCntxMenusUsage", 0), 1u);
  EXPECT_EQ(product.GetInt("Settings\\ShellCntxMenuOptions", "ShellCntxCascadeMenus", 9), 0u);
  EXPECT_EQ(HiveString(HKEY_CURRENT_USER, kProductValuesKey, "InstallationFolder"), Folder());

  // The programs as the payload carried them, and the context menu regenerated
  // from the options just written, with its files in the manifest.
  struct stat st {};
  // umask can only be read by setting it, so it is set to 0 and then restored at once. With a
  // umask of 022 the expected mode is 0755 & ~022 = 0755; with 077 it is 0700.
  const mode_t mask = umask(0);  // the modes stored, through the umask in force
  umask(mask);
  for (const char* program : {kExplorer, kSearchZips, kWizard, kContextMenuLauncher, kSetupProgram}) {
    ASSERT_EQ(stat((Folder() + program).c_str(), &st), 0) << program;
    // The setup's own copy is made with its mode; the payload's files keep theirs through the umask.
    EXPECT_EQ(st.st_mode & 0777, program == std::string(kSetupProgram) ? 0755u : 0755u & ~mask) << program;
  }
  InstallManifest manifest;
  ASSERT_TRUE(LoadInstallManifest(kProductKey, &manifest));
  EXPECT_FALSE(manifest.contextMenuFiles.empty());
  EXPECT_TRUE(fs::exists(Home() / "data/applications/BrontalExplorerFileType.desktop"));
  for (const char* icon : {"brontal-explorer", "brontal-searchzips", "brontal-wizard"})
    EXPECT_TRUE(fs::exists(Home() / "data/icons/hicolor/scalable/apps" / (std::string(icon) + ".svg"))) << icon;
  const fs::path launcher = Home() / "data/applications/Brontal Explorer v2.5.desktop";
  const std::string launcherText = WholeFile(launcher);
  EXPECT_NE(launcherText.find("Icon=brontal-explorer\n"), std::string::npos) << launcherText;

  // The installed explorer, started from its folder, opens a ZIP archive.
  if (DisplayWindowTitles().empty()) GTEST_SKIP() << "no X display";
  const std::string archive = (Home() / "sample.zip").string();
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/cp437.zip", archive);
  pid_t pid = 0;
  {
    // argv[0] is the bare program name, while execv is given the full path. The const_casts only
    // fit execv's char* const[] signature.
    std::vector<char*> argv = {const_cast<char*>(kExplorer), const_cast<char*>(archive.c_str()), nullptr};
    const std::string program = Folder() + kExplorer;
    const std::string errors = (Home() / "explorer.err").string();
    pid = fork();
    if (pid == 0) {
      // What the explorer says goes to a file the failure message shows.
      if (const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); err >= 0) dup2(err, 2);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ASSERT_GT(pid, 0);
  bool opened = false;
  // 600 polls of 100 ms allow up to 60 s. The window counts as opened once a title begins with the
  // archive's name followed by " - ".
  for (int i = 0; i < 600 && !opened; ++i) {  // a sanitizer build starts slowly
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    opened = DisplayWindowTitles().find("\"sample.zip - ") != std::string::npos;
    int status = 0;
    // A child that exited is reaped here, and pid is zeroed so that no signal is sent to a pid
    // that may already be reused.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ADD_FAILURE() << "the explorer ended early, status " << status;
      pid = 0;
      break;
    }
  }
  // The explorer is terminated and reaped either way, so it neither outlives the test nor stays a
  // zombie.
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  // The file is read only after the explorer has ended, so it holds everything the explorer wrote.
  const std::string errorText = WholeFile(Home() / "explorer.err");
  EXPECT_TRUE(opened) << "no explorer window titled after the archive:\n"
                      << DisplayWindowTitles() << "\nthe explorer's errors:\n"
                      << errorText;
}

TEST_F(SetupWizardTest, CancelOnTheLicencePageWritesNothing) {
  CSetupApp& app = App();
  CMyNewInstallerPropertySheet* sheet = CreateInstallationWizard(app);
  // The About button shows the about box first.
  bool aboutShown = false;
  ModalDriver driver;
  // When the about box opens, ModalDriver ends it at once with OK and records that it was shown.
  driver.When<CSetupAboutDlg>([&](CSetupAboutDlg* about) {
    aboutShown = true;
    about->EndModal(wxID_OK);
  });
  const auto aboutOpen = [] {
    for (wxWindow* window : wxTopLevelWindows)
      if (dynamic_cast<CSetupAboutDlg*>(window) != nullptr && window->IsShown()) return true;
    return false;
  };
  Script script(sheet, {{"about", [=] { return ActiveId(sheet) == 123 && sheet->IsShown(); },
                         [=] { wxTheApp->CallAfter([=] { Click(sheet->AboutButton()); }); }},
                        {"cancel", [&] { return aboutShown && !aboutOpen(); },
                         [=] { Click(sheet->CancelButton()); }}});
  EXPECT_EQ(sheet->DoModal(), wxID_CANCEL) << "stalled at: " << script.stalledAt();
  script.Stop();
  EXPECT_TRUE(aboutShown);
  sheet->Destroy();
  // AfterWizard runs even after a cancel, so the checks below show that it writes nothing when
  // nothing was started.
  app.AfterWizard();
  EXPECT_TRUE(boxes_.empty()) << "the licence page asks nothing before cancelling";
  EXPECT_FALSE(app.outcome.started);
  // Nothing may appear in the private home: no settings hive, no data or config files, and no
  // default installation folder under .local.
  EXPECT_TRUE(fs::is_empty(Home() / "hive")) << "no settings";
  EXPECT_TRUE(fs::is_empty(Home() / "data"));
  EXPECT_TRUE(fs::is_empty(Home() / "config"));
  EXPECT_FALSE(fs::exists(Home() / ".local"));
}

// A cut installer is found out before the licence page: one message naming it
// by its path, the status 1, nothing written.
TEST_F(SetupWizardTest, ADamagedInstallerShowsNoPage) {
  CSetupApp& app = App();
  const fs::path cut = Home() / "BrontalInstaller";
  fs::copy_file(SETUP_INSTALLER, cut);
  // Cutting 4096 bytes off the end damages the payload behind the program, which InitInstance must
  // detect before showing any page.
  fs::resize_file(cut, fs::file_size(cut) - 4096);
  app.payloadPath = cut.string();
  // A page that came up all the same is closed, so the test ends and says so.
  bool pageShown = false;
  wxTimer guard;
  // Every 2 s, any modal wizard sheet is closed and noted, so a wrongly shown page cannot hang
  // InitInstance.
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<CMyNewInstallerPropertySheet*>(window); sheet && sheet->IsModal()) {
        pageShown = true;
        sheet->EndModal(wxID_CANCEL);
      }
  });
  guard.Start(2000);
  // The empty argument list stands for a start with no command-line arguments. The status 1 is the
  // one a damaged installer must exit with.
  EXPECT_EQ(app.InitInstance({}), 1);
  guard.Stop();
  EXPECT_FALSE(pageShown);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("The installer " + cut.string() + " is damaged"), std::string::npos) << boxes_[0];
  EXPECT_TRUE(fs::is_empty(Home() / "hive")) << "no settings";
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(SetupWizardTest, AFailedInstallationNamesItsStepAndWritesNoSettings) {
  CSetupApp& app = App();
  const fs::path damaged = Home() / "BrontalInstaller";
  // The file holds plain text, so the wizard itself opens normally but the installation's first
  // step cannot use it.
  std::ofstream(damaged) << "not a setup program with a payload";
  app.payloadPath = damaged.string();
  app.setupProgramPath = damaged.string();
  CMyNewInstallerPropertySheet* sheet = CreateInstallationWizard(app);
  std::vector<Script::Step> steps = StepsToProgress(sheet, false);
  // A relative folder is refused with a message, and the page stays.
  steps.insert(steps.end() - 1,
               {"relative folder", [=] { return ActiveId(sheet) == 129; },
                [=, this] {
                  wxWindow* page = sheet->ActivePage();
                  dynamic_cast<wxTextCtrl*>(page->FindWindow(CVornelInstallerSubStepDlg4::kFolderId))
                      ->SetValue("relative/brontal");
                  Click(sheet->NextButton());
                  // A refused folder keeps the options page active, and exactly one message box,
                  // mentioning "absolute", has been recorded.
                  EXPECT_EQ(ActiveId(sheet), 129);
                  ASSERT_EQ(boxes_.size(), 1u);
                  EXPECT_NE(boxes_[0].find("absolute"), std::string::npos) << boxes_[0];
                }});
  std::string result;
  steps.push_back({"finish", [=] { return ActiveId(sheet) == 133; },
                   [&, sheet] {
                     result = Unwrapped(sheet->ActivePage()->FindWindow(CVornelInstallerSubStepDlg6::kResultId));
                     EXPECT_EQ(FromWx(sheet->NextButton()->GetLabel()), "Done!");
                     Click(sheet->NextButton());
                   }});
  Script script(sheet, steps);
  EXPECT_EQ(sheet->DoModal(), wxID_OK) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  EXPECT_FALSE(app.outcome.completed);
  EXPECT_EQ(app.outcome.failedStep, 1);
  // The result label must name the failed step's text and the outcome's reason. The reason's line
  // breaks are flattened here, just as Unwrapped flattened the label's.
  EXPECT_NE(result.find(CInstallOperations::StepText(1)), std::string::npos) << result;
  std::string reason = app.outcome.reason;
  for (char& c : reason)
    if (c == '\n') c = ' ';
  EXPECT_NE(result.find(reason), std::string::npos) << result;
  app.AfterWizard();
  // Getting the default 0 back shows that AfterWizard wrote no settings after the failure.
  EXPECT_EQ(CProgramProfile(kProductKey).GetInt("Settings", "StartUpMode", 0), 0u);
  EXPECT_FALSE(fs::exists(Folder()));
}

// An earlier installation found: the detection page lists it ticked, shows its
// version and folder on selection, stays, and Next leads to the removal page.
TEST_F(SetupWizardTest, AnEarlierVersionLeadsToTheRemovalPage) {
  CSetupApp& app = App();
  const fs::path earlier = Home() / "old/brontal";
  fs::create_directories(earlier);
  // The stub detector reports one earlier product, whose folder exists, so the detection page
  // lists it as present on disk.
  app.SetProductDetector([&] {
    return std::vector<FoundProduct>{{"Brontal Explorer v2.4", "2.4.100", earlier.string() + "/"}};
  });
  CMyNewInstallerPropertySheet* sheet = CreateInstallationWizard(app);
  // The stub stands in as the page with TemplateId 127, so Next can be seen to reach the removal
  // page without running a real removal.
  struct RemovalStub : CVornelInstallerGenericPropertyPage {
    RemovalStub(CMyNewInstallerPropertySheet* sheet, CSetupApp& app)
        : CVornelInstallerGenericPropertyPage(sheet, 127, app) {}
  };
  sheet->SetRemovalPage(new RemovalStub(sheet, app));
  std::string version, validity;
  bool ticked = false, linkShown = false;
  Script script(
      sheet,
      {{"licence", [=] { return ActiveId(sheet) == 123 && sheet->IsShown(); },
        [=] {
          ChooseRadio(sheet->ActivePage(), CVornelInstallerSubStepDlg1::kAcceptId);
          Click(sheet->NextButton());
        }},
       {"detection found it", [&] {
          auto* list = dynamic_cast<wxCheckListBox*>(sheet->FindWindow(CVornelInstallerSubStepDlg2::kProductListId));
          // The list is filled only once detection has run, so the step waits until it holds the
          // one product.
          return ActiveId(sheet) == 125 && list != nullptr && list->GetCount() == 1;
        },
        [&] {
          auto* list = dynamic_cast<wxCheckListBox*>(sheet->FindWindow(CVornelInstallerSubStepDlg2::kProductListId));
          ticked = list->IsChecked(0);
          // SetSelection does not send wxEVT_LISTBOX, so the selection event, with index 0, is
          // sent by hand to fill the version and folder labels.
          list->SetSelection(0);
          wxCommandEvent select(wxEVT_LISTBOX, list->GetId());
          select.SetEventObject(list);
          select.SetInt(0);
          list->GetEventHandler()->ProcessEvent(select);
          version = FromWx(sheet->FindWindow(CVornelInstallerSubStepDlg2::kVersionId)->GetLabel());
          validity = FromWx(sheet->FindWindow(CVornelInstallerSubStepDlg2::kFolderValidityId)->GetLabel());
          linkShown = sheet->FindWindow(CVornelInstallerSubStepDlg2::kFolderLinkId)->IsShown();
          stayUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
        }},
       {"stays on detection", [=, this] { return std::chrono::steady_clock::now() > stayUntil_; },
        [=] {
          EXPECT_EQ(ActiveId(sheet), 125) << "no moving on by itself";
          Click(sheet->NextButton());
          EXPECT_EQ(ActiveId(sheet), 127);
          Click(sheet->CancelButton());
        }}});
  // Every box is now answered Yes instead of being recorded in boxes_. This handler stays in force
  // until the next test's SetUp replaces it.
  SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) { return IDYES; });
  EXPECT_EQ(sheet->DoModal(), wxID_CANCEL) << "stalled at: " << script.stalledAt();
  script.Stop();
  sheet->Destroy();
  // The detector is cleared because its lambda refers to the local `earlier`, and the app outlives
  // this test.
  app.SetProductDetector({});
  EXPECT_TRUE(ticked);
  EXPECT_EQ(version, "2.4.100");
  EXPECT_EQ(validity, "Folder present on disk,");
  EXPECT_TRUE(linkShown);
  app.AfterWizard();
  EXPECT_TRUE(fs::is_empty(Home() / "hive")) << "cancelled: no settings";
}

// The detection page's balloon for a wizard at the screen's left edge, and for
// one pushed partly past it: the balloon is whole on the screen, its tail whole
// in its window, pointing at the list of found products.
TEST_F(SetupWizardTest, TheDetectionBalloonIsWholeOnTheScreenForAWizardAtTheLeftEdge) {
  CSetupApp& app = App();
  const fs::path earlier = Home() / "old/brontal";
  fs::create_directories(earlier);
  app.SetProductDetector([&] {
    return std::vector<FoundProduct>{{"Brontal Explorer v2.4", "2.4.100", earlier.string() + "/"}};
  });
  // One run uses a wizard flush with the screen's left edge; the other pushes it 40 pixels past
  // that edge.
  for (const int left : {0, -40}) {
    SCOPED_TRACE(testing::Message() << "wizard at x " << left);
    CMyNewInstallerPropertySheet* sheet = CreateInstallationWizard(app);
    wxRect screen, balloonRect, listRect;
    BalloonPlacement placement;
    bool found = false;
    Script script(
        sheet,
        {{"licence", [=] { return ActiveId(sheet) == 123 && sheet->IsShown(); },
          [=] {
            // The wizard is moved while still on the licence page, so the balloon is placed
            // against the new position when the detection page opens it.
            sheet->Move(left, 100);
            ChooseRadio(sheet->ActivePage(), CVornelInstallerSubStepDlg1::kAcceptId);
            Click(sheet->NextButton());
          }},
         {"balloon", [] { return CBalloonHelp::OpenCount() > 0; },
          [&] {
            for (wxWindow* window : wxTopLevelWindows)
              if (auto* balloon = dynamic_cast<CBalloonHelp*>(window)) {
                found = true;
                placement = balloon->placement();
                balloonRect = balloon->GetScreenRect();
                // This is display 0's client area, the area the balloon's body must fit in.
                screen = wxDisplay(0u).GetClientArea();
              }
            listRect = sheet->FindWindow(CVornelInstallerSubStepDlg2::kProductListId)->GetScreenRect();
            Click(sheet->CancelButton());
          }}});
    SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) { return IDYES; });
    EXPECT_EQ(sheet->DoModal(), wxID_CANCEL) << "stalled at: " << script.stalledAt();
    script.Stop();
    sheet->Destroy();
    ASSERT_TRUE(found);
    // The window must sit at the origin the placement computed. Body and tail are given relative
    // to that window, so the body is shifted by the window's position before being compared with
    // the screen.
    EXPECT_EQ(balloonRect.GetPosition(), wxPoint(placement.origin.x, placement.origin.y)) << "placed where computed";
    const wxRect body(balloonRect.x + placement.body.left, balloonRect.y + placement.body.top,
                      placement.body.Width(), placement.body.Height());
    EXPECT_TRUE(screen.Contains(body)) << body.x << "," << body.y << " " << body.width << "x" << body.height;
    for (const BalloonPoint& point : placement.tail) {
      EXPECT_GE(point.x, 0) << "the tail inside the balloon's window";
      EXPECT_LT(point.x, balloonRect.width);
    }
    // The code takes tail[1] as the tip. The tip must lie within 2 pixels of the product list, or
    // on the screen's left edge when the list is partly off screen.
    const wxPoint tip(balloonRect.x + placement.tail[1].x, balloonRect.y + placement.tail[1].y);
    EXPECT_TRUE(listRect.Inflate(2).Contains(tip) || tip.x == screen.x) << "the tip at the list: " << tip.x << "," << tip.y;
  }
  // The detector is cleared for later tests. AfterWizard runs so both cancelled runs are seen to
  // end as the other tests' runs do.
  app.SetProductDetector({});
  app.AfterWizard();
}

}  // namespace
