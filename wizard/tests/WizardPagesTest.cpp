// The wizard as a user walks it under Xvfb: create an archive through every
// page, extract one into a chosen folder, and the file-selection dialog's own
// answers. With BRONTAL_WIZARD_SHOTS set to a folder, each page is also saved
// there as a picture.
#include "WxTestEnvironment.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/utils.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AboutBoxGenericModule.h"
#include "AddFilesBrowser.h"
#include "AddFilesDlg.h"
#include "BrontalExplorerMorvikSchedulerPage.h"
#include "TemporaryFolders.h"
#include "HelpCoverage.h"
#include "HistoryStore.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "OperationPage.h"
#include "PickUnZipFolderName.h"
#include "PickZipFileName.h"
#include "Registry.h"
#include "ProgramProfile.h"
#include "QuillonExplWizCallBack.h"
#include "ReportLog.h"
#include "SetExtraParametersPg.h"
#include "ShellFileListCtrl.h"
#include "StatusPicture.h"
#include "UserDrivenWindow.h"
#include "WholeFile.h"
#include "WizardApp.h"
#include "WizardRunner.h"
#include "WizardSheet.h"
#include "StderrCapture.h"
#include "TypingHand.h"
#include "WindowManager.h"
#include <wx/radiobut.h>
#include "WarnMessageBoxOnOff.h"
#include "WizardStrings.h"
#include "WxMessageBox.h"
#include "ZipAdapter.h"

namespace {

// wx is started once for this runner, by ScheduledSheetTest.cpp.

std::vector<std::string> ArchiveNames(const std::string& archive) {
  std::vector<ArchiveItem> items;
  unsigned count = 0;
  EXPECT_EQ(ZipListEntries(nullptr, nullptr, archive.c_str(), &items, &count, nullptr), 0);
  std::vector<std::string> names;
  for (const auto& item : items)
    if (!item.isFolder) names.push_back(std::filesystem::path(item.name).filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  return done();
}

// The window as it is on screen, when pictures are asked for.
void Snap(wxWindow* window, const std::string& name) {
  const char* folder = std::getenv("BRONTAL_WIZARD_SHOTS");
  if (folder == nullptr || window == nullptr) return;
  // A window without the focus is drawn in the desktop's faded backdrop look.
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) top->Raise();
  window->SetFocus();
  window->Refresh();
  window->Update();
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(15);
  }
  const wxRect rect = window->GetScreenRect();
  // The X server's own picture of the screen: GTK's offscreen drawing is not
  // read back by the toolkit's screen DC.
  const wxString command = wxString::Format("import -window root -crop %dx%d+%d+%d %s/%s.png", rect.width,
                                            rect.height, rect.x, rect.y, folder, name);
  wxExecute(command, wxEXEC_BLOCK | wxEXEC_NODISABLE);
}

// Calls `onPage` once each time the sheet shows another page (the progress
// page once it has finished), outside the timer, so a modal window an action
// opens is met by later ticks.
class PageWalker : public wxTimer {
 public:
  PageWalker(CWizardSheet* sheet, std::function<void(int page)> onPage)
      : sheet_(sheet), onPage_(std::move(onPage)) {
    Start(30);
  }
  void Notify() override {
    if (!sheet_->IsShown() || busy_) return;
    CWizardPage* page = sheet_->ActivePage();
    if (page == nullptr || page == last_) return;
    // The progress page is met once its run has ended: while it runs, this
    // timer fires inside the run's own event pumping.
    if (auto* progress = dynamic_cast<CQuillonExplWizCallBack*>(page); progress != nullptr && !progress->finished())
      return;
    last_ = page;
    busy_ = true;
    const int id = page->GetTemplateId();
    wxTheApp->CallAfter([this, id] {
      onPage_(id);
      busy_ = false;
    });
  }
 private:
  CWizardSheet* sheet_;
  std::function<void(int)> onPage_;
  CWizardPage* last_ = nullptr;
  bool busy_ = false;
};

template <class Page>
Page* Active(CWizardSheet* sheet) {
  return dynamic_cast<Page*>(sheet->ActivePage());
}

bool Shows(wxButton* button) { return button->IsShown() && button->IsEnabled(); }

// Runs `tour` once the sheet is shown as the program shows it (laid out, with
// its buttons), then closes it; a failed assertion ends the tour, not the run.
void Tour(CWizardSheet* sheet, const std::function<void()>& tour) {
  bool toured = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (toured || !sheet->IsShown()) return;
    toured = true;
    wxTheApp->CallAfter([&] {
      tour();
      sheet->CloseSheet(wxID_CANCEL);
    });
  });
  timer.Start(50);
  sheet->DoModal();
  timer.Stop();
}

class WizardPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramStringTable(&kWizardStringTable);
    SetProgramProfile(kWizardTitle);
    for (const char* flag : {"UseFasterCompression", "DeleteFilesAfterZIP", "MorvikPreventTampering",
                             "Morvik_AllowLog", "WizardTaskMonitoring", "WizardOperationRdButon"})
      ProgramProfile().WriteInt("Settings", flag, 0);
    WizardStopFlag() = 0;
    work_ = folder_tree::CreateTempFolder(temps_);
    docs_ = work_ + "docs/";
    folder_tree::CreateFolderTree(docs_ + "sub");
    std::ofstream(docs_ + "a.txt") << "alpha";
    std::ofstream(docs_ + "b.txt") << "beta";
    std::ofstream(docs_ + "sub/c.txt") << "gamma";
    std::ofstream(docs_ + "left out.txt") << "not chosen";
    // Opening a folder goes through the desktop's opener: a stand-in records it.
    folder_tree::CreateFolderTree(work_ + "bin");
    std::ofstream(work_ + "bin/xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << work_ << "opened.txt'\n";
    std::filesystem::permissions(work_ + "bin/xdg-open", std::filesystem::perms::owner_all);
    oldPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (work_ + "bin:" + oldPath_).c_str(), 1);
    record_.Reset();
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    SetMessageBoxHandler(nullptr);
  }

  // The file-selection dialog: the documents folder, three of its items, OK.
  void ChooseThreeItems(UserScript* user) {
    user->Then<CAddFilesDlg>([this](CAddFilesDlg& dialog) {
      dialog.browser()->SetCurrentFolder(docs_);
      auto* list = user::Find<wxListCtrl>(&dialog, CAddFilesDlg::kListId);
      for (const char* name : {"a.txt", "b.txt", "sub"}) EXPECT_TRUE(user::SelectRow(list, name)) << name;
      Snap(&dialog, "wizard-add-files-dialog");
      user::Click(&dialog, wxID_OK);
    });
  }

  CTempFileList temps_;
  std::string work_;
  std::string docs_;
  std::string oldPath_;
  TaskInfoRecord record_;
  CReportLog log_;
};

}  // namespace

TEST_F(WizardPagesTest, CreateThroughEveryPage) {
  // Typed into folders that are not there yet: the job makes them.
  const std::string archive = work_ + "out/new/backup.zip";
  folder_tree::CreateFolderTree(work_ + "out");
  // New archives are proposed in the documents folder of a home of the test's own.
  const std::string home = work_ + "home";
  folder_tree::CreateFolderTree(home + "/Documents");
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  UserScript user;
  user.Always<CWizardSheet>([](CWizardSheet&) {});  // the walk works the sheet itself
  user.Then<CAboutBoxGenericModule>([](CAboutBoxGenericModule& about) { user::Click(&about, wxID_OK); });
  ChooseThreeItems(&user);
  // New ZIP offers what the wizard writes and adds the chosen type's extension.
  std::string newZipFilter;
  user.Then<wxFileDialog>([&](wxFileDialog& dialog) {
    newZipFilter = dialog.GetWildcard().utf8_string();
    dialog.SetPath(wxString::FromUTF8(work_ + "out/named"));
    WaitFor([&] { return dialog.GetPath() == wxString::FromUTF8(work_ + "out/named"); });
    user::Click(&dialog, wxID_OK);
  });
  ChooseThreeItems(&user);  // after going back to the start

  std::vector<std::string> seen;
  int visits = 0;
  bool optionsOnWithMonitoring = false;
  bool optionsOffWithoutMonitoring = true;
  bool iconGreyed = false;
  std::string proposed, newZipName, status;
  bool goingBack = false;
  PageWalker pages(sheet, [&](int id) {
    ++visits;
    seen.push_back(std::to_string(id));
    if (id == PAGE_OPERATION) {
      auto* page = Active<COperationPage>(sheet);
      if (visits == 1) {
        Snap(sheet, "wizard-operation-page");
        wxCommandEvent about(wxEVT_BUTTON, page->aboutButton()->GetId());
        about.SetEventObject(page->aboutButton());
        page->aboutButton()->ProcessWindowEvent(about);
        user::Choose(user::Find<wxRadioButton>(page, COperationPage::kCreateId));
        user::Tick(user::Find<wxCheckBox>(page, COperationPage::kMonitorId), true);
      } else {
        user::Tick(user::Find<wxCheckBox>(page, COperationPage::kMonitorId), false);
      }
      user::Click(sheet, CWizardSheet::kNextId);  // the file-selection dialog, then the archive name
    } else if (id == PAGE_ARCHIVE_NAME) {
      auto* page = Active<CPickZipFileName>(sheet);
      auto* name = user::Find<CMyHistoryComboBoxExtended>(page, CPickZipFileName::kNameId);
      if (goingBack) {
        goingBack = false;
        user::Click(sheet, CWizardSheet::kBackId);
        return;
      }
      if (proposed.empty()) {
        EXPECT_EQ(user::Find<wxStaticText>(page, CPickZipFileName::kTitleId)->GetLabel(), "Choose the ZIP File");
        proposed = name->GetValue().utf8_string();
        user::Click(page, CPickZipFileName::kNewZipId);
        newZipName = name->GetValue().utf8_string();
        name->SetValue(wxString::FromUTF8(archive));  // typed
        status = page->status().text;
        Snap(sheet, "wizard-archive-name-page");
      }
      user::Click(sheet, CWizardSheet::kNextId);
    } else if (id == PAGE_EXTRA_PARAMETERS) {
      auto* page = Active<CSetExtraParametersPg>(sheet);
      const auto enabled = [&](int control) { return page->FindWindow(control)->IsEnabled(); };
      const bool all = enabled(1015) && enabled(1013) && enabled(1191) && enabled(1192);
      const bool none = !enabled(1015) && !enabled(1013) && !enabled(1191) && !enabled(1192);
      if (record_.monitoring) {
        optionsOnWithMonitoring = all && Shows(sheet->NextButton()) && !sheet->FinishButton()->IsShown();
        Snap(sheet, "wizard-extra-parameters-monitored");
        goingBack = true;  // through the archive name back to the start
        user::Click(sheet, CWizardSheet::kBackId);
      } else {
        optionsOffWithoutMonitoring = none && Shows(sheet->FinishButton());
        auto* icon = dynamic_cast<wxStaticBitmap*>(page->FindWindow(CSetExtraParametersPg::kIconId));
        const wxImage shown = icon->GetBitmap().ConvertToImage();
        // The clock's blue rim turns grey.
        iconGreyed = shown.GetRed(16, 1) == shown.GetGreen(16, 1) && shown.GetGreen(16, 1) == shown.GetBlue(16, 1);
        Snap(sheet, "wizard-extra-parameters-not-monitored");
        user::Tick(user::Find<wxCheckBox>(page, CSetExtraParametersPg::kFasterId), true);
        user::Click(sheet, CWizardSheet::kFinishId);
      }
    } else if (id == PAGE_PROGRESS) {
      user::Click(sheet, CWizardSheet::kFinishId);  // Done
    }
  });
  sheet->DoModal();
  pages.Stop();
  setenv("HOME", oldHome.c_str(), 1);
  EXPECT_TRUE(user.done()) << "a window the walk expects never came";
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();

  EXPECT_EQ(proposed, home + "/Documents/docs.ZIP");
  EXPECT_EQ(newZipFilter, "ZIP Files (*.zip)|*.zip|JAR Files (*.jar)|*.jar");
  EXPECT_EQ(newZipName, work_ + "out/named.ZIP");
  EXPECT_EQ(status, "ZIP File 'backup.zip' does not exist and it will be created.\nPress Browse or New ZIP to "
                    "select or create another ZIP File...\nThe folder '" + work_ + "out/new' does not exist "
                    "yet; it will be created when the operation starts.");
  EXPECT_TRUE(optionsOnWithMonitoring);
  EXPECT_TRUE(optionsOffWithoutMonitoring);
  EXPECT_TRUE(iconGreyed);
  EXPECT_EQ(seen, (std::vector<std::string>{"134", "150", "147", "150", "134", "150", "147", "301"}));
  EXPECT_EQ(ArchiveNames(archive), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  // Choosing again replaced the first choice.
  EXPECT_EQ(record_.chosenItems.size(), 3u);
  EXPECT_EQ(record_.originatingFolder, work_ + "docs");

  delete sheet;
  EXPECT_EQ(ProgramProfile().GetInt("Settings", "UseFasterCompression", 0), 1u);
  EXPECT_EQ(ProgramProfile().GetInt("Settings", "WizardOperationRdButon", 9), 0u);
  EXPECT_EQ(ProgramProfile().GetString("Settings", "PickFileName"), archive);
  EXPECT_EQ(ProgramProfile().GetString("Settings", "CurrentAddFolder"), docs_);
}

TEST_F(WizardPagesTest, ExtractIntoAChosenFolder) {
  const std::string archive = work_ + "photos.zip";
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {docs_ + "a.txt", docs_ + "b.txt"}, {}, "", "", 0, "",
                        "", 4, 2, 5, 1, 0, nullptr),
            0);
  const std::string target = work_ + "unpacked/here";
  record_.mode = WIZARD_MODE_EXTRACT;
  record_.commandLineArchive = archive;
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  UserScript user;
  user.Always<CWizardSheet>([](CWizardSheet&) {});
  std::string nameStatus, folderStatus, hint, counter, processing;
  int namePicture = 0, folderPicture = 0;
  bool extractChecked = false, pickFolderShown = false, hintBelowBox = false;
  PageWalker pages(sheet, [&](int id) {
    if (id == PAGE_OPERATION) {
      extractChecked = user::Find<wxRadioButton>(sheet->ActivePage(), COperationPage::kExtractId)->GetValue();
      user::Click(sheet, CWizardSheet::kNextId);
    } else if (id == PAGE_ARCHIVE_NAME) {
      auto* page = Active<CPickZipFileName>(sheet);
      nameStatus = page->status().text;
      namePicture = user::Find<CStatusPicture>(page, CPickZipFileName::kPictureId)->picture();
      auto* box = user::Find<wxCheckBox>(page, CPickZipFileName::kPickFolderId);
      pickFolderShown = box->IsShown();
      auto* hintLabel = user::Find<wxStaticText>(page, CPickZipFileName::kHintId);
      hint = hintLabel->GetLabel().utf8_string();
      std::replace(hint.begin(), hint.end(), '\n', ' ');  // wrapped to the page's width
      hintBelowBox = hintLabel->GetPosition().y > box->GetPosition().y;
      user::Tick(box, true);
      Snap(sheet, "wizard-archive-name-page-extract");
      user::Click(sheet, CWizardSheet::kNextId);
    } else if (id == PAGE_UNZIP_FOLDER) {
      auto* page = Active<CPickUnZipFolderName>(sheet);
      auto* folder = user::Find<CMyHistoryComboBoxExtended>(page, CPickUnZipFolderName::kFolderId);
      folder->SetValue("");
      const bool refusedEmpty = !sheet->NextButton()->IsEnabled();
      EXPECT_TRUE(refusedEmpty) << "an empty folder is refused";
      folder->SetValue(wxString::FromUTF8(target));
      folderStatus = page->status().text;
      folderPicture = user::Find<CStatusPicture>(page, CPickUnZipFolderName::kPictureId)->picture();
      Snap(sheet, "wizard-unzip-folder-page");
      user::Click(sheet, CWizardSheet::kNextId);
    } else if (id == PAGE_PROGRESS) {
      auto* page = Active<CQuillonExplWizCallBack>(sheet);
      counter = page->Label(CQuillonExplWizCallBack::kCounterId)->GetLabel().utf8_string();
      processing = page->Label(CQuillonExplWizCallBack::kProcessingId)->GetLabel().utf8_string();
      Snap(sheet, "wizard-progress-page-extract");
      user::Click(sheet, CWizardSheet::kFinishId);
    }
  });
  sheet->DoModal();
  pages.Stop();
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  EXPECT_TRUE(extractChecked);
  EXPECT_TRUE(pickFolderShown);
  EXPECT_EQ(hint, "Press Next to continue with the Folder Selection Page if the checkbox above is checked...");
  EXPECT_TRUE(hintBelowBox);
  EXPECT_EQ(counter, "Processed so far: 2 files. ") << "two files, however often the kit told its progress";
  EXPECT_EQ(processing, "Finished:");
  EXPECT_EQ(nameStatus, "ZIP File 'photos.zip' contains 2 item(s).");
  EXPECT_EQ(namePicture, 186);
  EXPECT_EQ(folderStatus, "UnZIP Folder 'here' does not exist and will be created during the UnZIP operation");
  EXPECT_EQ(folderPicture, 192);
  EXPECT_EQ(record_.unzipFolder, target);
  EXPECT_EQ(WholeFile(target + "/a.txt"), "alpha");
  EXPECT_EQ(WholeFile(target + "/b.txt"), "beta");
  EXPECT_TRUE(WaitFor([&] { return !WholeFile(work_ + "opened.txt").empty(); }));
  EXPECT_EQ(WholeFile(work_ + "opened.txt"), target + "\n");
  delete sheet;
  EXPECT_EQ(ProgramProfile().GetString("Settings", "PickFolderName"), target);
}

// Adding to an archive named on the command line, the name page has no New ZIP
// button, and its status names only the button it has.
TEST_F(WizardPagesTest, TheNamePageNamesOnlyTheButtonsItHas) {
  record_.mode = WIZARD_MODE_ADD;
  record_.commandLineArchive = work_ + "later.zip";
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  UserScript user;
  user.Always<CWizardSheet>([](CWizardSheet&) {});
  ChooseThreeItems(&user);
  std::string status;
  bool newZipShown = true;
  PageWalker pages(sheet, [&](int id) {
    if (id == PAGE_OPERATION) {
      user::Click(sheet, CWizardSheet::kNextId);
    } else if (id == PAGE_ARCHIVE_NAME) {
      auto* page = Active<CPickZipFileName>(sheet);
      status = page->status().text;
      newZipShown = page->FindWindow(CPickZipFileName::kNewZipId)->IsShown();
      sheet->CloseSheet(wxID_CANCEL);
    }
  });
  sheet->DoModal();
  pages.Stop();
  delete sheet;
  EXPECT_FALSE(newZipShown);
  EXPECT_EQ(status, "ZIP File 'later.zip' does not exist and it will be created.\nPress Browse to select another "
                    "ZIP File...");
}

// Extract with no archive named leaves "cannot be empty" on the name page; going
// back to create, the page shows the proposed name and speaks of that name.
TEST_F(WizardPagesTest, TheProposedNamesStatusReplacesAnEarlierVisits) {
  const std::string home = work_ + "home";
  folder_tree::CreateFolderTree(home + "/Documents");
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  record_.mode = WIZARD_MODE_EXTRACT;
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  UserScript user;
  user.Always<CWizardSheet>([](CWizardSheet&) {});
  ChooseThreeItems(&user);
  std::string emptyStatus, proposedText, proposedStatus, shownStatus;
  bool nextOn = false;
  PageWalker pages(sheet, [&](int id) {
    if (id == PAGE_OPERATION) {
      if (emptyStatus.empty()) {
        user::Click(sheet, CWizardSheet::kNextId);
      } else {
        user::Choose(user::Find<wxRadioButton>(sheet->ActivePage(), COperationPage::kCreateId));
        user::Click(sheet, CWizardSheet::kNextId);  // the file selection, then the name page again
      }
    } else if (id == PAGE_ARCHIVE_NAME) {
      auto* page = Active<CPickZipFileName>(sheet);
      if (emptyStatus.empty()) {
        emptyStatus = page->status().text;
        user::Click(sheet, CWizardSheet::kBackId);
        return;
      }
      proposedText = user::Find<CMyHistoryComboBoxExtended>(page, CPickZipFileName::kNameId)->GetValue().utf8_string();
      proposedStatus = page->status().text;
      shownStatus = user::Find<wxStaticText>(page, CPickZipFileName::kStatusId)->GetLabel().utf8_string();
      nextOn = sheet->NextButton()->IsEnabled();
      sheet->CloseSheet(wxID_CANCEL);
    }
  });
  sheet->DoModal();
  pages.Stop();
  setenv("HOME", oldHome.c_str(), 1);
  EXPECT_TRUE(user.done()) << "the file selection never came";
  EXPECT_EQ(emptyStatus, "ZIP File Name Cannot be Empty!");
  EXPECT_EQ(proposedText, home + "/Documents/docs.ZIP");
  EXPECT_EQ(proposedStatus, "ZIP File 'docs.ZIP' does not exist and it will be created.\nPress Browse or New ZIP to "
                            "select or create another ZIP File...");
  EXPECT_EQ(shownStatus.find("Empty"), std::string::npos) << shownStatus;
  EXPECT_TRUE(nextOn);
  delete sheet;
}

TEST_F(WizardPagesTest, FileSelectionDialogAnswers) {
  std::ofstream(docs_ + "star*.txt") << "s";
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string& caption, unsigned) {
    messages.push_back(caption + ": " + text);
    return IDNO;
  });
  std::vector<ChosenItem> chosen;
  auto* dialog = new CAddFilesDlg(&chosen, nullptr);
  dialog->browser()->SetCurrentFolder(docs_);
  auto* list = user::Find<wxListCtrl>(dialog, CAddFilesDlg::kListId);
  // Nothing chosen: OK stays enabled and says so.
  dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(dialog->FindWindow(wxID_OK)->IsEnabled());
  EXPECT_FALSE(dialog->CommitChoices());
  // A name the list form would expand is refused by name.
  ASSERT_TRUE(user::SelectRow(list, "star*.txt"));
  ASSERT_TRUE(user::SelectRow(list, "a.txt"));
  EXPECT_FALSE(dialog->CommitChoices());
  EXPECT_TRUE(chosen.empty());
  // Delete asks the wizard's question; No keeps the files.
  wxToolBar* tools = dialog->browser()->tools();
  dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(tools->GetToolEnabled(CAddFilesDlg::kDeleteId));
  wxCommandEvent press(wxEVT_TOOL, CAddFilesDlg::kDeleteId);
  tools->ProcessWindowEvent(press);
  EXPECT_TRUE(std::filesystem::exists(docs_ + "a.txt"));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Warning!: No Items have been selected to be added to ZIP File!");
  EXPECT_NE(messages[1].find(docs_ + "star*.txt"), std::string::npos) << messages[1];
  EXPECT_EQ(messages[1].find(docs_ + "a.txt"), std::string::npos) << messages[1];
  EXPECT_EQ(messages[2], "Warning!: Are you sure you would like to delete the selected files?");
  // At the root the parent-folder button rests.
  dialog->browser()->SetCurrentFolder("/");
  dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_FALSE(tools->GetToolEnabled(CAddFilesDlg::kParentId));
  dialog->Destroy();
}

// A name typed in "File name" and taken with OK is chosen as a click would
// choose it: relative to the shown folder or absolute, a file or a folder;
// a name that is not there is refused with the reason.
TEST_F(WizardPagesTest, ANameTypedInTheFileNameBoxIsTakenByOk) {
  std::vector<std::string> messages;
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
    messages.push_back(text);
    return IDOK;
  });
  const struct {
    std::string typed;
    std::string chosen;  // empty: refused
  } cases[] = {
      {"sub/c.txt", docs_ + "sub/c.txt"},
      {docs_ + "b.txt", docs_ + "b.txt"},
      {"sub", docs_ + "sub"},
      {"missing.txt", ""},
  };
  for (const auto& c : cases) {
    std::vector<ChosenItem> chosen;
    auto* dialog = new CAddFilesDlg(&chosen, nullptr);
    dialog->browser()->SetCurrentFolder(docs_);
    UserScript user;
    user.Then<CAddFilesDlg>([&](CAddFilesDlg& shown) {
      user::Type(shown.browser()->nameEntry(), c.typed);
      user::Click(&shown, wxID_OK);
      if (shown.IsModal()) shown.EndModal(wxID_CANCEL);  // refused: the dialog stayed
    });
    const int result = dialog->ShowModal();
    dialog->Destroy();
    if (c.chosen.empty()) {
      EXPECT_EQ(result, wxID_CANCEL) << c.typed;
      EXPECT_TRUE(chosen.empty()) << c.typed;
      ASSERT_FALSE(messages.empty()) << c.typed;
      EXPECT_EQ(messages.back(), "'missing.txt' is neither a file nor a folder here.");
    } else {
      EXPECT_EQ(result, wxID_OK) << c.typed;
      ASSERT_EQ(chosen.size(), 1u) << c.typed;
      EXPECT_EQ(chosen[0].path, c.chosen) << c.typed;
    }
  }
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WizardPagesTest, AStoredChoiceThatNamesNoOperationSelectsCreate) {
  ProgramProfile().WriteInt("Settings", "WizardOperationRdButon", 7);
  ProgramProfile().WriteInt("Settings", "PickFolderChkBx", 0);
  record_.mode = WIZARD_MODE_NONE;
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  EXPECT_EQ(record_.mode, WIZARD_MODE_CREATE);
  EXPECT_TRUE(user::Find<wxRadioButton>(sheet, COperationPage::kCreateId)->GetValue());
  EXPECT_FALSE(user::Find<wxCheckBox>(sheet, CPickZipFileName::kPickFolderId)->GetValue());
  delete sheet;
  EXPECT_EQ(ProgramProfile().GetInt("Settings", "WizardOperationRdButon", 9), 0u);
  EXPECT_EQ(ProgramProfile().GetInt("Settings", "PickFolderChkBx", 9), 0u);
}

// Each page's Help opens the wizard's section of the help, which names every
// control of the page by its label.
TEST_F(WizardPagesTest, EachPagesHelpNamesItsControls) {
  ASSERT_TRUE(std::filesystem::exists(help_coverage::HelpFile())) << "the help is built with the programs";
  record_.mode = WIZARD_MODE_CREATE;
  record_.monitoring = 1;
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  help_coverage::TopicRecorder help;
  Tour(sheet, [&] {
    for (const int page : {PAGE_OPERATION, PAGE_ARCHIVE_NAME, PAGE_UNZIP_FOLDER, PAGE_EXTRA_PARAMETERS, PAGE_SCHEDULE}) {
      sheet->ShowPage(page);
      user::Settle();
      ASSERT_EQ(sheet->ActivePage()->GetTemplateId(), page);
      user::Click(sheet, wxID_HELP);
      const std::string topic = help.Take();
      EXPECT_EQ(topic, "explorer tools and_modules.html#explorer_wizard_details") << page;
      EXPECT_EQ(help_coverage::Problems(sheet->ActivePage(), topic), "") << page;
    }
    // The corner's product name says what the suite is called; it names no control.
    std::vector<int> corner;
    for (wxWindow* child : sheet->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child); text != nullptr && text->GetLabel() == "BRONTAL")
        corner.push_back(text->GetId());
    EXPECT_EQ(corner.size(), 1u);
    EXPECT_EQ(help_coverage::Problems(sheet, "explorer tools and_modules.html", corner), "") << "the sheet's buttons";
  });
  delete sheet;
}

// Shown without its modal run, the sheet has no buttons yet: typing into the
// name pages, which enable Next as they check, must not crash. Never laid out,
// its boxes make the toolkit warn; what is checked here is that nothing breaks.
TEST_F(WizardPagesTest, TypingIntoTheNamePagesOfASheetShownWithoutItsButtons) {
  record_.mode = WIZARD_MODE_EXTRACT;
  StderrCapture unlaidOut;
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  sheet->Show();
  ASSERT_EQ(sheet->NextButton(), nullptr);
  for (const int page : {PAGE_ARCHIVE_NAME, PAGE_UNZIP_FOLDER}) {
    sheet->ShowPage(page);
    typing_hand::Settle(100);
    EXPECT_GE(typing_hand::TypeIntoEveryTextBox(sheet), 1u) << page;
  }
  EXPECT_EQ(user::Find<wxComboBox>(sheet, CPickZipFileName::kNameId)->GetValue().utf8_string(), "a1");
  delete sheet;
}

// Letters typed over the starting date are refused, and cutting the year to
// "20" does not make the task start in the year 20: the box keeps its date.
TEST_F(WizardPagesTest, ADateBoxKeepsItsDateWhenWhatIsTypedIsNoDate) {
  TestWindowManager windowManager;
  record_.mode = WIZARD_MODE_CREATE;
  record_.monitoring = 1;
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  Tour(sheet, [&] {
    sheet->ShowPage(PAGE_SCHEDULE);
    typing_hand::Settle(200);
    auto* page = Active<CBrontalExplorerMorvikSchedulerPage>(sheet);
    ASSERT_NE(page, nullptr);
    auto* date = user::Find<wxDatePickerCtrl>(page, CBrontalExplorerMorvikSchedulerPage::kStartDateId);
    date->SetValue(wxDateTime(5, wxDateTime::Mar, 2027));
    wxTextCtrl* entry = nullptr;
    for (wxWindow* child : date->GetChildren())
      if (auto* combo = dynamic_cast<wxComboCtrl*>(child)) entry = combo->GetTextCtrl();
    ASSERT_NE(entry, nullptr);
    const std::string shown = entry->GetValue().utf8_string();
    entry->SetFocus();
    typing_hand::Settle(100);
    for (const guint key : {guint(GDK_KEY_End), guint(GDK_KEY_BackSpace), guint(GDK_KEY_BackSpace), guint(GDK_KEY_a),
                            guint(GDK_KEY_b)}) {
      typing_hand::PressKey(sheet->GetHandle(), key);
      typing_hand::Settle(20);
    }
    EXPECT_EQ(entry->GetValue().utf8_string(), shown.substr(0, shown.size() - 2)) << "letters are refused";
    EXPECT_EQ(page->Choice().start.date.year, 2027) << "read while the box holds no date";
    user::Find<wxTextCtrl>(page, CBrontalExplorerMorvikSchedulerPage::kNameId)->SetFocus();
    typing_hand::Settle(200);
    EXPECT_EQ(date->GetValue().Format("%Y-%m-%d").utf8_string(), "2027-03-05");
    EXPECT_EQ(entry->GetValue().utf8_string(), shown);
    const scheduler::TaskDate start = page->Choice().start.date;
    EXPECT_EQ(std::vector<int>({start.year, start.month, start.day}), std::vector<int>({2027, 3, 5}));
  });
  delete sheet;
}

// Under a window manager, as on a desktop: the wizard's start and a choice of
// each operation print nothing from the toolkit (a bold choice once got less
// room than it needs).
TEST_F(WizardPagesTest, StartsChoosesAndTakesTypingWithoutToolkitWarnings) {
  TestWindowManager windowManager;
  record_.monitoring = true;  // every page's boxes are open to typing
  std::string printed;
  size_t typedInto = 0;
  std::string typedName;
  {
    StderrCapture capture;
    CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
    Tour(sheet, [&] {
      typing_hand::Settle(300);
      for (const int id : {COperationPage::kExtractId, COperationPage::kAddId, COperationPage::kCreateId}) {
        user::Choose(user::Find<wxRadioButton>(sheet, id));
        typing_hand::Settle(100);
      }
      // A user types into each text box of each page.
      for (const int page : {PAGE_ARCHIVE_NAME, PAGE_UNZIP_FOLDER, PAGE_EXTRA_PARAMETERS, PAGE_SCHEDULE}) {
        sheet->ShowPage(page);
        typing_hand::Settle(150);
        typedInto += typing_hand::TypeIntoEveryTextBox(sheet);
        if (page == PAGE_ARCHIVE_NAME)
          typedName = user::Find<wxComboBox>(sheet, CPickZipFileName::kNameId)->GetValue().utf8_string();
      }
    });
    delete sheet;
    user::Settle();
    printed = capture.Stop();
  }
  // The archive and folder names, the task's name and comment, its starting
  // date, hour and minute.
  EXPECT_GE(typedInto, 7u);
  EXPECT_EQ(typedName.substr(typedName.size() - std::min<size_t>(2, typedName.size())), "a1") << "the keys reached the box";
  EXPECT_EQ(printed.find("Gtk-"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("GLib-"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Gdk-"), std::string::npos) << printed;
}

// A run that took a long archive name remembers it; the next start opens at
// the size the wizard was left, not as wide as that name (it grew by the
// name's width, 1018 px for 574 with a path of 96 characters).
TEST_F(WizardPagesTest, TheNextStartIsAsLargeAsTheLastWhateverNameItRemembers) {
  TestWindowManager windowManager;
  RegDeleteTree(HKEY_CURRENT_USER, suite_keys::Path(suite_keys::kWizardHistories));
  record_.mode = WIZARD_MODE_CREATE;
  const std::string longName =
      work_ + "quarterly-reports-of-every-department/backups-made-by-the-wizard-every-night/everything.zip";
  const auto start = [&](bool takeTheLongName) {
    wxSize shown;
    CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
    Tour(sheet, [&] {
      typing_hand::Settle(300);
      shown = sheet->GetSize();
      if (takeTheLongName) {
        sheet->ShowPage(PAGE_ARCHIVE_NAME);
        typing_hand::Settle(150);
        user::Find<wxComboBox>(sheet, CPickZipFileName::kNameId)->SetValue(wxString::FromUTF8(longName));
        user::Click(sheet, CWizardSheet::kNextId);
        typing_hand::Settle(150);
      }
    });
    delete sheet;
    return shown;
  };
  const wxSize first = start(true);
  std::vector<std::string> remembered;
  CHistoryStore names(kWizardHistoryKey, "Item", CMyHistoryComboBoxExtended::kLimit);
  names.SetListName("ZipFileName");
  ASSERT_TRUE(names.Load(&remembered));
  ASSERT_EQ(remembered.front(), longName);
  const wxSize next = start(false);
  EXPECT_EQ(next.GetWidth(), first.GetWidth());
  EXPECT_EQ(next.GetHeight(), first.GetHeight());
}

// A first start, nothing stored: the name and folder boxes' drop-downs list
// what the boxes show, so the list opens whole rather than as an empty strip,
// and dropping it prints nothing from the toolkit (an empty list drew
// "Invalid rectangle" warnings).
TEST_F(WizardPagesTest, HistoryDropDownsOpenWholeTheFirstTime) {
  TestWindowManager windowManager;
  RegDeleteTree(HKEY_CURRENT_USER, suite_keys::Path(suite_keys::kWizardHistories));
  record_.mode = WIZARD_MODE_CREATE;
  record_.originatingFolder = docs_;
  std::string printed;
  std::vector<std::string> unlisted;
  {
    StderrCapture capture;
    CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
    Tour(sheet, [&] {
      typing_hand::Settle(200);
      for (const auto& [page, id] : {std::pair{PAGE_ARCHIVE_NAME, int(CPickZipFileName::kNameId)},
                                     std::pair{PAGE_UNZIP_FOLDER, int(CPickUnZipFolderName::kFolderId)}}) {
        sheet->ShowPage(page);
        typing_hand::Settle(150);
        auto* box = user::Find<wxComboBox>(sheet, id);
        if (!box->GetValue().empty() && box->FindString(box->GetValue(), true) == wxNOT_FOUND)
          unlisted.push_back(std::to_string(id) + " shows \"" + box->GetValue().utf8_string() + "\"");
        // GTK greys the button of an empty list: only a list with items drops.
        if (box->GetCount() == 0) continue;
        box->Popup();
        typing_hand::Settle(300);
        box->Dismiss();
        typing_hand::Settle(150);
      }
    });
    delete sheet;
    user::Settle();
    printed = capture.Stop();
  }
  EXPECT_TRUE(unlisted.empty()) << ::testing::PrintToString(unlisted);
  // Dropped by the test rather than by a click, the list has no event to start from.
  const std::string untriggered = "no trigger event for menu popup";
  for (size_t at; (at = printed.find(untriggered)) != std::string::npos;) printed.erase(at, untriggered.size());
  EXPECT_EQ(printed.find("Invalid rectangle"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Gtk-CRITICAL"), std::string::npos) << printed;
}

namespace {

// Runs the sheet modally; once it is shown, `steps` play the user one after
// another, a while apart, each from the sheet's own loop. A sheet the keys did
// not close is closed after a while with wxID_ABORT, so a failing test never
// hangs. The sheet's modal result.
int RunSheet(CWizardSheet* sheet, std::vector<std::function<void()>> steps) {
  size_t next = 0;
  wxTimer timer, watchdog;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!sheet->IsShown() || sheet->ActivePage() == nullptr || next >= steps.size()) return;
    // A running job pumps this timer too: the user's next step waits for its end,
    // and for its start (the job starts on a timer: a step that waits and yields
    // before it would run the whole job inside that wait, where nothing pumps).
    if (auto* progress = Active<CQuillonExplWizCallBack>(sheet); progress != nullptr && !progress->finished())
      return;
    wxTheApp->CallAfter(steps[next++]);
  });
  watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sheet->CloseSheet(wxID_ABORT); });
  timer.Start(250);
  watchdog.StartOnce(30000);
  const int result = sheet->DoModal();
  timer.Stop();
  watchdog.Stop();
  return result;
}

int RunSheet(CWizardSheet* sheet, const std::function<void()>& act) {
  return RunSheet(sheet, std::vector<std::function<void()>>{act});
}

}  // namespace

// Return presses Next on the first page (whatever has the focus there), and
// Escape is Cancel on the next page as on every page.
TEST_F(WizardPagesTest, ReturnPressesNextAndEscapeCancels) {
  TestWindowManager windowManager;
  record_.mode = WIZARD_MODE_EXTRACT;
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  int afterReturn = 0;
  const int result = RunSheet(sheet, {
      [&] { user::Find<wxRadioButton>(sheet, COperationPage::kExtractId)->SetFocus(); },
      [&] { typing_hand::PressKey(sheet->GetHandle(), GDK_KEY_Return); },
      [&] {
        afterReturn = sheet->ActivePage()->GetTemplateId();
        typing_hand::PressKey(sheet->GetHandle(), GDK_KEY_Escape);
      },
  });
  EXPECT_EQ(afterReturn, PAGE_ARCHIVE_NAME);
  EXPECT_EQ(result, wxID_CANCEL);
  delete sheet;

  // Escape on each page of a create walk cancels it too.
  for (const int page : {PAGE_OPERATION, PAGE_EXTRA_PARAMETERS, PAGE_SCHEDULE}) {
    record_.mode = WIZARD_MODE_CREATE;
    record_.monitoring = 1;
    sheet = BuildWizardSheet(&record_, &log_);
    EXPECT_EQ(RunSheet(sheet, {[&] { sheet->ShowPage(page); },
                               [&] { typing_hand::PressKey(sheet->GetHandle(), GDK_KEY_Escape); }}),
              wxID_CANCEL)
        << page;
    delete sheet;
  }
}

// Escape while a job runs asks the stopping question (No goes on), and at the
// end page Return presses Done, whether Done has the focus or not. The
// extraction's one damaged entry fails after its last status: it is neither
// counted nor logged as processed.
TEST_F(WizardPagesTest, EscapeAsksWhileRunningAndReturnPressesDoneAtTheEnd) {
  TestWindowManager windowManager;
  std::string noise(24 << 20, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(docs_ + "noise.bin", std::ios::binary) << noise;
  std::ofstream(docs_ + "damaged.txt") << "these bytes will be damaged in the archive";
  const std::string archive = work_ + "Nightly.zip";
  ASSERT_EQ(ZipAddFiles(nullptr, nullptr, archive.c_str(), {docs_ + "a.txt", docs_ + "b.txt", docs_ + "damaged.txt"},
                        {}, "", "", 0, "", "", 4, 2, 0, 1, 0, nullptr),
            0);
  std::string bytes = WholeFile(archive);
  const size_t at = bytes.find("these bytes will be damaged");
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 0x01;
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

  // A loaded machine can run the whole create job between two looks of the
  // escape timer; such a run cannot show the question, so it is made again (at
  // most three times) rather than judged.
  int createRuns = 0;
  bool createJudged = false;
  for (const bool extract : {false, false, false, true}) {
    if (!extract && createJudged) continue;
    SCOPED_TRACE(extract ? "extract, Done focused" : "create, focus elsewhere");
    record_.Reset();
    if (extract) {
      record_.mode = WIZARD_MODE_EXTRACT;
      record_.commandLineArchive = archive;
      record_.unzipFolder = work_ + "out/";
    } else {
      record_.mode = WIZARD_MODE_CREATE;
      record_.createNew = 1;
      record_.commandLineArchive = work_ + "noise.zip";
      record_.items = {docs_ + "noise.bin"};
    }
    CReportLog log;
    CWizardSheet* sheet = BuildWizardSheet(&record_, &log);
    std::vector<std::string> questions;
    SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
      questions.push_back(text);
      return IDNO;
    });
    bool escaped = false;
    std::string title, counter;
    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      auto* page = Active<CQuillonExplWizCallBack>(sheet);
      if (extract || escaped || page == nullptr || !page->runner().Running()) return;
      escaped = true;
      sheet->FinishButton()->SetFocus();
      typing_hand::PressKey(sheet->GetHandle(), GDK_KEY_Escape);
    });
    escape.Start(20);
    const int result = RunSheet(sheet, {
        [&] {
          record_.archivePath = record_.commandLineArchive;
          sheet->ShowPage(PAGE_PROGRESS);
        },
        [&] {
          auto* page = Active<CQuillonExplWizCallBack>(sheet);
          ASSERT_TRUE(WaitFor([&] { return page->finished(); }));
          title = page->Label(CQuillonExplWizCallBack::kTitleId)->GetLabel().utf8_string();
          counter = page->Label(CQuillonExplWizCallBack::kCounterId)->GetLabel().utf8_string();
          if (extract) sheet->FinishButton()->SetFocus();
          else sheet->BackButton()->SetFocus();
        },
        [&] { typing_hand::PressKey(sheet->GetHandle(), GDK_KEY_Return); },
    });
    escape.Stop();
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(result, wxID_OK) << "Return pressed Done";
    if (!extract && !escaped && ++createRuns < 3) {
      delete sheet;
      std::remove((work_ + "noise.zip").c_str());
      continue;
    }
    if (!extract) {
      createJudged = true;
      EXPECT_TRUE(escaped);
      EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you would like to stop current operation?"});
      EXPECT_EQ(ArchiveNames(record_.archivePath), std::vector<std::string>{"noise.bin"}) << "No went on";
    } else {
      EXPECT_EQ(title, "Extracting ZIP '" + archive + "'.");
      EXPECT_EQ(counter, "Processed so far: 2 files. ") << "a.txt and b.txt were written";
      size_t processed = 0;
      for (const ReportLogEvent& event : log.events()) {
        processed += event.message == "File Processed";
        EXPECT_FALSE(event.message == "File Processed" && event.detail.find("damaged.txt") != std::string::npos);
      }
      EXPECT_EQ(processed, 2u);
    }
    delete sheet;
  }
}

// Texts whole at the default size: the name page's sentence about the check
// box wraps, the progress heading keeps the archive's name of a long path,
// the item percent has room for "100%", and the monitoring sentence wraps.
TEST_F(WizardPagesTest, TextsAreWholeAtTheDefaultSize) {
  TestWindowManager windowManager;
  const std::string archive =
      work_ + "quarterly-reports-of-every-department/backups-made-by-the-wizard-every-night/" +
      std::string(60, 'x') + "/Nightly.zip";
  record_.mode = WIZARD_MODE_EXTRACT;
  record_.commandLineArchive = archive;
  record_.taskName = "Scheduled NewZIP " + std::string(40, 'n') + ".zip";
  CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
  const auto whole = [](wxStaticText* label) {
    return label->IsShown() && label->GetSize().x >= label->GetBestSize().x &&
           label->GetSize().y >= label->GetBestSize().y;
  };
  bool hintWhole = false, headingEllipsized = false, percentRoom = false, monitoringWhole = false;
  std::string headingTip;
  RunSheet(sheet, [&] {
    sheet->ShowPage(PAGE_ARCHIVE_NAME);
    typing_hand::Settle(200);
    hintWhole = whole(user::Find<wxStaticText>(sheet, CPickZipFileName::kHintId));
    record_.unzipFolder.clear();  // the run does nothing: only its page is looked at
    sheet->ShowPage(PAGE_PROGRESS);
    auto* page = Active<CQuillonExplWizCallBack>(sheet);
    WaitFor([&] { return page->finished(); });
    typing_hand::Settle(200);
    wxStaticText* heading = page->Label(CQuillonExplWizCallBack::kTitleId);
    headingEllipsized = gtk_label_get_ellipsize(GTK_LABEL(heading->GetHandle())) == PANGO_ELLIPSIZE_MIDDLE &&
                        heading->GetSize().x <= page->GetClientSize().x;
    headingTip = heading->GetToolTipText().utf8_string();
    wxStaticText* percent = page->Label(CQuillonExplWizCallBack::kItemPercentId);
    percentRoom = percent->GetSize().x >= percent->GetTextExtent("100%").x;
    sheet->CloseSheet(wxID_CANCEL);
  });
  delete sheet;

  // A monitored create run names its task at the end.
  record_.Reset();
  record_.mode = WIZARD_MODE_CREATE;
  record_.createNew = 1;
  record_.monitoring = 1;
  record_.archivePath = work_ + "monitored.zip";
  record_.items = {docs_ + "a.txt"};
  record_.taskName = "Scheduled NewZIP " + std::string(40, 'n') + ".zip";
  sheet = BuildWizardSheet(&record_, &log_);
  std::string monitoringText;
  RunSheet(sheet, [&] {
    sheet->ShowPage(PAGE_PROGRESS);
    auto* page = Active<CQuillonExplWizCallBack>(sheet);
    WaitFor([&] { return page->finished(); });
    typing_hand::Settle(200);
    wxStaticText* monitoring = page->Label(CQuillonExplWizCallBack::kMonitoringId);
    monitoringText = monitoring->GetLabel().utf8_string();
    monitoringWhole = whole(monitoring);
    sheet->CloseSheet(wxID_CANCEL);
  });
  EXPECT_NE(monitoringText.find("Operation Monitoring Activated!"), std::string::npos) << monitoringText;
  EXPECT_TRUE(hintWhole);
  EXPECT_TRUE(headingEllipsized);
  EXPECT_EQ(headingTip, "Extracting ZIP '" + archive + "'.");
  EXPECT_TRUE(percentRoom);
  EXPECT_TRUE(monitoringWhole);
  delete sheet;
}

// The name history keeps the names the user went on with, not the proposal
// the page made when that was typed over, nor one left when the wizard was
// cancelled.
TEST_F(WizardPagesTest, TheNameHistoryKeepsOnlyNamesTheUserUsed) {
  TestWindowManager windowManager;
  RegDeleteTree(HKEY_CURRENT_USER, suite_keys::Path(suite_keys::kWizardHistories));
  const auto stored = [] {
    std::vector<std::string> names;
    CHistoryStore store(kWizardHistoryKey, "Item", CMyHistoryComboBoxExtended::kLimit);
    store.SetListName("ZipFileName");
    store.Load(&names);
    return names;
  };
  const std::string typed = work_ + "typed.zip";
  for (const bool goOn : {false, true}) {
    record_.Reset();
    record_.mode = WIZARD_MODE_CREATE;
    record_.originatingFolder = docs_;
    CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
    std::string proposal;
    RunSheet(sheet, [&] {
      sheet->ShowPage(PAGE_ARCHIVE_NAME);
      typing_hand::Settle(200);
      auto* name = user::Find<wxComboBox>(sheet, CPickZipFileName::kNameId);
      proposal = name->GetValue().utf8_string();
      if (goOn) {
        name->SetValue(wxString::FromUTF8(typed));
        user::Click(sheet, CWizardSheet::kNextId);
        typing_hand::Settle(100);
      }
      sheet->CloseSheet(wxID_CANCEL);
    });
    delete sheet;
    ASSERT_FALSE(proposal.empty());
    const std::vector<std::string> names = stored();
    EXPECT_EQ(std::count(names.begin(), names.end(), proposal), 0) << ::testing::PrintToString(names);
    if (goOn) EXPECT_EQ(names, std::vector<std::string>{typed});
  }
}

// The delete-after-zip question counts what a run deletes: the chosen file and
// every file below the chosen folder, not the folders or a link; Yes deletes
// just those and the folders stay. The monitored question (No) also says that
// later runs delete what has come into the folders.
TEST_F(WizardPagesTest, TheDeleteQuestionCountsWhatARunDeletes) {
  TestWindowManager windowManager;
  InstallWxMessageBoxes();
  folder_tree::CreateFolderTree(docs_ + "sub/deeper");
  std::ofstream(docs_ + "sub/deeper/d.txt") << "delta";
  std::filesystem::create_symlink("c.txt", docs_ + "sub/link");
  const std::string archive = work_ + "deleted.zip";
  const std::string asked =
      "You have selected to delete 3 items.\nAre you sure you would like to delete the files after ZIP Operation "
      "completes?\nThese are the files now in what you chose: the folders themselves are kept.";
  for (const bool monitored : {true, false}) {
    SCOPED_TRACE(monitored ? "monitored, No" : "not monitored, Yes");
    record_.Reset();
    CWizardSheet* sheet = BuildWizardSheet(&record_, &log_);
    UserScript user;
    user.Always<CWizardSheet>([](CWizardSheet&) {});
    user.Then<CAddFilesDlg>([this](CAddFilesDlg& dialog) {
      dialog.browser()->SetCurrentFolder(docs_);
      auto* list = user::Find<wxListCtrl>(&dialog, CAddFilesDlg::kListId);
      for (const char* name : {"a.txt", "sub"}) EXPECT_TRUE(user::SelectRow(list, name)) << name;
      user::Click(&dialog, wxID_OK);
    });
    std::string question;
    if (monitored) {
      user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
        question = box.GetMessageText().utf8_string();
        user::Click(&box, wxID_NO);
      });
    } else {
      user.Then<wxMessageDialog>([&](wxMessageDialog& box) {
        question = box.GetMessage().utf8_string();
        user::AnswerNative(box, -8);  // Yes
      });
    }
    PageWalker pages(sheet, [&](int id) {
      if (id == PAGE_OPERATION) {
        auto* page = Active<COperationPage>(sheet);
        user::Choose(user::Find<wxRadioButton>(page, COperationPage::kCreateId));
        user::Tick(user::Find<wxCheckBox>(page, COperationPage::kMonitorId), monitored);
        user::Click(sheet, CWizardSheet::kNextId);
      } else if (id == PAGE_ARCHIVE_NAME) {
        user::Find<CMyHistoryComboBoxExtended>(sheet, CPickZipFileName::kNameId)->SetValue(wxString::FromUTF8(archive));
        user::Click(sheet, CWizardSheet::kNextId);
      } else if (id == PAGE_EXTRA_PARAMETERS) {
        user::Tick(user::Find<wxCheckBox>(sheet, CSetExtraParametersPg::kDeleteId), true);
        user::Click(sheet, monitored ? CWizardSheet::kNextId : CWizardSheet::kFinishId);
        if (monitored) sheet->CloseSheet(wxID_CANCEL);  // No kept the page
      } else if (id == PAGE_PROGRESS) {
        user::Click(sheet, CWizardSheet::kFinishId);  // Done
      } else {
        ADD_FAILURE() << "page " << id;
        sheet->CloseSheet(wxID_CANCEL);
      }
    });
    sheet->DoModal();
    pages.Stop();
    delete sheet;
    EXPECT_TRUE(user.done()) << "a window the walk expects never came";
    if (monitored) {
      EXPECT_EQ(question, asked + "\nEvery scheduled run deletes the files it zipped, also those that came into the "
                                  "folders since.");
      EXPECT_TRUE(std::filesystem::exists(docs_ + "a.txt"));
      EXPECT_FALSE(std::filesystem::exists(archive));
    } else {
      EXPECT_EQ(question, asked);
      EXPECT_EQ(ArchiveNames(archive), (std::vector<std::string>{"a.txt", "c.txt", "d.txt", "link"}));
      for (const char* gone : {"a.txt", "sub/c.txt", "sub/deeper/d.txt"})
        EXPECT_FALSE(std::filesystem::exists(docs_ + gone)) << gone;
      for (const char* kept : {"b.txt", "sub/deeper"}) EXPECT_TRUE(std::filesystem::exists(docs_ + kept)) << kept;
      EXPECT_TRUE(std::filesystem::is_symlink(docs_ + "sub/link"));
    }
  }
}
