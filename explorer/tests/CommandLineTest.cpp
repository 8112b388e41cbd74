// The path the explorer is started with, handled as a user sees it: an add
// dialog preselecting the file or the listed paths, with the proposed archive
// in its title; adding there makes and shows that archive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <wx/evtloop.h>

#include "AddFilesBrowser.h"
#include "AddFilesSimpleDlg.h"
#include "AppUtilities.h"
#include "BrontalExplorerListView.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "InPlaceListFile.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WxMessageBox.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = CAppUtilities().CreateTempFolder();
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

TEST_F(CommandLine, AZipThatCannotBeOpenedIsReportedWhenTheWarningIsDeclined) {
  std::ofstream(work_ + "broken.zip") << "not an archive";
  UserScript user;
  user.Then<CWarnMessageBoxOnOff>([](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_NO); });
  frame_->GetListView()->OpenCommandLinePath(work_ + "broken.zip");
  EXPECT_TRUE(user.done());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Unable To Process " + work_ + "broken.zip"), std::string::npos);
  EXPECT_FALSE(frame_->GetListView()->HasArchivePath());
  EXPECT_TRUE(user.unexpected().empty()) << "with no archive open and none proposed, nothing to add to";
}
