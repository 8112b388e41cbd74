// The scheduling page under Xvfb with a fake systemctl: Finish writes the task
// file and the two units, the progress page then zips, and the units' command
// zips again without a display; a failed registration shows 174 and leaves
// nothing; a name that cannot be used keeps Finish off.
#include "WxTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/spinctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "AddFilesBrowser.h"
#include "AddFilesDlg.h"
#include "BrontalExplorerMorvikSchedulerPage.h"
#include "FakeSchedulerTools.h"
#include "FirstFileMatching.h"
#include "TemporaryFolders.h"
#include "ModalDriver.h"
#include "ModalWatchdog.h"
#include "OperationPage.h"
#include "PathTexts.h"
#include "PickZipFileName.h"
#include "ProgramLauncher.h"
#include "ProgramProfile.h"
#include "QuillonExplWizCallBack.h"
#include "SetExtraParametersPg.h"
#include "StringTable.h"
#include "SystemdUnits.h"
#include "TaskFile.h"
#include "WarnMessageBoxOnOff.h"
#include "WholeFile.h"
#include "WizardApp.h"
#include "WizardRunner.h"
#include "WizardSheet.h"
#include "WizardStrings.h"
#include "WxText.h"
#include "ZipAdapter.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// wx is started once for this runner, by ScheduledSheetTest.cpp.

template <class Control>
Control* Find(wxWindow* page, int id) {
  return dynamic_cast<Control*>(page->FindWindow(id));
}

// Pictures of the screen (ImageMagick's import) when BRONTAL_SHOTS names a
// folder: each after its count of 20 ms ticks, as the display draws on its own time.
void TakeShots(const std::vector<std::pair<int, std::string>>& shots) {
  const char* folder = std::getenv("BRONTAL_SHOTS");
  if (folder == nullptr) return;
  for (const auto& [ticks, name] : shots) {
    for (int i = 0; i < ticks; ++i) {
      wxMilliSleep(20);
      wxYield();
    }
    shell::RunHelper("import", {"-window", "root", std::string(folder) + "/" + name},
                     std::chrono::seconds(10));
  }
}

// Calls `tick` every 20 ms while the sheet's modal loop runs.
struct Poller : wxTimer {
  explicit Poller(std::function<void()> tick) : tick_(std::move(tick)) { Start(20); }
  void Notify() override { tick_(); }
  std::function<void()> tick_;
};

void PressFinish(CWizardSheet* sheet) {
  wxTheApp->CallAfter([sheet] { ClickButton(sheet, CWizardSheet::kFinishId); });
}

void PressNext(CWizardSheet* sheet) {
  wxTheApp->CallAfter([sheet] { ClickButton(sheet, CWizardSheet::kNextId); });
}

// A click on a radio button or check box, as the control reports it.
void TickControl(wxWindow* page, int id, wxEventType type) {
  wxWindow* control = page->FindWindow(id);
  if (auto* box = dynamic_cast<wxCheckBox*>(control)) box->SetValue(true);
  if (auto* radio = dynamic_cast<wxRadioButton*>(control)) radio->SetValue(true);
  wxCommandEvent click(type, id);
  click.SetEventObject(control);
  click.SetInt(1);
  control->ProcessWindowEvent(click);
}

// The local minute of `when`, as the timer unit writes a start.
std::string MinuteText(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:00", &local);
  return text;
}

// Sets the page's start to the local minute of `when`, as a user picks it; the
// start as the timer unit writes it.
std::string SetStart(CBrontalExplorerMorvikSchedulerPage* page, std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  Find<wxDatePickerCtrl>(page, page->kStartDateId)
      ->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(local.tm_mday),
                            static_cast<wxDateTime::Month>(local.tm_mon), local.tm_year + 1900));
  Find<wxSpinCtrl>(page, page->kStartHourId)->SetValue(local.tm_hour);
  Find<wxSpinCtrl>(page, page->kStartMinuteId)->SetValue(local.tm_min);
  return MinuteText(when);
}

// The start the page shows, as the timer unit writes it.
std::string ShownStart(CBrontalExplorerMorvikSchedulerPage* page) {
  const wxDateTime date = Find<wxDatePickerCtrl>(page, page->kStartDateId)->GetValue();
  return FromWx(date.Format("%Y-%m-%d ")) +
         FromWx(wxString::Format("%02d:%02d:00", Find<wxSpinCtrl>(page, page->kStartHourId)->GetValue(),
                                 Find<wxSpinCtrl>(page, page->kStartMinuteId)->GetValue()));
}

CWizardSheet* OpenSheet() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<CWizardSheet*>(window); sheet != nullptr && sheet->IsShown())
      return sheet;
  return nullptr;
}

class SchedulerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramStringTable(&kWizardStringTable);
    SetProgramProfile(kWizardTitle);
    ProgramProfile().WriteInt("Settings", "Morvik_AllowLog", 1);
    WizardStopFlag() = 0;
    work_ = folder_tree::CreateTempFolder(temps_);
    docs_ = work_ + "docs/";
    folder_tree::CreateFolderTree(docs_);
    folder_tree::CreateFolderTree(work_ + "logs");
    record_.Reset();
    record_.mode = WIZARD_MODE_CREATE;
    record_.createNew = 1;
    record_.monitoring = 1;
    record_.archivePath = work_ + "backup.zip";
    record_.originatingFolder = docs_;
    record_.logFileName = work_ + "logs/MorvikInfo.log";
    for (const char* name : {"one.txt", "two.txt", "three 100%.txt"}) {
      std::ofstream(docs_ + name) << name;
      record_.items.push_back(docs_ + name);
    }
  }
  void TearDown() override { fs::remove_all(work_); }

  std::string Program() const { return std::string(BRONTAL_BIN_DIR) + "/BrontalExplorerWizard"; }

  // The wizard from the scheduling page on, as the extra-parameters page's Next leaves it.
  CWizardSheet* MakeSheet(CBrontalExplorerMorvikSchedulerPage** page, CReportLog* log) {
    auto* sheet = new CWizardSheet(nullptr, std::string());
    *page = new CBrontalExplorerMorvikSchedulerPage(&record_, Program());
    sheet->AddWizardPage(*page);
    sheet->AddWizardPage(new CQuillonExplWizCallBack(&record_, log));
    return sheet;
  }

  size_t ArchiveEntries() {
    std::vector<ArchiveItem> items;
    unsigned count = 0;
    if (ZipListEntries(nullptr, nullptr, record_.archivePath.c_str(), &items, &count, nullptr) != 0)
      return 0;
    return items.size();
  }

  CTempFileList temps_;
  std::string work_;
  std::string docs_;
  TaskInfoRecord record_;
};

}  // namespace

TEST_F(SchedulerPageTest, FinishWritesTheTaskFileAndTheUnitsThenRunsTheJob) {
  FakeSchedulerTools tools(true);
  CReportLog log;
  CBrontalExplorerMorvikSchedulerPage* page = nullptr;
  CWizardSheet* sheet = MakeSheet(&page, &log);
  // A clock that stands still: the start set below is this minute, never the
  // one the page proposed, and due when the unit's command runs.
  const std::time_t frozen = std::time(nullptr);
  page->SetClock([frozen] { return frozen; });
  struct Seen {
    std::string name, account, comment, frequency;
    bool passwordEnabled = true, accountEnabled = true, finishEnabled = false, nextEnabled = true;
    bool finishedOk = false;
  } seen;
  std::vector<std::string> notices;
  std::string noticeLook;  // title, heading and the buttons shown
  std::string noticeTip;   // a tip shown under the notice
  std::string monitoring;  // the progress page's monitoring line at the end
  ModalDriver boxes;
  boxes.When<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff* box) {
    notices.push_back(FromWx(box->GetMessageText()));
    noticeLook = FromWx(box->GetTitle()) + " | " + FromWx(box->GetHeading()) + " |";
    for (wxWindow* child : box->GetChildren()) {
      if (auto* button = dynamic_cast<wxButton*>(child); button != nullptr && button->IsShown())
        noticeLook += " " + FromWx(button->GetLabel());
      if (auto* text = dynamic_cast<wxStaticText*>(child); text != nullptr && text->IsShown() &&
                                                           text->GetLabel().StartsWith("Tip"))
        noticeTip = FromWx(text->GetLabel());
    }
    box->EndModal(wxID_YES);
  });
  int stage = 0;
  Poller poller([&] {
    if (!sheet->IsShown()) return;
    if (stage == 0 && sheet->ActivePage() == page && page->IsShownOnScreen() &&
        !Find<wxTextCtrl>(page, page->kNameId)->IsEmpty()) {
      stage = 1;
      seen.name = FromWx(Find<wxTextCtrl>(page, page->kNameId)->GetValue());
      seen.comment = FromWx(Find<wxTextCtrl>(page, page->kCommentId)->GetValue());
      seen.account = FromWx(Find<wxTextCtrl>(page, page->kAccountId)->GetValue());
      seen.frequency = FromWx(Find<wxChoice>(page, page->kFrequencyId)->GetStringSelection());
      seen.accountEnabled = Find<wxTextCtrl>(page, page->kAccountId)->IsEnabled();
      seen.passwordEnabled = Find<wxTextCtrl>(page, page->kPasswordId)->IsEnabled();
      seen.finishEnabled = sheet->FinishButton()->IsEnabled();
      seen.nextEnabled = sheet->NextButton()->IsEnabled();
      Find<wxTextCtrl>(page, page->kNameId)->SetValue("Nightly docs");
      Find<wxChoice>(page, page->kFrequencyId)->SetSelection(1);
      // Daily from this minute on, so the unit's command below is due at once.
      SetStart(page, frozen);
      TakeShots({{5, "scheduling-page-balloon.png"}, {170, "scheduling-page.png"}});
      PressFinish(sheet);
    }
    auto* progress = dynamic_cast<CQuillonExplWizCallBack*>(sheet->ActivePage());
    if (stage == 1 && progress != nullptr && progress->finished()) {
      stage = 2;
      seen.finishedOk = progress->runner().lastResult() == 0;
      monitoring = FromWx(progress->Label(CQuillonExplWizCallBack::kMonitoringId)->GetLabel());
      std::replace(monitoring.begin(), monitoring.end(), '\n', ' ');  // wrapped to the page's width
      TakeShots({{5, "scheduling-progress-page.png"}});
      PressFinish(sheet);
    }
  });
  sheet->DoModal();
  delete sheet;

  EXPECT_EQ(seen.name, "Scheduled NewZIP backup.zip");
  EXPECT_EQ(seen.comment.rfind("Zip TASK Scheduled by 'Brontal Explorer Wizard v2.5', ", 0), 0u)
      << seen.comment;
  EXPECT_EQ(seen.account, CurrentUserName());
  EXPECT_EQ(seen.frequency, "Once");
  EXPECT_FALSE(seen.accountEnabled);
  EXPECT_FALSE(seen.passwordEnabled);
  EXPECT_TRUE(seen.finishEnabled);
  EXPECT_FALSE(seen.nextEnabled);
  ASSERT_EQ(stage, 2);
  EXPECT_TRUE(seen.finishedOk);
  EXPECT_EQ(notices, std::vector<std::string>{FormatString(175, "Nightly docs", std::string("created"))});
  EXPECT_EQ(notices[0].rfind("ZIP Task 'Nightly docs' has been created. ", 0), 0u) << notices[0];
  EXPECT_EQ(noticeLook, "Brontal Explorer Wizard v2.5 | ZIP Task Scheduled | OK") << "a success is no warning";
  EXPECT_EQ(noticeTip, "") << "no tip about warning messages under good news";
  EXPECT_EQ(monitoring, "Operation Monitoring Activated! The Morvik 'Nightly docs' has been created.");

  const std::string taskFile = tools.TaskFolder() + "/Nightly docs.task_info.txt";
  struct stat st {};
  ASSERT_EQ(::stat(taskFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string base = tools.UnitFolder() + "/" + scheduler::UnitBaseName("Nightly docs");
  const std::string timer = WholeFile(base + ".timer");
  EXPECT_NE(timer.find("OnCalendar=*-*-* "), std::string::npos) << timer;
  EXPECT_EQ(ArchiveEntries(), 3u);

  if (!shell::FindProgramInPath("systemd-analyze").empty()) {
    fs::create_directory(work_ + "runtime");
    ::chmod((work_ + "runtime").c_str(), 0700);
    const shell::HelperOutput verify = shell::RunHelperWithPipes(
        "env",
        {"XDG_CONFIG_HOME=" + tools.ConfigHome(), "XDG_RUNTIME_DIR=" + work_ + "runtime",
         "systemd-analyze", "--user", "verify", base + ".service", base + ".timer"},
        {}, std::chrono::seconds(30));
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.out + verify.err, "");
  }

  // The unit's command, as systemd would start it: no display, a fresh archive.
  ::unlink(record_.archivePath.c_str());
  const std::string service = WholeFile(base + ".service");
  EXPECT_NE(service.find("ExecStart=\"" + Program() + "\" \"/scheduled\" \"" + taskFile + "\"\n"),
            std::string::npos)
      << service;
  const shell::HelperOutput run = shell::RunHelperWithPipes(
      "env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", Program(), "/scheduled", taskFile}, {},
      std::chrono::seconds(60));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ArchiveEntries(), 3u);
  const std::string logPage =
      FirstFileMatching("MorvikInfo [*].log.html", work_ + "logs/");
  ASSERT_FALSE(logPage.empty());
  EXPECT_NE(WholeFile(logPage).find(">Successful<"), std::string::npos);
}

TEST_F(SchedulerPageTest, AFailedRegistrationShows174AndLeavesNothing) {
  FakeSchedulerTools tools(true);
  tools.SetEnableExit(1);
  CReportLog log;
  CBrontalExplorerMorvikSchedulerPage* page = nullptr;
  CWizardSheet* sheet = MakeSheet(&page, &log);
  std::vector<std::string> notices;
  bool stayed = false, leftNothing = false, badNameOff = false;
  std::string badNameStatus;
  ModalDriver boxes;
  boxes.When<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff* box) {
    notices.push_back(FromWx(box->GetMessageText()));
    box->EndModal(wxID_YES);  // back to the page
  });
  boxes.When<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff* box) {
    notices.push_back(FromWx(box->GetMessageText()));
    box->EndModal(wxID_NO);  // end the wizard
  });
  int stage = 0;
  Poller poller([&] {
    if (!sheet->IsShown() || sheet->ActivePage() != page || !page->IsShownOnScreen()) return;
    auto* name = Find<wxTextCtrl>(page, page->kNameId);
    if (stage == 0 && !name->IsEmpty()) {  // once the page has its defaults
      stage = 1;
      name->SetValue("Nightly");
      PressFinish(sheet);
    } else if (stage == 1 && notices.size() == 1) {
      stage = 2;
      stayed = true;
      leftNothing = fs::is_empty(tools.TaskFolder()) &&
                    !fs::exists(tools.UnitFolder() + "/brontal-task-Nightly.timer");
      for (const char* bad : {"a/b", "..", ""}) {
        name->SetValue(bad);
        badNameOff = !sheet->FinishButton()->IsEnabled();
        badNameStatus = FromWx(Find<wxStaticText>(page, page->kStatusId)->GetLabel());
        if (!badNameOff || badNameStatus.empty()) break;
      }
      name->SetValue("Nightly");
      PressFinish(sheet);
    }
  });
  sheet->DoModal();
  delete sheet;

  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].rfind(FormatString(174, "Nightly"), 0), 0u) << notices[0];
  EXPECT_NE(notices[0].find("Failed to enable unit"), std::string::npos) << notices[0];
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(leftNothing);
  EXPECT_TRUE(badNameOff);
  EXPECT_FALSE(badNameStatus.empty());
  EXPECT_EQ(ArchiveEntries(), 0u) << "No ends the wizard without running the job";
  EXPECT_TRUE(fs::is_empty(tools.TaskFolder()));
}

// A task that runs once: a start that has passed is refused with the reason
// and leaves nothing; one two minutes ahead gives a timer that systemd will
// fire (and catch up when missed), named by a comment with a proper time.
TEST_F(SchedulerPageTest, AOnceTaskStartsWhenChosenOrIsRefusedWithTheReason) {
  FakeSchedulerTools tools(true);
  CReportLog log;
  CBrontalExplorerMorvikSchedulerPage* page = nullptr;
  CWizardSheet* sheet = MakeSheet(&page, &log);
  // The page's clock stands still, so that "this minute" below is never the
  // minute it proposed, however slowly the test runs.
  const std::time_t frozen = std::time(nullptr);
  page->SetClock([frozen] { return frozen; });
  std::vector<std::string> notices;
  ModalDriver boxes;
  for (int i = 0; i < 2; ++i)
    boxes.When<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff* box) {
      notices.push_back(FromWx(box->GetMessageText()));
      box->EndModal(wxID_YES);
    });
  auto setStart = [&](std::time_t when) { return SetStart(page, when); };
  std::string comment, chosen, startShown;
  bool refusedLeftNothing = false;
  int stage = 0;
  Poller poller([&] {
    if (!sheet->IsShown()) return;
    if (sheet->ActivePage() == page && page->IsShownOnScreen()) {
      auto* name = Find<wxTextCtrl>(page, page->kNameId);
      if (stage == 0 && !name->IsEmpty()) {
        stage = 1;
        comment = FromWx(Find<wxTextCtrl>(page, page->kCommentId)->GetValue());
        name->SetValue("Once docs");
        // Hours and minutes read with two digits, as the texts and files write them.
        Find<wxSpinCtrl>(page, page->kStartHourId)->SetValue(7);
        Find<wxSpinCtrl>(page, page->kStartMinuteId)->SetValue(5);
        startShown = FromWx(Find<wxSpinCtrl>(page, page->kStartHourId)->GetTextValue() + " : " +
                            Find<wxSpinCtrl>(page, page->kStartMinuteId)->GetTextValue());
        setStart(frozen);  // this minute has begun: too late
        PressFinish(sheet);
      } else if (stage == 1 && notices.size() == 1) {
        stage = 2;
        refusedLeftNothing = (!fs::exists(tools.TaskFolder()) || fs::is_empty(tools.TaskFolder())) &&
                             !fs::exists(tools.UnitFolder());
        chosen = setStart(std::time(nullptr) + 120);
        PressFinish(sheet);
      }
    }
    auto* progress = dynamic_cast<CQuillonExplWizCallBack*>(sheet->ActivePage());
    if (stage == 2 && progress != nullptr && progress->finished()) {
      stage = 3;
      PressFinish(sheet);
    }
  });
  sheet->DoModal();
  delete sheet;

  ASSERT_EQ(stage, 3);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].rfind(FormatString(174, "Once docs"), 0), 0u) << notices[0];
  EXPECT_NE(notices[0].find("has passed"), std::string::npos) << notices[0];
  EXPECT_TRUE(refusedLeftNothing);
  EXPECT_EQ(startShown, "07 : 05");
  EXPECT_EQ(notices[1], FormatString(175, "Once docs", std::string("created")));
  // Two digits for the minute, as for the hour and the second.
  EXPECT_TRUE(std::regex_search(comment, std::regex(" at [0-9]{2}:[0-9]{2}:[0-9]{2}\\.$"))) << comment;

  const std::string base = tools.UnitFolder() + "/" + scheduler::UnitBaseName("Once docs");
  const std::string timer = WholeFile(base + ".timer");
  EXPECT_NE(timer.find("OnCalendar=" + chosen + "\nPersistent=true\n"), std::string::npos) << timer;
  EXPECT_NE(WholeFile(base + ".service").find("Description=" + comment + "\n"),
            std::string::npos);
  if (!shell::FindProgramInPath("systemd-analyze").empty()) {
    const shell::HelperOutput next =
        shell::RunHelperWithPipes("systemd-analyze", {"calendar", chosen}, {}, std::chrono::seconds(30));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("Next elapse: "), std::string::npos) << next.out;
    EXPECT_EQ(next.out.find("never"), std::string::npos) << next.out;
  }
}

TEST_F(SchedulerPageTest, CreateWithThreeFilesAndMonitoringThroughEveryPage) {
  FakeSchedulerTools tools(true);
  ProgramProfile().WriteInt("Settings", "WizardOperationRdButon", 2);
  ProgramProfile().WriteInt("Settings", "WizardTaskMonitoring", 0);
  ProgramProfile().WriteInt("Settings", "DeleteFilesAfterZIP", 0);
  TaskInfoRecord record;
  record.Reset();
  record.logFileName = work_ + "logs/MorvikInfo.log";
  const std::string folder = docs_.substr(0, docs_.size() - 1);
  // The archive is proposed in the documents folder: that of a home of the test's own.
  const std::string home = work_ + "home";
  fs::create_directories(home + "/Documents");
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);

  ModalDriver dialogs;
  dialogs.When<CAddFilesDlg>([&](CAddFilesDlg* dialog) {
    dialog->browser()->SetCurrentFolder(folder);
    dialog->browser()->Preselect(record_.items);
    TakeShots({{10, "wizard-2-file-selection.png"}});
    ClickButton(dialog, wxID_OK);
  });
  std::vector<std::string> notices;
  dialogs.When<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff* box) {
    notices.push_back(FromWx(box->GetMessageText()));
    box->EndModal(wxID_YES);
  });
  int stage = 0;
  std::string taskName;
  bool succeeded = false;
  // A user who reads the scheduling page for minutes: its clock runs ahead.
  std::time_t ahead = 0;
  std::string firstShown, movedTo, registeredShown, latestAtFinish;
  wxLongLong waitedFrom = 0;
  // Each page comes in well under a second: a minute means it never will.
  ModalWatchdog watchdog(std::chrono::seconds(60), [&] {
    std::string said;
    for (const std::string& notice : notices) said += "\n  notice: " + notice;
    return "stage " + std::to_string(stage) + " of 6" + said;
  });
  Poller poller([&] {
    CWizardSheet* sheet = OpenSheet();
    if (sheet == nullptr || sheet->IsBeingDeleted()) return;
    CWizardPage* page = sheet->ActivePage();
    if (page == nullptr || !page->IsShownOnScreen()) return;
    if (stage == 0 && dynamic_cast<COperationPage*>(page) && sheet->NextButton()->IsEnabled()) {
      stage = 1;
      TickControl(page, COperationPage::kCreateId, wxEVT_RADIOBUTTON);
      TickControl(page, COperationPage::kMonitorId, wxEVT_CHECKBOX);
      TakeShots({{10, "wizard-1-operation.png"}});
      PressNext(sheet);
    } else if (stage == 1 && dynamic_cast<CPickZipFileName*>(page) && sheet->NextButton()->IsEnabled()) {
      stage = 2;
      TakeShots({{10, "wizard-3-archive-name.png"}});
      PressNext(sheet);
    } else if (stage == 2 && dynamic_cast<CSetExtraParametersPg*>(page) && sheet->NextButton()->IsEnabled()) {
      stage = 3;
      TakeShots({{10, "wizard-4-extra-parameters.png"}});
      PressNext(sheet);
    } else if (auto* scheduling = dynamic_cast<CBrontalExplorerMorvikSchedulerPage*>(page);
               stage == 3 && scheduling != nullptr && sheet->FinishButton()->IsEnabled()) {
      stage = 4;
      taskName = scheduling->Choice().name;
      TakeShots({{170, "wizard-5-scheduling.png"}});
      // A minute later the proposed start has passed: the page shows the next one.
      firstShown = ShownStart(scheduling);
      scheduling->SetClock([&ahead] { return std::time(nullptr) + ahead; });
      ahead = 60;
      waitedFrom = wxGetLocalTimeMillis();
    } else if (auto* scheduling = dynamic_cast<CBrontalExplorerMorvikSchedulerPage*>(page);
               stage == 4 && scheduling != nullptr &&
               (ShownStart(scheduling) != firstShown || wxGetLocalTimeMillis() - waitedFrom > 5000)) {
      stage = 5;
      movedTo = ShownStart(scheduling);
      // Another minute passes just as Finish is pressed, before the page's clock
      // shows it: what is registered is still a start to come.
      wxTheApp->CallAfter([&, sheet, scheduling] {
        ahead = 120;
        latestAtFinish = MinuteText(std::time(nullptr) + ahead + 60);
        ClickButton(sheet, CWizardSheet::kFinishId);
        registeredShown = ShownStart(scheduling);
      });
    } else if (stage == 5 && !notices.empty() && notices.back() != FormatString(175, taskName, std::string("created"))) {
      sheet->CloseSheet(wxID_CANCEL);  // refused: the page stays, and so would the test
    } else if (auto* progress = dynamic_cast<CQuillonExplWizCallBack*>(page);
               stage == 5 && progress != nullptr && progress->finished()) {
      stage = 6;
      succeeded = progress->runner().lastResult() == 0;
      TakeShots({{10, "wizard-6-progress.png"}});
      PressFinish(sheet);
    }
  });
  EXPECT_EQ(RunWizardWindows(&record), 0);
  setenv("HOME", oldHome.c_str(), 1);
  EXPECT_EQ(notices, std::vector<std::string>{FormatString(175, taskName, std::string("created"))});
  ASSERT_EQ(stage, 6);
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(taskName, "Scheduled NewZIP docs.ZIP");
  EXPECT_GT(movedTo, firstShown) << "the proposed start moves on with the clock";
  EXPECT_GE(registeredShown, latestAtFinish);

  record_.archivePath = home + "/Documents/docs.ZIP";
  EXPECT_EQ(ArchiveEntries(), 3u);
  const std::string taskFile = tools.TaskFolder() + "/" + taskName + ".task_info.txt";
  struct stat st {};
  ASSERT_EQ(::stat(taskFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string base = tools.UnitFolder() + "/" + scheduler::UnitBaseName(taskName);
  EXPECT_NE(WholeFile(base + ".timer").find("OnCalendar=" + registeredShown + "\n"),
            std::string::npos)
      << "registered as shown: " << registeredShown;
  // The task starts this program again.
  EXPECT_NE(WholeFile(base + ".service")
                .find("ExecStart=\"" + path_text::GetModulePath() + "\" \"/scheduled\" \"" +
                      taskFile + "\"\n"),
            std::string::npos);
  TaskInfoRecord task;
  task.Reset();
  ASSERT_EQ(ReadTaskFile(taskFile, &task), 1);
  std::sort(task.items.begin(), task.items.end());
  std::sort(record_.items.begin(), record_.items.end());
  EXPECT_EQ(task.items, record_.items);
  EXPECT_EQ(task.originatingFolder, folder);
}
