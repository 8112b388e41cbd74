// The recent archives of the File menu and the caption band hold only archives
// that opened: a file that fails to open never enters them (and the archive open
// before stays in view until the user has answered), a file that has gone says
// so when chosen and leaves both, and a restart offers only files still there.
#include <filesystem>
#include <fstream>

#include <wx/bmpcbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "Accelerators.h"
#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "MainFrameCommands.h"
#include "MyFormCaption.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "TestPaths.h"
#include "WholeFile.h"

namespace {

namespace fs = std::filesystem;

class RecentArchives : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_);
    const std::string fixture = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";
    fs::copy_file(fixture, work_ + "good.zip");
    fs::copy_file(fixture, work_ + "other.zip");
    std::ofstream(work_ + "notes.zip") << "plain text, no archive at all";
    // A ZIP cut short: its central directory is gone.
    const std::string bytes = WholeFile(fixture);
    std::ofstream(work_ + "cut.zip", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    OpenFrame();
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  // The File menu's list and the caption box, newest first.
  std::vector<std::string> MenuList() const {
    std::vector<std::string> paths;
    for (size_t i = 0; i < frame_->GetRecentFiles()->GetCount(); ++i)
      paths.push_back(frame_->GetRecentFiles()->GetHistoryFile(i).utf8_string());
    return paths;
  }
  std::vector<std::string> BandList() const {
    std::vector<std::string> paths;
    wxBitmapComboBox* box = frame_->GetCaptionView()->recentBox();
    for (unsigned i = 0; i < box->GetCount(); ++i) paths.push_back(box->GetString(i).utf8_string());
    return paths;
  }

  // File > Open with `path` typed in the file dialog; the failure box is
  // answered OK after noting what the window showed meanwhile.
  void OpenThroughFileMenu(const std::string& path, std::string* shownDuringBox) {
    UserScript user;
    user.Then<wxFileDialog>([&](wxFileDialog& dialog) {
      dialog.SetPath(wxString::FromUTF8(path));
      for (int i = 0; i < 1000 && dialog.GetPath() != wxString::FromUTF8(path); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
      }
      user::Click(&dialog, wxID_OK);
    });
    user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
      if (shownDuringBox != nullptr) *shownDuringBox = frame_->GetListView()->GetArchivePath();
      // No to the question whether to zip a file that is no archive; OK to a notice.
      user::Click(&box, box.FindWindow(wxID_NO)->IsShown() ? wxID_NO : wxID_YES);
    });
    user::Command(frame_, WindowCommandId(ID_OPEN_ARCHIVE));
    user::Settle();
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  }

  CTempFileList temps_;
  std::string work_;
};

}  // namespace

TEST_F(RecentArchives, OnlyArchivesThatOpenedEnterTheLists) {
  const std::string good = work_ + "good.zip";
  OpenThroughFileMenu(good, nullptr);
  ASSERT_EQ(frame_->GetListView()->GetArchivePath(), good);
  for (const char* bad : {"notes.zip", "cut.zip"}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(frame_->OpenArchive(good, ""), 0);
    std::string shown;
    OpenThroughFileMenu(work_ + bad, &shown);
    EXPECT_EQ(shown, good) << "the archive open before stays while the user answers";
    EXPECT_EQ(frame_->GetListView()->GetArchivePath(), good) << "and after";
    EXPECT_EQ(MenuList(), std::vector<std::string>{good});
    EXPECT_EQ(BandList(), std::vector<std::string>{good});
    EXPECT_EQ(frame_->GetCaptionView()->recentBox()->GetStringSelection().utf8_string(), good)
        << "the box names the archive shown";
  }
}

TEST_F(RecentArchives, AGoneFileSaysSoAndLeavesBothListsAndARestartOffersOnlyFilesStillThere) {
  const std::string good = work_ + "good.zip", other = work_ + "other.zip";
  ASSERT_EQ(frame_->OpenArchive(other, ""), 0);
  ASSERT_EQ(frame_->OpenArchive(good, ""), 0);
  ASSERT_EQ(MenuList(), (std::vector<std::string>{good, other}));
  fs::remove(other);

  UserScript user;
  std::string said;
  user.Then<wxMessageDialog>([&](wxMessageDialog& box) {
    said = box.GetMessage().utf8_string();
    user::AnswerNative(box, -5);
  });
  user::Command(frame_, wxID_FILE2);  // File > 2 other.zip
  user::Settle();
  EXPECT_NE(said.find("other.zip' is no longer there"), std::string::npos) << said;
  EXPECT_EQ(MenuList(), std::vector<std::string>{good});
  EXPECT_EQ(BandList(), std::vector<std::string>{good});
  EXPECT_EQ(frame_->GetListView()->GetArchivePath(), good) << "the open archive stays";

  // Files that went while the program was closed are not offered after a restart.
  fs::copy_file(good, other);
  ASSERT_EQ(frame_->OpenArchive(other, ""), 0);
  CloseFrame();
  fs::remove(other);
  OpenFrame();
  EXPECT_EQ(MenuList(), std::vector<std::string>{good});
  EXPECT_EQ(BandList(), std::vector<std::string>{good});
}
