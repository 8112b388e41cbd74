// What the status bar says after an operation run from the window is what
// happened: a test of a type without CRCs does not claim CRCs were checked (nor
// does the box shown with it), an
// add to a GZIP file names the .gz files it wrote, a cancelled drop sheet does
// not leave the last add's success standing.
#include <filesystem>
#include <fstream>

#include "Accelerators.h"
#include "AddFilesBrowser.h"
#include "AddFilesSimpleDlg.h"
#include "BrontalExplorerListView.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "ListDropTarget.h"
#include "MainFrameCommands.h"
#include "MyResizePropSheet.h"
#include "ProgramProfile.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class StatusTexts : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    ASSERT_TRUE(engine_.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine_.error();
    AnswerMessageBoxesUnseen();
    CreateFrame();
    list_ = frame_->GetListView();
    list_->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
        MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine_.engine()));
    ShowFrame();
    frame_->SetUseSimpleAdd(true);
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  std::string Copy(const std::string& fromSource, const std::string& name) {
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/" + fromSource, work_ + name);
    return work_ + name;
  }
  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(1).utf8_string(); }

  EngineLoader engine_;
  CBrontalExplorerListView* list_ = nullptr;
  CTempFileList temps_;
  std::string work_;
};

}  // namespace

TEST_F(StatusTexts, ATestSaysCrcOkOnlyWhereItCheckedEachEntrysData) {
  const struct {
    std::string archive;
    bool crc;
    const char* check;  // what the text names
  } cases[] = {
      {Copy("platform/zipkit/tests/fixtures/folders.zip", "f.zip"), true, "CRC OK"},
      {Copy("engine/lha/tests/fixtures/lha_maclha_level0.lha", "m.lzh"), true, "CRC OK"},
      {Copy("engine/cab/tests/fixtures/mszip.cab", "m.cab"), true, "CRC OK"},
      {Copy("engine/gziptar/tests/fixtures/tar_gnu.tar", "g.tar"), false, "keeps no CRC to check"},
      {Copy("platform/chm/tests/fixtures/small.chm", "s.chm"), false, "keeps no CRC to check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ASSERT_EQ(frame_->OpenArchive(c.archive, ""), 0);
    std::vector<std::string> boxes;
    SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return static_cast<int>(IDOK);
    });
    UserScript user;
    user::Command(frame_, WindowCommandId(ID_TEST));
    user::Settle();
    SetMessageBoxHandler(nullptr);
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    EXPECT_NE(Status().find("No errors reported during testing"), std::string::npos) << Status();
    EXPECT_NE(Status().find(c.check), std::string::npos) << Status();
    EXPECT_EQ(Status().find("CRC OK") != std::string::npos, std::string(c.check) == "CRC OK") << Status();
    EXPECT_EQ(Status().find("keeps no CRC") != std::string::npos, !c.crc) << Status();
    // The box shown at the same moment says the same.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), Status());
  }
}

TEST_F(StatusTexts, AddingToAGzipFileNamesTheGzFilesWrittenBesideIt) {
  const std::string archive = Copy("engine/gziptar/tests/fixtures/gzip_named.gz", "open.gz");
  fs::create_directories(work_ + "in");
  std::ofstream(work_ + "in/report.txt") << "report";
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
  UserScript user;
  user.Then<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg& dialog) {
    dialog.browser()->SetCurrentFolder(work_ + "in/");
    dialog.browser()->Preselect({work_ + "in/report.txt"});
    user::Click(&dialog, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(ID_USE_BASIC_ADD));
  user::Settle();
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  EXPECT_TRUE(fs::exists(work_ + "report.txt.gz"));
  EXPECT_NE(Status().find("'report.txt.gz'"), std::string::npos) << Status();
  EXPECT_EQ(Status().find("open.gz"), std::string::npos) << "nothing went into the open file: " << Status();

  // The drop sheet cancelled: that success is over, and the status says what happened now.
  ProgramProfile().WriteInt("DialogSheets\\DragAndDropDlg", "CurrentPageIndx", 0);
  UserScript cancel;
  cancel.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) { user::Click(&sheet, wxID_CANCEL); });
  list_->dropTarget()->Deliver({work_ + "in/report.txt"}, false);
  user::Settle();
  EXPECT_TRUE(cancel.done());
  EXPECT_EQ(Status(), "Operation Canceled!");
}
