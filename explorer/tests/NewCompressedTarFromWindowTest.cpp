// A user makes a new TGZ from the explorer's window: File > New, the TGZ kind
// chosen in the save dialog's type list, the name typed, then the basic add
// dialog with two files. What `tar` lists of the result is what was chosen.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <wx/filedlg.h>

#include "Accelerators.h"
#include "AddFilesBrowser.h"
#include "AddFilesSimpleDlg.h"
#include "BrontalExplorerListView.h"
#include "CommandOutput.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "NewArchivePlan.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "ZipFormatHandler.h"
#include "TestPaths.h"

namespace {

bool WaitForTgz(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    wxYield();
    wxMilliSleep(10);
  }
  return done();
}

using UserEndToEnd = ExplorerFrameTest;

}  // namespace

TEST_F(UserEndToEnd, ATgzMadeFromTheNewArchiveDialogIsAGzipCompressedTar) {
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  folder_tree::CreateFolderTree(work + "source");
  std::ofstream(work + "source/a.txt") << "alpha\n";
  std::ofstream(work + "source/b.txt") << std::string(50000, 'b');
  const std::string archive = work + "made.tgz";

  // The seventh kind the dialog offers.
  const auto kinds = NewArchiveKinds();
  ASSERT_EQ(kinds.size(), 7u);
  ASSERT_EQ(kinds[6]->code, ARCHIVE_TGZ);

  EngineLoader engine;
  ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so")) << engine.error();
  AnswerMessageBoxesUnseen();
  CreateFrame();
  CBrontalExplorerListView* list = frame_->GetListView();
  list->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
      MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine.engine()));
  ShowFrame();

  UserScript user;
  std::vector<std::string> warnings;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    warnings.push_back(box.GetHeading().utf8_string());
    user::Click(&box, wxID_NO);
  });
  // File > New ZIP: "TGZ Files (*.tgz)" in the type list, the name typed, Save.
  user.Then<wxFileDialog>([&](wxFileDialog& dialog) {
    dialog.SetFilterIndex(6);
    const wxString typed = wxString::FromUTF8(work + "made");
    dialog.SetPath(typed);
    // The desktop's dialog takes the typed name once it has read the folder.
    for (int i = 0; i < 1000 && dialog.GetPath() != typed; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    user::Click(&dialog, wxID_OK);
  });
  // "Add Files Dialog" stays ticked: the basic add dialog follows, two files chosen.
  user.Then<CAddFilesSimpleDlg>([&](CAddFilesSimpleDlg& dialog) {
    dialog.browser()->SetCurrentFolder(work + "source/");
    dialog.browser()->Preselect({work + "source/a.txt", work + "source/b.txt"});
    user::Click(&dialog, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(57600));
  ASSERT_TRUE(WaitForTgz([&] { return frame_->IsArchiveLoaded(); }))
      << "the new archive is shown; " << (user.unexpected().empty() ? "" : user.unexpected().front());
  EXPECT_TRUE(user.done());
  EXPECT_EQ(list->GetArchivePath(), archive);
  EXPECT_TRUE(warnings.empty()) << warnings.front();

  CloseFrame();

  // What tar makes of it: a gzip-compressed tar of exactly the chosen files.
  EXPECT_EQ(CommandOutput("tar tzf '" + archive + "' 2>&1 | sort"), "a.txt\nb.txt\n");
  EXPECT_EQ(CommandOutput("tar xzOf '" + archive + "' a.txt 2>&1"), "alpha\n");
}
