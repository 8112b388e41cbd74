// Extracting from the window an archive (ZIP, TAR) whose entry names point
// outside the chosen folder: the files land inside it under their shortened
// names, and a box afterwards names each entry and where it went. An entry
// that cannot be written is named in the error box with its true reason.
#include <filesystem>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "Accelerators.h"
#include "BrontalExplorerListView.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "MainFrame.h"
#include "MainFrameCommands.h"
#include "MyHistoryComboBoxExtended.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class ExtractWarnings : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_);
    CatchMessageBoxes();
    // The engine reads every kind but ZIP and JAR.
    ASSERT_TRUE(engine_.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine_.error();
    CreateFrame();
    frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
        MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine_.engine()));
    ShowFrame();
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  // Selects every entry and extracts it into `out` through the window's
  // dialog; gives the text of the box that follows.
  std::string ExtractAllFromTheWindow(const std::string& out) {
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
    EXPECT_TRUE(user::Command(frame_, WindowCommandId(ID_SELECT_ALL)));
    EXPECT_TRUE(user::Command(frame_, WindowCommandId(ID_EXTRACT)));
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    return said;
  }

  EngineLoader engine_;
  CTempFileList temps_;
  std::string work_;
};

}  // namespace

TEST_F(ExtractWarnings, NamesThatPointOutsideLandInsideAndAreReported) {
  using Moved = std::vector<std::pair<const char*, const char*>>;
  const struct {
    const char* fixture;
    Moved moved;  // entry name, where it lands
  } archives[] = {
      {"platform/zipkit/tests/fixtures/hostile_names.zip",
       {{"../dotdot.txt", "dotdot.txt"}, {"/abs.txt", "abs.txt"}, {"C:/drive.txt", "drive.txt"}}},
      {"engine/gziptar/tests/fixtures/hostile_dotdot.tar",
       {{"../escaped.txt", "escaped.txt"}, {"/tmp/absolute.txt", "tmp/absolute.txt"}, {"ok/../../up.txt", "ok/up.txt"}}},
  };
  for (const auto& [fixture, moved] : archives) {
    SCOPED_TRACE(fixture);
    const fs::path from = fs::path(BRONTAL_SOURCE_ROOT) / fixture;
    const std::string archive = work_ + from.filename().string();
    fs::copy_file(from, archive);
    const std::string in = work_ + from.stem().string() + "/";
    const std::string out = in + "out/";
    fs::create_directories(out);
    ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);

    const std::string said = ExtractAllFromTheWindow(out);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();

    for (const auto& [entry, landed] : moved) {
      EXPECT_TRUE(fs::is_regular_file(out + landed)) << landed;
      EXPECT_NE(said.find("'" + std::string(entry) + "' names a place outside the folder: written inside it as '" +
                          landed + "'"),
                std::string::npos)
          << said;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(in), fs::directory_iterator()), 1)
        << "nothing beside the chosen folder";
  }
}

// A folder in the chosen folder where the archive has a file (Info-ZIP's
// archive): the error box names the entry with that reason, not a read-only
// destination, and the folder is left as it was.
TEST_F(ExtractWarnings, AFolderInTheWayIsTheReasonTheErrorBoxGives) {
  const fs::path from = fs::path(BRONTAL_SOURCE_ROOT) / "bench/tests/fixtures/fidelity.zip";
  const std::string archive = work_ + "fidelity.zip";
  fs::copy_file(from, archive);
  const std::string out = work_ + "out/";
  fs::create_directories(out + "tree/a.txt/inner");
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);

  const std::string said = ExtractAllFromTheWindow(out);
  EXPECT_NE(said.find("'tree/a.txt': A file, link or folder of the same name is in the way"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("ReadOnly"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_directory(out + "tree/a.txt/inner")) << "left as it was";
  EXPECT_TRUE(fs::is_regular_file(out + "tree/sub/priv")) << "the rest extracted";
}
