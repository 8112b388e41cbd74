#include <sys/stat.h>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "AboutBoxGenericModule.h"
#include "FreshHivePerTest.h"
#include "HelpCoverage.h"
#include "InPlaceDialogParts.h"
#include "WholeFile.h"

#include "InPlaceApp.h"
#include "InPlaceStrings.h"
#include "InPlaceTestSupport.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "QuillonAskUsrCallback.h"
#include "QuillonPasswrdCallback.h"
#include "SmallZipInPlaceDlg.h"
#include "UnzipInPlaceDialog.h"
#include "ModalDriver.h"
#include "NonFileArchivePaths.h"
#include "WarnMessageBoxOnOff.h"
#include "WxTestEnvironment.h"
#include "WxText.h"
#include "StderrCapture.h"
#include "TypingHand.h"
#include "WindowManager.h"

namespace {

using namespace inplace_test;

// Each test has a hive of its own.
class InPlaceWxEnvironment : public WxEnvironment {
 public:
  using WxEnvironment::WxEnvironment;
  void SetUp() override {
    WxEnvironment::SetUp();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHivePerTest);
  }
};

const auto* const kWx = ::testing::AddGlobalTestEnvironment(new InPlaceWxEnvironment("inplace_gui_tests"));

void Check(wxWindow* dialog, int id, bool on) {
  auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
  ASSERT_NE(box, nullptr) << id;
  box->SetValue(on);
}

// Answers the windows a run opens, as a user would, the moment each waits; a
// timer polls, since a modal loop on an idle display sends no idle events.
class InPlaceDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    CInPlaceApp::PrepareProgram();
    SetMessageBoxHandler([this](wxWindow*, const std::string& text, const std::string&, unsigned) {
      messages_.push_back(text);
      return static_cast<int>(IDOK);
    });
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
    timer_.Start(20);
  }
  void TearDown() override {
    timer_.Stop();
    SetMessageBoxHandler(nullptr);
  }

  // The newest shown modal dialog is answered outside the timer's handler, as
  // an answer may open the next dialog's loop.
  void Poll() {
    if (answering_) return;
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
      auto* dialog = dynamic_cast<wxDialog*>(*it);
      if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShown()) continue;
      answering_ = true;
      wxTheApp->CallAfter([this, dialog] {
        answering_ = false;
        Answer(dialog);
      });
      return;
    }
  }

  void Answer(wxDialog* dialog) {
    if (auto* unzip = dynamic_cast<CTesselSmallUnZipMfcDlg*>(dialog); unzip && onUnzip_) {
      onUnzip_(unzip);
    } else if (auto* zip = dynamic_cast<CSmallZipInPlaceDlg*>(dialog); zip && onZip_) {
      onZip_(zip);
    } else if (auto* box = dynamic_cast<CWarnMessageBoxOnOff*>(dialog)) {
      warnings_.push_back(FromWx(box->GetMessageText()));
      if (whileWarningOpen_) whileWarningOpen_();
      box->EndModal(warningAnswer_);
    } else if (dynamic_cast<CQuillonAskUsrCallback*>(dialog)) {
      ++overwriteQuestions_;
      if (overwriteButton_ != 0)
        ClickButton(dialog, overwriteButton_);
      else
        dialog->EndModal(wxID_CANCEL);
    } else if (dynamic_cast<CQuillonPasswrdCallback*>(dialog) && onPassword_) {
      onPassword_(dialog);
    } else if (dynamic_cast<CQuillonPasswrdCallback*>(dialog)) {
      if (passwordPrompts_++ < static_cast<int>(passwords_.size())) {
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(669))->SetValue(passwords_[passwordPrompts_ - 1]);
        ClickButton(dialog, wxID_OK);
      } else {
        dialog->EndModal(wxID_CANCEL);
      }
    } else if (dynamic_cast<CAboutBoxGenericModule*>(dialog)) {
      ++aboutBoxes_;
      dialog->EndModal(wxID_OK);
    }
  }

  wxTimer timer_;
  bool answering_ = false;
  Scratch scratch_;
  std::function<void(CTesselSmallUnZipMfcDlg*)> onUnzip_;
  std::function<void(CSmallZipInPlaceDlg*)> onZip_;
  std::function<void(wxDialog*)> onPassword_;
  int warningAnswer_ = wxID_NO;
  std::function<void()> whileWarningOpen_;  // what happens before the warning is answered
  int overwriteButton_ = 0;  // the overwrite question's button pressed; 0 stops
  std::vector<std::string> passwords_;
  std::vector<std::string> messages_;
  std::vector<std::string> warnings_;
  int overwriteQuestions_ = 0;
  int passwordPrompts_ = 0;
  int aboutBoxes_ = 0;
};

TEST_F(InPlaceDialogs, OverwriteCheckedReplacesWithoutAQuestion) {
  const std::string archive = scratch_.Copy(ZipFixture("folders.zip"), "folders.zip");
  const std::string out = scratch_.Path("out/");
  fs::create_directories(out + "docs");
  std::ofstream(out + "docs/a.txt") << "mine";
  onUnzip_ = [&](CTesselSmallUnZipMfcDlg* dialog) {
    dialog->destinationBox()->SetValue(ToWx(out));
    Check(dialog, CTesselSmallUnZipMfcDlg::kDeleteId, false);
    Check(dialog, CTesselSmallUnZipMfcDlg::kRecreateId, true);
    Check(dialog, CTesselSmallUnZipMfcDlg::kOverwriteId, true);
    ClickButton(dialog, CTesselSmallUnZipMfcDlg::kUnzipId);
  };
  CTesselSmallUnZipMfcDlg dialog(archive, 0);
  EXPECT_EQ(dialog.Run(), InPlaceOutcome::kDone);
  EXPECT_EQ(overwriteQuestions_, 0);
  EXPECT_EQ(WholeFile(out + "docs/a.txt").size(), 6u) << "the archive's a.txt replaced mine";
  EXPECT_TRUE(fs::exists(out + "docs/sub/b.txt"));
  EXPECT_EQ(scratch_.Opened(), std::vector<std::string>{out});
  EXPECT_TRUE(messages_.empty());
}

TEST_F(InPlaceDialogs, DeleteCheckedAsksFirst) {
  for (const int answer : {wxID_NO, wxID_YES}) {
    const std::string archive = scratch_.Copy(ZipFixture("folders.zip"), "folders.zip");
    warningAnswer_ = answer;
    warnings_.clear();
    onUnzip_ = [&](CTesselSmallUnZipMfcDlg* dialog) {
      dialog->destinationBox()->SetValue(ToWx(scratch_.Path("out/")));
      Check(dialog, CTesselSmallUnZipMfcDlg::kDeleteId, true);
      Check(dialog, CTesselSmallUnZipMfcDlg::kRecreateId, true);
      Check(dialog, CTesselSmallUnZipMfcDlg::kOverwriteId, true);
      ClickButton(dialog, CTesselSmallUnZipMfcDlg::kUnzipId);
    };
    CTesselSmallUnZipMfcDlg dialog(archive, 0);
    EXPECT_EQ(dialog.Run(), InPlaceOutcome::kDone);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(archive), std::string::npos);
    EXPECT_EQ(fs::exists(archive), answer == wxID_NO);
  }
}

// Cancel on the overwrite question is the user's answer: no error, no failure;
// the dialog proposes the archive's own folder, not the program's working one.
TEST_F(InPlaceDialogs, CancelOnTheOverwriteQuestionIsACancel) {
  const std::string archive = scratch_.Copy(ZipFixture("folders.zip"), "folders.zip");
  fs::create_directories(scratch_.Path("docs"));
  std::ofstream(scratch_.Path("docs/a.txt")) << "mine";
  std::string proposed;
  onUnzip_ = [&](CTesselSmallUnZipMfcDlg* dialog) {
    proposed = FromWx(dialog->destinationBox()->GetValue());
    Check(dialog, CTesselSmallUnZipMfcDlg::kRecreateId, true);
    Check(dialog, CTesselSmallUnZipMfcDlg::kOverwriteId, false);
    ClickButton(dialog, CTesselSmallUnZipMfcDlg::kUnzipId);
  };
  CTesselSmallUnZipMfcDlg dialog(archive, 0);
  EXPECT_EQ(dialog.Run(), InPlaceOutcome::kCancelled);
  EXPECT_EQ(proposed, scratch_.Path("")) << "the archive's folder";
  EXPECT_EQ(overwriteQuestions_, 1);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(WholeFile(scratch_.Path("docs/a.txt")), "mine");
}

// A cut archive or a file that is no ZIP: the message names the file and the
// cause, and the folder the one-click run would have made is not left behind.
TEST_F(InPlaceDialogs, ADamagedArchiveIsNamedAndLeavesNoEmptyFolder) {
  const std::string cut = scratch_.Copy(ZipFixture("folders.zip"), "cut.zip");
  fs::resize_file(cut, fs::file_size(cut) / 2);
  std::ofstream(scratch_.Path("notes.zip")) << "just some text, no archive";
  for (const std::string& archive : {cut, scratch_.Path("notes.zip")}) {
    messages_.clear();
    CTesselSmallUnZipMfcDlg dialog(archive, 2);
    EXPECT_EQ(dialog.Run(), InPlaceOutcome::kFailed);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].rfind("Error encountered on ZIP decompression.\n" + archive + ": ", 0), 0u)
        << messages_[0];
    EXPECT_GT(messages_[0].size(), ("Error encountered on ZIP decompression.\n" + archive + ": ").size());
    const std::string folder = archive.substr(0, archive.size() - 4);
    EXPECT_FALSE(fs::exists(folder)) << folder;
  }
  EXPECT_TRUE(scratch_.Opened().empty());
}

// A user types into each text box of the zip and unzip dialogs and of the
// password question, under a window manager: the toolkit warns of nothing.
TEST_F(InPlaceDialogs, TypingIntoTheirTextBoxesPrintsNoToolkitWarning) {
  const std::string archive = scratch_.Copy(ZipFixture("traditional.zip"), "traditional.zip");
  const std::string job = scratch_.Path("job");
  fs::create_directories(job);
  std::ofstream(job + "/a.txt") << "alpha";
  TestWindowManager windowManager;
  std::string printed;
  size_t typedInto = 0;
  // The poll stays away while the keys go in: the dialog waits on the user.
  const auto typeInto = [&](wxDialog* dialog) {
    answering_ = true;
    typing_hand::Settle(200);
    typedInto += typing_hand::TypeIntoEveryTextBox(dialog);
    answering_ = false;
  };
  {
    StderrCapture capture;
    onUnzip_ = [&](CTesselSmallUnZipMfcDlg* dialog) {
      typeInto(dialog);
      dialog->destinationBox()->SetValue(ToWx(scratch_.Path("out/")));
      ClickButton(dialog, CTesselSmallUnZipMfcDlg::kUnzipId);
    };
    onPassword_ = [&](wxDialog* dialog) {
      typeInto(dialog);
      dialog->EndModal(wxID_CANCEL);
    };
    EXPECT_EQ(CTesselSmallUnZipMfcDlg(archive, 0).Run(), InPlaceOutcome::kCancelled);
    onZip_ = [&](CSmallZipInPlaceDlg* dialog) {
      typeInto(dialog);
      dialog->EndModal(wxID_CANCEL);
    };
    ZipJob zip{job + "/job.zip", {job + "/a.txt"}, job + "/", false, false};
    EXPECT_EQ(CSmallZipInPlaceDlg(zip, 0).Run(), InPlaceOutcome::kCancelled);
    printed = capture.Stop();
  }
  EXPECT_EQ(typedInto, 3u) << "the destination, the password and the archive name";
  for (const char* warning : {"Gtk-", "Gdk-", "GLib-"}) EXPECT_EQ(printed.find(warning), std::string::npos) << printed;
}

// A dialog moved by the user opens again where it was left, on the display.
// The place is asked of the display: the toolkit reads places with the borders
// of the last window manager it met, gone with an earlier test.
TEST_F(InPlaceDialogs, TheDialogsReopenWhereTheyWereLeft) {
  const std::string archive = scratch_.Copy(ZipFixture("folders.zip"), "folders.zip");
  wxPoint seen;
  onUnzip_ = [&](CTesselSmallUnZipMfcDlg* dialog) {
    dialog->Move(150, 120);
    dialog->EndModal(wxID_CANCEL);
  };
  EXPECT_EQ(CTesselSmallUnZipMfcDlg(archive, 0).Run(), InPlaceOutcome::kCancelled);
  onUnzip_ = [&](CTesselSmallUnZipMfcDlg* dialog) {
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(dialog->GetHandle()), &x, &y);
    seen = wxPoint(x, y);
    dialog->EndModal(wxID_CANCEL);
  };
  EXPECT_EQ(CTesselSmallUnZipMfcDlg(archive, 0).Run(), InPlaceOutcome::kCancelled);
  EXPECT_EQ(seen, wxPoint(150, 120));
}

// Cancel on the password question is the user's answer, like any other cancel.
TEST_F(InPlaceDialogs, WrongPasswordReachesThePlainPromptAndCancelIsACancel) {
  const std::string archive = scratch_.Copy(ZipFixture("traditional.zip"), "traditional.zip");
  passwords_ = {"wrong"};
  CTesselSmallUnZipMfcDlg dialog(archive, 2);
  EXPECT_EQ(dialog.Run(), InPlaceOutcome::kCancelled);
  EXPECT_EQ(passwordPrompts_, 2) << "asked again after the wrong one, then cancelled";
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(scratch_.Opened().empty());
  EXPECT_TRUE(fs::exists(archive));
}

// Names that point outside land inside under their shortened names, and one
// box after the run says which and where.
TEST_F(InPlaceDialogs, HostileNamesStayInsideAndAreReported) {
  fs::create_directories(scratch_.Path("x"));
  const std::string archive = scratch_.Copy(ZipFixture("hostile_names.zip"), "x/hostile.zip");
  CTesselSmallUnZipMfcDlg dialog(archive, 2);
  EXPECT_EQ(dialog.Run(), InPlaceOutcome::kDone);
  size_t inside = 0;
  for (const auto& [name, content] : Tree(scratch_.root())) {
    const bool expectedPlace = name.rfind("bin/", 0) == 0 || name == "x/hostile.zip" ||
                               name.rfind("x/hostile/", 0) == 0;
    EXPECT_TRUE(expectedPlace) << name;
    inside += name.rfind("x/hostile/", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(inside, 5u);
  ASSERT_EQ(messages_.size(), 1u);
  for (const char* line : {"'../dotdot.txt' names a place outside the folder: written inside it as 'dotdot.txt'",
                           "'/abs.txt' names a place outside the folder: written inside it as 'abs.txt'"})
    EXPECT_NE(messages_[0].find(line), std::string::npos) << messages_[0];
}

// A folder or a named pipe where the archive should be: refused at once with
// the reason, whether it is the archive to unzip or the one to zip into.
TEST_F(InPlaceDialogs, AnArchivePathThatIsNoFileIsRefusedAtOnce) {
  std::ofstream(scratch_.Path("report.txt")) << "report";
  for (const NonFileArchivePath& kind : kNonFileArchivePaths) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{scratch_.Path("report.txt"), "1"},
          std::vector<std::string>{scratch_.Path("report.zip"), "1"}}) {
      SCOPED_TRACE(args[0] + " with a " + kind.kind + " as report.zip");
      ASSERT_TRUE(MakeNonFileAt(scratch_.Path("report.zip"), kind));
      messages_.clear();
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(CInPlaceApp::RunCommand(ReadInPlaceCommand(args)), InPlaceOutcome::kFailed);
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_NE(messages_[0].find(kind.reason), std::string::npos) << messages_[0];
      EXPECT_NE(messages_[0].find(scratch_.Path("report.zip") + ": "), std::string::npos) << messages_[0];
    }
  }
  EXPECT_TRUE(scratch_.Opened().empty());
}

TEST_F(InPlaceDialogs, HostileLinkWritesNothingOutside) {
  fs::create_directories(scratch_.Path("x"));
  const std::string archive = scratch_.Copy(ZipFixture("hostile_symlink.zip"), "x/hostile.zip");
  CTesselSmallUnZipMfcDlg dialog(archive, 2);
  EXPECT_EQ(dialog.Run(), InPlaceOutcome::kFailed);
  EXPECT_EQ(messages_.size(), 1u);
  for (const auto& [name, content] : Tree(scratch_.root()))
    EXPECT_TRUE(name.rfind("bin/", 0) == 0 || name == "x/hostile.zip" ||
                name.rfind("x/hostile/", 0) == 0)
        << name;
}

TEST_F(InPlaceDialogs, DeletingOriginalsTakesOnlyConfirmedListedFiles) {
  const struct {
    const char* what;
    int answer;
    bool failAdd;
    bool fileGone;
  } cases[] = {
      {"confirmed", wxID_YES, false, true},
      {"declined", wxID_NO, false, false},
      {"failed add", wxID_YES, true, false},
  };
  for (const auto& c : cases) {
    const std::string job = scratch_.Path(std::string("job-") + c.what);
    fs::create_directories(job + "/sub");
    std::ofstream(job + "/a.txt") << "alpha";
    std::ofstream(job + "/sub/c.txt") << "gamma";
    const std::string target = c.failAdd ? job + "/a.txt/job.zip" : job + "/job.zip";
    warningAnswer_ = c.answer;
    warnings_.clear();
    messages_.clear();
    onZip_ = [&](CSmallZipInPlaceDlg* dialog) {
      dialog->archiveBox()->SetValue(ToWx(target));
      Check(dialog, CSmallZipInPlaceDlg::kDeleteId, true);
      Check(dialog, CSmallZipInPlaceDlg::kRelativeId, false);
      Check(dialog, CSmallZipInPlaceDlg::kRecurseId, true);
      ClickButton(dialog, CSmallZipInPlaceDlg::kZipId);
    };
    ZipJob zip{job + "/job.zip", {job + "/a.txt", job + "/sub"}, job + "/", false, false};
    CSmallZipInPlaceDlg dialog(zip, 0);
    EXPECT_EQ(dialog.Run(), c.failAdd ? InPlaceOutcome::kFailed : InPlaceOutcome::kDone) << c.what;
    EXPECT_EQ(warnings_.size(), c.failAdd ? 0u : 1u) << c.what;
    EXPECT_EQ(messages_.size(), c.failAdd ? 1u : 0u) << c.what;
    EXPECT_EQ(fs::exists(job + "/a.txt"), !c.fileGone) << c.what;
    EXPECT_TRUE(fs::exists(job + "/sub/c.txt")) << c.what << ": folders never go";
    EXPECT_EQ(fs::exists(job + "/job.zip"), !c.failAdd) << c.what;
  }
}

// A file saved anew while the delete question is open (same size, its time
// set back, as a save that keeps the time) is read again after the answer and
// kept; a file whose name is no UTF-8 is kept; each is named with why, and only
// the file the archive holds unchanged goes.
TEST_F(InPlaceDialogs, OriginalsAreReadAgainAfterTheQuestionAndKeptOnesNamed) {
  const std::string job = scratch_.Path("job");
  fs::create_directories(job);
  const std::string saved = job + "/a.txt", unchanged = job + "/b.txt", latin1 = job + "/caf\xe9.txt";
  std::ofstream(saved) << "alpha";
  std::ofstream(unchanged) << "beta";
  std::ofstream(latin1) << "gamma";
  warningAnswer_ = wxID_YES;
  whileWarningOpen_ = [&] {
    const fs::file_time_type time = fs::last_write_time(saved);
    std::ofstream(saved, std::ios::trunc) << "ALPHA";
    fs::last_write_time(saved, time);
  };
  onZip_ = [&](CSmallZipInPlaceDlg* dialog) {
    dialog->archiveBox()->SetValue(ToWx(job + "/job.zip"));
    Check(dialog, CSmallZipInPlaceDlg::kDeleteId, true);
    Check(dialog, CSmallZipInPlaceDlg::kRelativeId, true);
    ClickButton(dialog, CSmallZipInPlaceDlg::kZipId);
  };
  CSmallZipInPlaceDlg dialog(ZipJob{job + "/job.zip", {saved, unchanged, latin1}, job + "/", false, false}, 0);
  EXPECT_EQ(dialog.Run(), InPlaceOutcome::kDone);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("delete the 2 original"), std::string::npos) << warnings_[0];
  EXPECT_EQ(WholeFile(saved), "ALPHA") << "the save made during the question is kept";
  EXPECT_FALSE(fs::exists(unchanged));
  EXPECT_TRUE(fs::exists(latin1));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("'" + saved + "': it no longer holds what the archive holds"), std::string::npos)
      << messages_[0];
  EXPECT_NE(messages_[0].find("'" + latin1 + "': its name is not valid UTF-8"), std::string::npos)
      << messages_[0];
}

// "Delete original ZIP after UnZIPPING" after an entry was skipped (its
// existing file kept at the user's No): the archive stays, and a box says why
// and names the file; without a skip the question comes as before.
TEST_F(InPlaceDialogs, AnUnzipThatSkippedAnEntryKeepsTheArchiveAndSaysWhy) {
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skipped" : "all unzipped");
    const std::string out = scratch_.Path(skip ? "skip/" : "all/");
    const std::string archive = scratch_.Copy(ZipFixture("folders.zip"), skip ? "skip.zip" : "all.zip");
    fs::create_directories(out + "docs");
    if (skip) std::ofstream(out + "docs/a.txt") << "mine";
    overwriteButton_ = 1366;  // No
    warningAnswer_ = wxID_YES;
    warnings_.clear();
    messages_.clear();
    overwriteQuestions_ = 0;
    onUnzip_ = [&](CTesselSmallUnZipMfcDlg* dialog) {
      dialog->destinationBox()->SetValue(ToWx(out));
      Check(dialog, CTesselSmallUnZipMfcDlg::kDeleteId, true);
      Check(dialog, CTesselSmallUnZipMfcDlg::kRecreateId, true);
      Check(dialog, CTesselSmallUnZipMfcDlg::kOverwriteId, false);
      ClickButton(dialog, CTesselSmallUnZipMfcDlg::kUnzipId);
    };
    CTesselSmallUnZipMfcDlg dialog(archive, 0);
    EXPECT_EQ(dialog.Run(), InPlaceOutcome::kDone);
    EXPECT_EQ(overwriteQuestions_, skip ? 1 : 0);
    EXPECT_TRUE(fs::exists(out + "docs/sub/b.txt"));
    EXPECT_EQ(fs::exists(archive), skip);
    EXPECT_EQ(warnings_.size(), skip ? 0u : 1u);
    if (skip) {
      EXPECT_EQ(WholeFile(out + "docs/a.txt"), "mine");
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_NE(messages_[0].find("'" + archive + "' was not deleted: 1 entry was not unzipped"),
                std::string::npos) << messages_[0];
      EXPECT_NE(messages_[0].find(out + "docs/a.txt"), std::string::npos) << messages_[0];
    } else {
      EXPECT_TRUE(messages_.empty());
    }
  }
}

// A file that is gone by the time it is zipped is named once, with the reason,
// and the archive to be made is told of as not written, never as the missing file.
TEST_F(InPlaceDialogs, AMissingFileIsNamedOnceAndTheArchiveOnlyAsNotWritten) {
  const std::string missing = scratch_.Path("nope.txt");
  const std::string archive = scratch_.Path("nope.zip");
  ZipJob zip{archive, {missing}, scratch_.Path(""), false, false};
  CSmallZipInPlaceDlg dialog(zip, 2);
  EXPECT_EQ(dialog.Run(), InPlaceOutcome::kFailed);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], missing + ": No such file or directory\nThe archive '" + archive + "' was not written.");
  EXPECT_FALSE(fs::exists(archive));
}

// A file that could not be read is left out and the archive written with the
// others: the box names that file, never the archive, before the reason. A
// failure of the archive itself is still told with the archive's name.
TEST_F(InPlaceDialogs, AFileLeftOutIsNamedNotTheArchive) {
  const struct {
    const char* what;
    bool archiveFails;
  } cases[] = {{"file left out", false}, {"archive not written", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string job = scratch_.Path(std::string("left-") + (c.archiveFails ? "archive" : "file"));
    fs::create_directories(job);
    std::ofstream(job + "/a.txt") << "alpha";
    // Gone between the choice and the zip, as a file another program removes.
    const std::string gone = job + "/gone.txt";
    const std::string target = c.archiveFails ? job + "/a.txt/job.zip" : job + "/job.zip";
    messages_.clear();
    onZip_ = [&](CSmallZipInPlaceDlg* dialog) {
      dialog->archiveBox()->SetValue(ToWx(target));
      Check(dialog, CSmallZipInPlaceDlg::kDeleteId, false);
      ClickButton(dialog, CSmallZipInPlaceDlg::kZipId);
    };
    ZipJob zip{job + "/job.zip", {job + "/a.txt", gone}, job + "/", false, false};
    EXPECT_EQ(CSmallZipInPlaceDlg(zip, 0).Run(), InPlaceOutcome::kFailed);
    ASSERT_EQ(messages_.size(), 1u);
    if (c.archiveFails) {
      EXPECT_EQ(messages_[0].rfind(target + ": ", 0), 0u) << messages_[0];
      continue;
    }
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(messages_[0].find(target + ": "), std::string::npos) << messages_[0];
    EXPECT_EQ(messages_[0].rfind("Zipped into '" + target + "', leaving out:\n'" + gone, 0), 0u) << messages_[0];
  }
}

TEST_F(InPlaceDialogs, AboutOpensTheAboutBoxAndCancelDoesNothing) {
  const std::string archive = scratch_.Copy(ZipFixture("folders.zip"), "folders.zip");
  ZipJob job{scratch_.Path("a.zip"), {archive}, scratch_.Path(""), false, false};
  int shown = 0;
  std::vector<std::string> tips;
  const auto aboutThenCancel = [&](wxDialog* dialog) {
    if (shown++ == 0) {
      tips.push_back(dialog->FindWindow(kAboutButtonId)->GetToolTipText().utf8_string());
      ClickButton(dialog, kAboutButtonId);  // runs the about box's loop, then returns here
      dialog->EndModal(wxID_CANCEL);
    }
  };
  onUnzip_ = aboutThenCancel;
  EXPECT_EQ(CTesselSmallUnZipMfcDlg(archive, 0).Run(), InPlaceOutcome::kCancelled);
  shown = 0;
  onZip_ = aboutThenCancel;
  EXPECT_EQ(CSmallZipInPlaceDlg(job, 0).Run(), InPlaceOutcome::kCancelled);
  EXPECT_EQ(aboutBoxes_, 2);
  const std::string tip = "About Brontal Explorer Zip-In-Place App";  // a tip shows no mnemonic
  EXPECT_EQ(tips, (std::vector<std::string>{tip, tip}));
  EXPECT_FALSE(fs::exists(scratch_.Path("a.zip")));
  EXPECT_TRUE(fs::exists(archive));
  EXPECT_TRUE(scratch_.Opened().empty());
}

TEST_F(InPlaceDialogs, NothingToDoSaysSoAndFails) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"/d/a.zip", "9"}}) {
    messages_.clear();
    EXPECT_EQ(CInPlaceApp::RunCommand(ReadInPlaceCommand(args)), InPlaceOutcome::kFailed);
    EXPECT_EQ(messages_, std::vector<std::string>{"Nothing to do!"});
  }
}

}  // namespace

// Help (or F1) in either dialog opens the in-place program's section of the help,
// which names every control of the dialog by its label.
TEST_F(InPlaceDialogs, HelpOpensThePageThatNamesEachControl) {
  ASSERT_TRUE(fs::exists(help_coverage::HelpFile())) << "the help is built with the programs";
  const std::string archive = scratch_.Copy(ZipFixture("folders.zip"), "folders.zip");
  ZipJob job{scratch_.Path("a.zip"), {archive}, scratch_.Path(""), false, false};
  help_coverage::TopicRecorder help;
  std::vector<std::string> problems;
  const auto helpThenCancel = [&](wxDialog* dialog) {
    ClickButton(dialog, CTesselSmallUnZipMfcDlg::kHelpId);
    const std::string topic = help.Take();
    problems.push_back(help_coverage::Problems(dialog, topic));
    wxKeyEvent f1(wxEVT_CHAR_HOOK);
    f1.m_keyCode = WXK_F1;
    f1.SetEventObject(dialog);
    dialog->ProcessWindowEvent(f1);
    EXPECT_EQ(help.Take(), topic) << "F1 opens the same page";
    dialog->EndModal(wxID_CANCEL);
  };
  onUnzip_ = helpThenCancel;
  EXPECT_EQ(CTesselSmallUnZipMfcDlg(archive, 0).Run(), InPlaceOutcome::kCancelled);
  onZip_ = helpThenCancel;
  EXPECT_EQ(CSmallZipInPlaceDlg(job, 0).Run(), InPlaceOutcome::kCancelled);
  EXPECT_EQ(problems, (std::vector<std::string>{"", ""}));
}
