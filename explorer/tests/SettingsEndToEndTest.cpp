// The settings sheet as the adds see it: split volumes and the level chosen on
// its pages, then a new archive made through the add dialog.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <wx/bookctrl.h>

#include "Accelerators.h"
#include "AddFilesBrowser.h"
#include "AddFilesSimpleDlg.h"
#include "AddPlan.h"
#include "ArchiveOperationDispatcher.h"
#include "BrontalExplorerListView.h"
#include "CompressionOptionsPage.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "MultiVolumeSettingsPage.h"
#include "MyResizePropSheet.h"
#include "SettingsBridge.h"
#include "TemporaryHive.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "ZipFormatHandler.h"

namespace {

namespace fs = std::filesystem;

// Asks the shell whether the tool is on the path; true only when `command -v` exits with status 0,
// with all its output discarded.
bool HasTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// Selects the first book page whose type is Page, as a tab click would, and returns it, or null
// when no page matches; the dialog must be the CMyResizePropSheet a Then<CMyResizePropSheet>
// handler receives.
template <class Page>
Page* SelectSettingsPage(wxDialog& sheet) {
  wxBookCtrlBase* book = static_cast<CMyResizePropSheet&>(sheet).GetBookCtrl();
  for (size_t i = 0; i < book->GetPageCount(); ++i)
    if (auto* page = dynamic_cast<Page*>(book->GetPage(i))) {
      book->SetSelection(i);
      return page;
    }
  return nullptr;
}

using SettingsEndToEnd = ExplorerFrameTest;

TEST_F(SettingsEndToEnd, SplitVolumesOfTheListedSizeAndTheChosenLevelReachTheNextAdd) {
  TemporaryHive hive;
  settings_.Load();
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  fs::create_directories(work + "in");
  // Bytes from a fixed-seed generator are the same on every run and barely compress, so the
  // archive stays above 3 MiB (3,145,728 bytes) and must span several 1,048,576-byte volumes.
  std::string noise(3 * 1024 * 1024, '\0');
  std::mt19937 random(22);
  std::generate(noise.begin(), noise.end(), [&] { return static_cast<char>(random()); });
  std::ofstream(work + "in/noise.bin", std::ios::binary) << noise;

  AnswerMessageBoxesUnseen();
  CreateFrame();
  // Gives the list view a dispatcher built on the zip format handler, through which AddFiles below
  // writes the archive.
  frame_->GetListView()->SetDispatcher(std::make_unique<ArchiveOperationDispatcher>(
      MakeZipFormatHandler(), &CBrontalExplorerListView::ExplorerHostCallback, nullptr));
  ShowFrame();

  UserScript user;
  user.Then<CMyResizePropSheet>([&](wxDialog& sheet) {
    auto* compression = SelectSettingsPage<CCompressionOptionsPage>(sheet);
    user::Select(user::Find<wxChoice>(compression, CCompressionOptionsPage::kLevelCombo), 4);  // Maximum
    auto* volumes = SelectSettingsPage<CMultiVolumeSettingsPage>(sheet);
    user::Tick(user::Find<wxCheckBox>(volumes, CMultiVolumeSettingsPage::kUseCheck), true);
    // Picked from the list rather than typed, so the stored size is the list's text, commas
    // included.
    user::Find<wxComboBox>(volumes, CMultiVolumeSettingsPage::kSizeCombo)->SetSelection(0);  // "1,048,576"
    user::Click(&sheet, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(1694));
  user::Settle();
  CProgramSettings stored;
  stored.Load();
  // Row 4 of the level choice is stored as level 9.
  EXPECT_EQ(stored.GetCompressionLevel(nullptr), 9);
  EXPECT_EQ(stored.GetMVolUserCustomSize(), "1,048,576");
  // ReadAddOptions reads the in-memory record, not a fresh load, so this checks what the next add
  // would use.
  const AddOptions options = ReadAddOptions(settings_);
  EXPECT_EQ(options.level, 9) << "the next add's level";
  EXPECT_TRUE(options.multiVolume);

  user.Then<CAddFilesSimpleDlg>([&](wxDialog& dialog) {
    auto& add = static_cast<CAddFilesSimpleDlg&>(dialog);
    add.browser()->SetCurrentFolder(work + "in/");
    add.browser()->Preselect({work + "in/noise.bin"});
    user::Click(&dialog, wxID_OK);
  });
  user.Then<CWarnMessageBoxOnOff>([](wxDialog& box) { user::Click(&box, wxID_YES); });  // split volumes?
  // Opens the add dialog handled above; its OK then raises the split-volume question, which is
  // answered Yes.
  frame_->GetListView()->AddFiles(work + "split.zip", ARCHIVE_ZIP, false);
  user::Settle();
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();

  std::vector<uintmax_t> parts;
  for (const auto& entry : fs::directory_iterator(work))
    if (entry.path().stem() == "split") parts.push_back(entry.file_size());
  // 3 MiB of data plus zip headers exceeds three 1,048,576-byte parts, so at least four files
  // whose stem is "split" must exist, none over the limit.
  EXPECT_GE(parts.size(), 4u) << "3 MB of noise in parts of 1 MB";
  for (const uintmax_t size : parts) EXPECT_LE(size, 1048576u);
  EXPECT_GT(*std::max_element(parts.begin(), parts.end()), 65536u) << "not the smallest parts";
  // 7z is preferred, then 7zz; with neither, tested stays -1 and the check is skipped.
  const std::string sevenZip = HasTool("7z") ? "7z" : HasTool("7zz") ? "7zz" : "";
  const int tested =
      sevenZip.empty() ? -1 : std::system((sevenZip + " t '" + work + "split.zip' >/dev/null 2>&1").c_str());

  // Cleanup comes before the skip because GTEST_SKIP returns from the test body.
  CloseFrame();
  fs::remove_all(work);
  if (sevenZip.empty()) GTEST_SKIP() << "the outside check needs 7z or 7zz, neither is installed";
  EXPECT_EQ(tested, 0) << sevenZip << " t refused the split archive";
}

}  // namespace
