// The window offers what the open archive's type can do, as its capability
// record says: the add dialog has no encryption for a TAR and all four kinds
// for a ZIP; commands a type cannot carry out stay greyed.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <wx/checkbox.h>

#include "Accelerators.h"
#include "AddFilesBrowser.h"
#include "ShellFileListCtrl.h"
#include "BrontalExplorerListView.h"
#include "EngineLoader.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "MyHistoryComboBoxExtended.h"
#include "OperationOptions.h"
#include "UserDrivenWindow.h"
#include "XTAddFilesDialog.h"
#include "ZipFormatHandler.h"
#include "ZIPandAESForAddEncryptionDlg.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Runs the frame with the real engine and a ZIP format handler. Each test copies a fixture archive
// into its own temporary folder and opens it there.
class CapabilityChoices : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    // A folder of our own: the frame clears the suite's recorded temporary folders.
    std::string pattern = (fs::temp_directory_path() / "capabilities-XXXXXX").string();
    work_ = std::string(::mkdtemp(pattern.data())) + "/";
    std::ofstream(work_ + "note.txt") << "to add\n";
    AnswerMessageBoxesUnseen();
    CreateFrame();
    // The real back ends, as the program has them.
    static EngineLoader engine;
    if (engine.engine() == nullptr) {
      ASSERT_TRUE(engine.Load(std::string(BRONTAL_BIN_DIR) + "/libBrontalExplorerEngine.so"))
          << engine.error();
    }
    // The dispatcher is replaced before the frame is shown, so every command in the test goes
    // through the real back ends.
    frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
        MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, engine.engine()));
    ShowFrame();
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  void Open(const std::string& fixture, const std::string& name) {
    // Copying keeps the fixture in the source tree from being changed by the test.
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/" + fixture, work_ + name);
    ASSERT_EQ(frame_->OpenArchive(work_ + name, ""), 0) << fixture;
  }
  bool Enabled(int command) {
    // Running the update-UI handlers first makes the enabled states current. A command missing
    // from the menu bar counts as disabled.
    frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxMenuItem* item = frame_->GetMenuBar()->FindItem(WindowCommandId(command));
    return item != nullptr && item->IsEnabled();
  }

  std::string work_;
};

constexpr int kExtendedAdd = 637;
constexpr int kAddFiles = 1696;

// offered starts true, so if the dialog never comes the expectation fails rather than passing by
// default.
TEST_F(CapabilityChoices, TarAddOffersNoEncryption) {
  Open("engine/gziptar/tests/fixtures/tar_ustar.tar", "plain.tar");
  EXPECT_TRUE(Enabled(kAddFiles)) << "a TAR takes files";
  UserScript user;
  bool offered = true;
  user.Then<CXTAddFilesDialog>([&](CXTAddFilesDialog& dialog) {
    // The dialog is expanded only when it is collapsed, since the toggle would otherwise close it
    // again.
    if (!dialog.IsExpanded()) user::Click(&dialog, CXTAddFilesDialog::kToggle);
    auto* encryption = user::Find<wxCheckBox>(&dialog, CXTAddFilesDialog::kEncryption);
    // The check fails if the checkbox is either enabled or ticked.
    offered = encryption->IsEnabled() || encryption->GetValue();
    user::Click(&dialog, wxID_CANCEL);
  });
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(kExtendedAdd)));
  EXPECT_TRUE(user.done()) << "the add dialog came";
  EXPECT_FALSE(offered);
}

// Picks note.txt from the work folder, ticks encryption and confirms. The encryption dialog that
// follows is asked which kinds it offers, then cancelled.
TEST_F(CapabilityChoices, ZipAddOffersAllFourKinds) {
  Open("platform/zipkit/tests/fixtures/folders.zip", "folders.zip");
  UserScript user;
  bool checkboxOffered = false;
  std::vector<int> kinds;
  user.Then<CXTAddFilesDialog>([&](CXTAddFilesDialog& dialog) {
    user::Enter(user::Find<CMyHistoryComboBoxExtended>(&dialog, CXTAddFilesDialog::kRecentFolders), work_);
    EXPECT_TRUE(user::SelectRow(dialog.browser()->list(), "note.txt"));
    if (!dialog.IsExpanded()) user::Click(&dialog, CXTAddFilesDialog::kToggle);
    auto* encryption = user::Find<wxCheckBox>(&dialog, CXTAddFilesDialog::kEncryption);
    checkboxOffered = encryption->IsEnabled();
    user::Tick(encryption, true);
    user::Click(&dialog, wxID_OK);
  });
  user.Then<CZIPandAESForAddEncryptionDlg>([&](CZIPandAESForAddEncryptionDlg& dialog) {
    // This loop relies on ENC_ZIP through ENC_AES256 being consecutive values in that order.
    for (int kind = ENC_ZIP; kind <= ENC_AES256; ++kind)
      if (dialog.IsKindOffered(kind)) kinds.push_back(kind);
    user::Click(&dialog, wxID_CANCEL);
  });
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(kExtendedAdd)));
  EXPECT_TRUE(user.done()) << "both dialogs came";
  EXPECT_TRUE(checkboxOffered);
  EXPECT_EQ(kinds, (std::vector<int>{ENC_ZIP, ENC_AES128, ENC_AES192, ENC_AES256}));
}

// Selecting all first makes the greyed delete come from the archive's type, not from an empty
// selection.
TEST_F(CapabilityChoices, ReadOnlyTypesGreyAddAndDelete) {
  Open("engine/cab/tests/fixtures/stored.cab", "stored.cab");
  EXPECT_TRUE(Enabled(1697)) << "extract stays";
  EXPECT_FALSE(Enabled(kAddFiles));
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(1705)));  // select all
  EXPECT_FALSE(Enabled(1700)) << "a CAB deletes nothing";
}

}  // namespace
