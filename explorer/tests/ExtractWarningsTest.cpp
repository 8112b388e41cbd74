// Extracting from the window an archive (ZIP, TAR) whose entry names point
// outside the chosen folder: the files land inside it under their shortened
// names, and a box afterwards names each entry and where it went. An entry
// that cannot be written or read is named in the error box with its true reason.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

namespace {

// Whether this run has the failing-disk shim preloaded (its own ctest entry).
bool FailingDiskPreloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "read-fails-at-file-shim") != nullptr;
}

// The disk fails reads of `name` over [from, to) from now on, until it goes out of scope.
class BadPlace {
 public:
  BadPlace(const std::string& name, const char* from, const char* to) {
    setenv("BRONTAL_TEST_EIO_FROM", from, 1);
    setenv("BRONTAL_TEST_EIO_TO", to, 1);
    setenv("BRONTAL_TEST_EIO_AT", name.c_str(), 1);
  }
  ~BadPlace() {
    unsetenv("BRONTAL_TEST_EIO_AT");
    unsetenv("BRONTAL_TEST_EIO_FROM");
    unsetenv("BRONTAL_TEST_EIO_TO");
  }
};

}  // namespace

// A disk that fails partway through an archive the window shows (made by zip,
// lha, arj, gcab): the extraction's error box names the entry it could not read
// with "Input/output error", never a cut or damaged archive; an archive whose
// headers the disk fails is not offered as "Not an Archive!".
TEST_F(ExtractWarnings, ADiskThatFailsPartwayIsTheReasonTheErrorBoxGives) {
  if (!FailingDiskPreloaded()) GTEST_SKIP() << "runs as its own test, with the failing-disk shim preloaded";
  {
    std::ofstream big(work_ + "big1.bin", std::ios::binary);
    uint32_t x = 2463534242u;
    for (int i = 0; i < 1000000; ++i) big.put(static_cast<char>((x ^= x << 13, x ^= x >> 17, x ^= x << 5)));
  }
  std::ofstream(work_ + "a.txt") << "a";
  ASSERT_EQ(std::system(("cd '" + work_ + "' && zip -q t.zip big1.bin a.txt && lha aq t.lzh big1.bin a.txt && "
                         "arj a -i t.arj big1.bin a.txt >/dev/null && gcab -c t.cab big1.bin a.txt").c_str()),
            0);
  for (const std::string archive : {"t.zip", "t.lzh", "t.arj", "t.cab"}) {
    SCOPED_TRACE(archive);
    ASSERT_EQ(frame_->OpenArchive(work_ + archive, ""), 0);
    const std::string out = work_ + "out-" + archive + "/";
    fs::create_directories(out);
    BadPlace bad(archive, "400000", "400512");
    const std::string said = ExtractAllFromTheWindow(out);
    EXPECT_NE(said.find("'big1.bin': Input/output error"), std::string::npos) << said;
    for (const char* untrue : {"structure invalid", "Unexpected end", "Bad CRC"})
      EXPECT_EQ(said.find(untrue), std::string::npos) << said;
  }

  std::string heading, message;
  UserScript user;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    heading = box.GetHeading().utf8_string();
    message = box.GetMessageText().utf8_string();
    const bool asked = box.FindWindow(wxID_NO) != nullptr && box.FindWindow(wxID_NO)->IsShown();
    user::Click(&box, asked ? wxID_NO : wxID_YES);
  });
  {
    BadPlace bad("t.zip", "0", "");
    frame_->OpenArchive(work_ + "t.zip", "");
  }
  EXPECT_EQ(heading, "The File Could Not Be Opened!");
  EXPECT_NE(message.find("'t.zip': Input/output error"), std::string::npos) << message;
}
