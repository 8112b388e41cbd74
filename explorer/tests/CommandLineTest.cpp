// The path the explorer is started with, handled as a user sees it: an add
// dialog preselecting the file or the listed paths, with the proposed archive
// in its title; adding there makes and shows that archive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <wx/evtloop.h>
#include <wx/filedlg.h>

#include "Accelerators.h"
#include "AddFilesBrowser.h"
#include "AddFilesSimpleDlg.h"
#include "BrontalExplorerListView.h"
#include "EarlyListing.h"
#include "EngineLoader.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "InPlaceListFile.h"
#include "ListDropTarget.h"
#include "MainFrame.h"
#include "MainFrameCommands.h"
#include "MessageBox.h"
#include "NonFileArchivePaths.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WxMessageBox.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_);  // the utility object took its folder away with it
    CatchMessageBoxes();
    OpenFrame();
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  // Starts the handling of `path` and answers the add dialog with `add`.
  void Run(const std::string& path, bool add) {
    UserScript user;
    user.Then<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg& dialog) {
      title_ = dialog.GetTitle().utf8_string();
      chosen_ = dialog.browser()->GetSelectedPaths();
      add && !chosen_.empty() ? user::Click(&dialog, wxID_OK) : dialog.EndModal(wxID_CANCEL);
    });
    frame_->GetListView()->OpenCommandLinePath(path);
    unexpected_ = user.unexpected();
  }

  // As the explorer's start does, with the engine library the window uses.
  static void StartListing(const std::string& path) {
    char program[] = "BrontalExplorer";
    std::string argument = path;
    char* argv[] = {program, argument.data(), nullptr};
    early_listing::StartFromCommandLine(2, argv, std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so");
  }

  CTempFileList temps_;
  std::string work_, title_;
  std::vector<std::string> chosen_, unexpected_;
};

}  // namespace

TEST_F(CommandLine, AFileIsOfferedForAddingToAnArchiveOfItsName) {
  std::ofstream(work_ + "r.txt") << "report text report text report text";
  Run(work_ + "r.txt", true);
  EXPECT_TRUE(unexpected_.empty());
  EXPECT_NE(title_.find("r.zip"), std::string::npos) << title_;
  EXPECT_EQ(chosen_, std::vector<std::string>{work_ + "r.txt"});
  ASSERT_TRUE(fs::exists(work_ + "r.zip"));
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), work_ + "r.zip");
  EXPECT_EQ(frame_->GetListView()->listing().entries().size(), 1u);
}

// A folder or a named pipe where the proposed archive goes: the add ends at
// once with the reason, never spinning on the folder's lock or waiting on the pipe.
TEST_F(CommandLine, AnArchivePathThatIsNoFileIsRefusedAtOnceWithItsReason) {
  std::ofstream(work_ + "r.txt") << "report";
  for (const NonFileArchivePath& kind : kNonFileArchivePaths) {
    SCOPED_TRACE(kind.kind);
    ASSERT_TRUE(MakeNonFileAt(work_ + "r.zip", kind));
    std::string said;
    UserScript user;
    user.Then<CAddFilesSimpleDlg>([](CAddFilesSimpleDlg& dialog) { user::Click(&dialog, wxID_OK); });
    user.Always<CWarnMessageBoxOnOff>([&said](CWarnMessageBoxOnOff& box) {
      said += box.GetMessageText().utf8_string();
      box.EndModal(wxID_OK);
    });
    boxes_.clear();
    const auto started = std::chrono::steady_clock::now();
    frame_->GetListView()->OpenCommandLinePath(work_ + "r.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(user.unexpected().empty());
    for (const std::string& box : boxes_) said += box;
    EXPECT_NE(said.find(kind.reason), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(work_ + "r.zip")) << "left as it was";
  }
}

TEST_F(CommandLine, AListFileProposesItsFolderAndIsGoneAfterwards) {
  fs::create_directories(work_ + "job/sub");
  std::ofstream(work_ + "job/a.txt") << "a";
  const std::string list = inplace_list::Write({0, {work_ + "job/a.txt", work_ + "job/sub"}});
  ASSERT_FALSE(list.empty());
  Run(list, false);
  EXPECT_TRUE(unexpected_.empty());
  EXPECT_NE(title_.find("job.zip"), std::string::npos) << title_;
  EXPECT_EQ(chosen_.size(), 2u);
  EXPECT_FALSE(fs::exists(list));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CommandLine, ADamagedListIsReportedAndNothingIsOffered) {
  const std::string folder = inplace_list::ListFolder(true);
  ASSERT_FALSE(folder.empty());
  std::string name = folder + "/_brontal_inplace_list-XXXXXX.ctx";
  const int fd = mkstemps(name.data(), 4);
  ASSERT_GE(fd, 0);
  const unsigned char damaged[] = {0, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, '/', 'a'};
  ASSERT_EQ(write(fd, damaged, sizeof damaged), static_cast<ssize_t>(sizeof damaged));
  close(fd);
  Run(name, true);
  EXPECT_TRUE(title_.empty()) << "no add dialog for a damaged list";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Unable To Process"), std::string::npos);
}

// Whether the archive was listed while the window was built or is listed by the
// window, the user sees the same: one question, and No leaves the archive shown.
TEST_F(CommandLine, ANonArchiveNamedZipIsAskedAboutOnceAndNoLeavesTheOpenArchiveShown) {
  const std::string good = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";
  std::ofstream(work_ + "broken.zip") << "not an archive";
  for (const bool listedAtStart : {false, true}) {
    SCOPED_TRACE(listedAtStart);
    ASSERT_EQ(frame_->OpenArchive(good, ""), 0);
    boxes_.clear();
    if (listedAtStart) StartListing(work_ + "broken.zip");
    std::string message;
    UserScript user;
    user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
      message = box.GetMessageText().utf8_string();
      EXPECT_TRUE(box.FindWindow(wxID_NO)->IsShown());
      user::Click(&box, wxID_NO);
    });
    frame_->GetListView()->OpenCommandLinePath(work_ + "broken.zip");
    EXPECT_TRUE(user.done());
    EXPECT_EQ(message, "'broken.zip' is not an archive the suite reads. Add it to a new ZIP?");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_TRUE(user.unexpected().empty()) << "No adds nothing: " << user.unexpected().front();
    EXPECT_EQ(frame_->GetListView()->GetArchivePath(), good) << "the archive shown before stays";
    EXPECT_TRUE(frame_->IsArchiveLoaded());
    EXPECT_EQ(frame_->GetListView()->listing().RowCount() > 0, true);
  }
  EXPECT_FALSE(fs::exists(work_ + "broken (2).zip"));
}

// The command line, a drop on the list and File > Open ask the same question,
// and Yes does what it says: the file goes into a new ZIP beside it, shown after.
TEST_F(CommandLine, YesToTheQuestionAddsTheFileToANewZipOnEveryRoad) {
  const std::string good = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";
  const char* roads[] = {"command line", "drop", "File > Open"};
  int n = 0;
  for (const std::string road : roads) {
    SCOPED_TRACE(road);
    const std::string name = "notes" + std::to_string(++n);
    std::ofstream(work_ + name + ".rar") << "plain text, not a RAR archive";
    ASSERT_EQ(frame_->OpenArchive(good, ""), 0);
    std::string message, title;
    UserScript user;
    if (road == "File > Open")
      user.Then<wxFileDialog>([&](wxFileDialog& dialog) {
        dialog.SetPath(wxString::FromUTF8(work_ + name + ".rar"));
        for (int i = 0; i < 1000 && dialog.GetPath() != wxString::FromUTF8(work_ + name + ".rar"); ++i) {
          wxTheApp->Yield(true);
          wxMilliSleep(10);
        }
        user::Click(&dialog, wxID_OK);
      });
    user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
      message = box.GetMessageText().utf8_string();
      user::Click(&box, wxID_YES);
    });
    user.Then<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg& dialog) {
      title = dialog.GetTitle().utf8_string();
      EXPECT_EQ(dialog.browser()->GetSelectedPaths(), std::vector<std::string>{work_ + name + ".rar"});
      user::Click(&dialog, wxID_OK);
    });
    if (road == "command line") frame_->GetListView()->OpenCommandLinePath(work_ + name + ".rar");
    else if (road == "drop") frame_->GetListView()->dropTarget()->Deliver({work_ + name + ".rar"}, false);
    else user::Command(frame_, WindowCommandId(ID_OPEN_ARCHIVE));
    user::Settle();
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    EXPECT_EQ(message, "'" + name + ".rar' is not an archive the suite reads. Add it to a new ZIP?");
    EXPECT_NE(title.find(name + ".zip"), std::string::npos) << title;
    EXPECT_TRUE(fs::exists(work_ + name + ".rar")) << "the file itself stays";
    EXPECT_EQ(frame_->GetListView()->GetArchivePath(), work_ + name + ".zip");
    EXPECT_EQ(frame_->GetListView()->listing().entries().size(), 1u);
  }
}

// A folder or a pipe under an archive's name is refused with its reason, under a
// heading that says what happened, and nothing is offered for adding.
TEST_F(CommandLine, AFolderOrPipeNamedAsAnArchiveIsRefusedWithItsReason) {
  for (const NonFileArchivePath& kind : kNonFileArchivePaths) {
    SCOPED_TRACE(kind.kind);
    ASSERT_TRUE(MakeNonFileAt(work_ + "x.zip", kind));
    std::string heading, message;
    bool asked = true;
    UserScript user;
    user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
      heading = box.GetHeading().utf8_string();
      message = box.GetMessageText().utf8_string();
      asked = box.FindWindow(wxID_NO)->IsShown();
      user::Click(&box, wxID_YES);
    });
    const auto started = std::chrono::steady_clock::now();
    frame_->GetListView()->OpenCommandLinePath(work_ + "x.zip");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    EXPECT_EQ(heading, "The File Could Not Be Opened!");
    EXPECT_NE(message.find(kind.reason), std::string::npos) << message;
    EXPECT_FALSE(asked) << "an OK-only notice";
  }
}

// A help file is one of the kinds opened: one named .chm is opened when it is one,
// and a text file that merely ends in .chm is offered for adding, as any file.
TEST_F(CommandLine, AChmIsOpenedAndAFileMerelyNamedChmIsOfferedForAdding) {
  EngineLoader engine;
  ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine.error();
  frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
      MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine.engine()));
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/chm/tests/fixtures/small.chm", work_ + "s.chm");
  Run(work_ + "s.chm", false);
  EXPECT_TRUE(unexpected_.empty()) << unexpected_.front();
  EXPECT_TRUE(title_.empty()) << "not offered for zipping: " << title_;
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), work_ + "s.chm");
  EXPECT_GT(frame_->GetListView()->listing().entries().size(), 0u);

  std::ofstream(work_ + "t.chm") << "text";
  Run(work_ + "t.chm", false);
  EXPECT_NE(title_.find("t.zip"), std::string::npos) << title_;
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), work_ + "s.chm");
}

TEST_F(CommandLine, AnArchiveListedAtStartOpensAsTheWindowOpensIt) {
  // The window here has no engine: a ZIP is what it opens.
  for (const std::string& archive :
       {std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip"}) {
    SCOPED_TRACE(archive);
    std::vector<std::string> seen[2];
    wxString titles[2];
    for (const bool listedAtStart : {false, true}) {
      frame_->GetListView()->ClearList();
      if (listedAtStart) StartListing(archive);
      UserScript user;
      frame_->GetListView()->OpenCommandLinePath(archive);
      EXPECT_TRUE(user.unexpected().empty());
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(frame_->GetListView()->GetArchivePath(), archive);
      const EntryTable& entries = frame_->GetListView()->listing().entries();
      for (size_t i = 0; i < entries.size(); ++i) seen[listedAtStart].emplace_back(entries.name(i));
      titles[listedAtStart] = frame_->GetTitle();
    }
    EXPECT_FALSE(seen[0].empty());
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(titles[1], titles[0]);
  }
}

// A file that does not open is told with the reader's own reason, under a
// heading true for it. Only a file that is no archive of a kind the suite reads
// is asked about adding; a later volume or a pipe is not.
TEST_F(CommandLine, AFailedOpenTellsItsOwnReasonAndOffersOnlyANonArchiveForAdding) {
  EngineLoader engine;
  ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine.error();
  frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
      MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine.engine()));
  fs::copy_file(std::string(BRONTAL_OUTSIDE_FIXTURES) + "/rar-rarfile/rar3-vols.part2.rar",
                work_ + "rar3-vols.part2.rar");
  std::ofstream(work_ + "notes.rar") << "plain text, not a RAR archive";
  ASSERT_EQ(mkfifo((work_ + "pipe.zip").c_str(), 0600), 0);
  struct Case {
    std::string name, heading, reason;
    bool offered;  // a Yes/No question
  };
  const Case cases[] = {
      {"rar3-vols.part2.rar", "The File Could Not Be Opened!", "first volume is missing", false},
      {"notes.rar", "Not an Archive!", "is not an archive the suite reads. Add it to a new ZIP?", true},
      {"pipe.zip", "The File Could Not Be Opened!", "named pipe (FIFO)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    std::string heading, message;
    bool asked = false, addOffered = false;
    UserScript user;
    user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
      heading = box.GetHeading().utf8_string();
      message = box.GetMessageText().utf8_string();
      asked = box.FindWindow(wxID_NO) != nullptr && box.FindWindow(wxID_NO)->IsShown();
      user::Click(&box, asked ? wxID_NO : wxID_YES);
    });
    user.Always<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg& dialog) {
      addOffered = true;
      dialog.EndModal(wxID_CANCEL);
    });
    // The pipe comes as File > Open gives it; the files as the command line does.
    if (c.name == "pipe.zip") frame_->OpenArchive(work_ + c.name, "");
    else frame_->GetListView()->OpenCommandLinePath(work_ + c.name);
    EXPECT_EQ(heading.rfind(c.heading, 0), 0u) << heading;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(asked, c.offered);
    EXPECT_FALSE(addOffered) << "No adds nothing";
    EXPECT_FALSE(frame_->GetListView()->HasArchivePath());
  }
}
