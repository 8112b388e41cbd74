// Extracting from the window an archive whose entry names point outside the
// chosen folder: the files land inside it under their shortened names, and a
// box afterwards names each entry and where it went.
#include <filesystem>

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "Accelerators.h"
#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "FolderTrees.h"
#include "GuiTestMain.h"
#include "MainFrame.h"
#include "MainFrameCommands.h"
#include "MyHistoryComboBoxExtended.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"

namespace {

namespace fs = std::filesystem;

class ExtractWarnings : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_);
    CatchMessageBoxes();
    OpenFrame();
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  CTempFileList temps_;
  std::string work_;
};

}  // namespace

TEST_F(ExtractWarnings, NamesThatPointOutsideLandInsideAndAreReported) {
  const std::string archive = work_ + "hostile.zip";
  fs::copy_file(fs::path(BRONTAL_SOURCE_ROOT) / "platform/zipkit/tests/fixtures/hostile_names.zip", archive);
  const std::string out = work_ + "in/out/";
  fs::create_directories(out);
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);

  std::string said;
  UserScript user;
  user.Then<CUnZipToPropertyPg>([&](CUnZipToPropertyPg& dialog) {
    user::Find<CMyHistoryComboBoxExtended>(&dialog, CUnZipToPropertyPg::kPathCombo)->SetValue(wxString::FromUTF8(out));
    user::Choose(user::Find<wxRadioButton>(&dialog, CUnZipToPropertyPg::kAllRadio));
    user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kRecreateCheck), true);
    user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kOpenFolderCheck), false);
    user::Click(&dialog, wxID_OK);
  });
  user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    said = box.GetMessageText().utf8_string();
    box.EndModal(wxID_OK);
  });
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(ID_SELECT_ALL)));
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(ID_EXTRACT)));
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  for (const auto& [entry, landed] : {std::pair{"../dotdot.txt", "dotdot.txt"}, {"/abs.txt", "abs.txt"},
                                      {"C:/drive.txt", "drive.txt"}}) {
    EXPECT_TRUE(fs::is_regular_file(out + landed)) << landed;
    EXPECT_NE(said.find("'" + std::string(entry) + "' names a place outside the folder: written inside it as '" +
                        landed + "'"),
              std::string::npos)
        << said;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(work_ + "in"), fs::directory_iterator()), 1)
      << "nothing beside the chosen folder";
}
