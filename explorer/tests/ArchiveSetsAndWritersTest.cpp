// The File menu's Rename, Copy, Move and Delete ZIP on what is more than one
// file or more than one program's: a split set goes as a set, every volume named
// after the last one, and a move waits for another writer of the suite and
// moves what it wrote, never a torn or stale copy.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "Accelerators.h"
#include "ArchiveFileOperations.h"
#include "ArchiveOperationDlg.h"
#include "ArchiveWriteLock.h"
#include "BrontalExplorerListView.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "MyHistoryComboBox.h"
#include "NewArchiveCopy.h"
#include "RenameArchiveDlg.h"
#include "ResultCodes.h"
#include "ShellFolderTreeCtrl.h"
#include "TempFolderPattern.h"
#include "TemporaryHive.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WholeFile.h"
#include "WxMessageBox.h"
#include "WxText.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

int CrossDeviceSetRename(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

class ArchiveSetsAndWriters : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    std::string pattern = TempFolderPattern("brontal-setcmd");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work_ = pattern + "/";
    for (const char* folder : {"dest", "dest2", "dest3"}) fs::create_directory(work_ + folder);
    OpenFrame();
  }
  void TearDown() override {
    archive_file::SetRenameFunction(nullptr);
    CloseFrame();
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // A set of three volumes made by zip: set.z01, set.z02 and set.zip.
  void MakeSet() {
    std::string data(150000, '\0');
    uint32_t x = 1;
    for (char& c : data) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    std::ofstream(work_ + "random.bin", std::ios::binary) << data;
    const std::string command = "cd '" + work_ + "' && zip -qX -s 64k set.zip random.bin";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove(work_ + "random.bin");
    for (const char* ext : {".z01", ".z02", ".zip"}) volumes_.push_back(WholeFile(work_ + "set" + ext));
    ASSERT_FALSE(fs::exists(work_ + "set.z03"));
  }
  // Whether the set named by `stem` (a path without extension) has every
  // volume with the bytes zip wrote.
  ::testing::AssertionResult SetAt(const std::string& stem) const {
    const char* exts[] = {".z01", ".z02", ".zip"};
    for (size_t i = 0; i < 3; ++i)
      if (WholeFile(stem + exts[i]) != volumes_[i]) return ::testing::AssertionFailure() << stem + exts[i] << " differs";
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult NoVolumeAt(const std::string& stem) const {
    for (const char* ext : {".z01", ".z02", ".zip"})
      if (fs::exists(stem + ext)) return ::testing::AssertionFailure() << stem + ext << " is there";
    return ::testing::AssertionSuccess();
  }

  void Run(int command) {
    user::Command(frame_, WindowCommandId(command));
    user::Settle();
  }
  std::string OpenPath() const { return frame_->GetListView()->GetArchivePath(); }

  TemporaryHive hive_;
  std::string work_;
  std::vector<std::string> volumes_;
};

std::function<void(CArchiveOperationDlg&)> ChooseSetFolderAndOk(const std::string& folder) {
  return [folder](CArchiveOperationDlg& dialog) {
    dialog.tree()->SelectPath(folder);
    user::Click(&dialog, CArchiveOperationDlg::kOkButton);
  };
}

}  // namespace

// Rename, Copy, Move (within one file system and across two) and Delete of a
// three-volume set: every volume goes, named after the last one, and the
// explorer shows the set from where it went. A name taken by one volume's
// target refuses the rename; a volume gone since the set was opened refuses
// the copy, each with the reason and nothing changed.
TEST_F(ArchiveSetsAndWriters, ASplitSetGoesAsASet) {
  MakeSet();
  ASSERT_EQ(frame_->OpenArchive(work_ + "set.zip", ""), 0);
  std::vector<std::string> errors;
  UserScript user;
  user.Always<wxMessageDialog>([&](wxMessageDialog& box) {
    errors.push_back(box.GetMessage().utf8_string());
    user::AnswerNative(box, -5);
  });

  std::ofstream(work_ + "taken.z02") << "a user's file";
  user.Then<CRenameArchiveDlg>([&](CRenameArchiveDlg& dialog) {
    dialog.nameCombo()->SetValue("taken");
    user::Click(&dialog, wxID_OK);
    EXPECT_TRUE(dialog.IsModal()) << "still open after the refusal";
    dialog.nameCombo()->SetValue("renamed");
    user::Click(&dialog, wxID_OK);
  });
  Run(560);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("'set.zip' could not be renamed: File exists: taken.z02"), std::string::npos) << errors[0];
  EXPECT_EQ(WholeFile(work_ + "taken.z02"), "a user's file");
  EXPECT_FALSE(fs::exists(work_ + "taken.zip"));
  EXPECT_TRUE(NoVolumeAt(work_ + "set"));
  EXPECT_TRUE(SetAt(work_ + "renamed"));
  EXPECT_EQ(OpenPath(), work_ + "renamed.zip");
  EXPECT_TRUE(frame_->IsArchiveLoaded());

  user.Then<CArchiveOperationDlg>(ChooseSetFolderAndOk(work_ + "dest"));
  Run(558);
  EXPECT_TRUE(SetAt(work_ + "dest/renamed"));
  EXPECT_TRUE(SetAt(work_ + "renamed"));

  for (const bool across : {false, true}) {
    SCOPED_TRACE(across ? "across file systems" : "within one");
    const std::string from = across ? work_ + "dest2/renamed" : work_ + "renamed";
    const std::string to = across ? work_ + "renamed" : work_ + "dest2/renamed";
    archive_file::SetRenameFunction(across ? &CrossDeviceSetRename : nullptr);
    user.Then<CArchiveOperationDlg>(ChooseSetFolderAndOk(across ? work_ : work_ + "dest2"));
    Run(559);
    archive_file::SetRenameFunction(nullptr);
    EXPECT_TRUE(NoVolumeAt(from));
    EXPECT_TRUE(SetAt(to));
    EXPECT_EQ(OpenPath(), to + ".zip");
    EXPECT_TRUE(frame_->IsArchiveLoaded());
  }

  user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_YES); });
  Run(562);
  EXPECT_TRUE(NoVolumeAt(work_ + "renamed"));
  EXPECT_FALSE(frame_->IsArchiveLoaded());

  ASSERT_EQ(frame_->OpenArchive(work_ + "dest/renamed.zip", ""), 0);
  fs::remove(work_ + "dest/renamed.z02");
  user.Then<CArchiveOperationDlg>(ChooseSetFolderAndOk(work_ + "dest3"));
  user.Then<CArchiveOperationDlg>([&](CArchiveOperationDlg& dialog) {
    user::Click(&dialog, CArchiveOperationDlg::kCancelButton);
  });
  Run(558);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[1].find("'renamed.zip' could not be copied: the volume renamed.z02 of the set is missing"),
            std::string::npos)
      << errors[1];
  EXPECT_TRUE(fs::is_empty(work_ + "dest3"));
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// Another writer of the suite holds the archive when Move ZIP starts: the move
// waits (its progress window up), and once the writer has put its new archive
// in place and let go, moves that archive whole. Within one file system the
// move is a rename, across two a copy and a removal of the source.
TEST_F(ArchiveSetsAndWriters, MoveWaitsForAWriterAndMovesWhatItWrote) {
  const std::string fixtures = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/";
  const std::string archive = work_ + "folders.zip";
  const std::string written = WholeFile(fixtures + "utf8.zip");
  for (const bool across : {false, true}) {
    SCOPED_TRACE(across ? "across file systems" : "within one");
    fs::remove(work_ + "dest/folders.zip");
    fs::copy_file(fixtures + "folders.zip", archive, fs::copy_options::overwrite_existing);
    ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);

    ArchiveWriteLock writer;
    ASSERT_EQ(writer.Acquire(archive, nullptr), AR_OK);
    bool writerFinished = false;
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (writerFinished) return;
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(window);
            top != nullptr && top->IsShown() && top->GetTitle().utf8_string() == "Moving folders.zip") {
          // What a writer does at its end: its new archive in place while the
          // old one is as it read it, then the lock let go.
          writerFinished = true;
          ASSERT_TRUE(writer.ArchiveUnchanged()) << "the move took the archive from under the writer";
          NewArchiveCopy copy;
          ASSERT_EQ(copy.Open(archive), 0);
          ASSERT_EQ(::write(copy.fd(), written.data(), written.size()), static_cast<ssize_t>(written.size()));
          ASSERT_EQ(copy.Publish(archive), 0);
          writer.Release();
        }
    });
    watcher.Start(50);
    archive_file::SetRenameFunction(across ? &CrossDeviceSetRename : nullptr);
    UserScript user;
    user.Then<CArchiveOperationDlg>(ChooseSetFolderAndOk(work_ + "dest"));
    Run(559);
    archive_file::SetRenameFunction(nullptr);
    watcher.Stop();
    writer.Release();
    EXPECT_TRUE(writerFinished) << "the move did not wait for the writer";
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(WholeFile(work_ + "dest/folders.zip"), written) << "the writer's archive, whole";
    EXPECT_EQ(OpenPath(), work_ + "dest/folders.zip");
    EXPECT_TRUE(frame_->IsArchiveLoaded());
    EXPECT_EQ(std::distance(fs::directory_iterator(work_ + "dest"), {}), 1) << "no copy left beside it";
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty());
  }
}
