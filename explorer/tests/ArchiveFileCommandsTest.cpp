// The File menu's archive commands (copy, move, rename, delete, e-mail) and the
// favourite archives, driven as the user does: the command, then the dialog's
// controls. Each checks what is on the disk and what the window shows after.
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/evtloop.h>
#include <wx/filehistory.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "Accelerators.h"
#include "ArchiveFavoritesDlg.h"
#include "ArchiveFileOperations.h"
#include "ArchiveOperationDlg.h"
#include "BrontalExplorerListView.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "MyHistoryComboBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "NewFolderDlg.h"
#include "ProfileStore.h"
#include "ProgramProfile.h"
#include "ProgramSettings.h"
#include "RenameArchiveDlg.h"
#include "ShellFolderTreeCtrl.h"
#include "SparseArchives.h"
#include "StopPress.h"
#include "StartSelectionDlg.h"
#include "TempFolderPattern.h"
#include "TemporaryHive.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WholeFile.h"
#include "WxMessageBox.h"
#include "WxText.h"
#include "ZipProgressDlg.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class ArchiveFileCommands : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    std::string pattern = TempFolderPattern("brontal-filecmd");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work_ = pattern + "/";
    archive_ = work_ + "folders.zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
    bytes_ = WholeFile(archive_);
    fs::create_directory(work_ + "dest");
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    OpenFrame();
    ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  }
  void TearDown() override {
    CloseFrame();
    setenv("PATH", oldPath_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  void Run(int command) {
    user::Command(frame_, WindowCommandId(command));
    user::Settle();
  }
  std::string OpenPath() const { return frame_->GetListView()->GetArchivePath(); }

  TemporaryHive hive_;
  std::string work_, archive_, bytes_, oldPath_;
};

// The destination dialog with `folder` chosen in its tree, then OK.
std::function<void(CArchiveOperationDlg&)> ChooseFolderAndOk(const std::string& folder) {
  return [folder](CArchiveOperationDlg& dialog) {
    dialog.tree()->SelectPath(folder);
    user::Click(&dialog, CArchiveOperationDlg::kOkButton);
  };
}

}  // namespace

// Move: the archive leaves its folder, the explorer shows it from the new one
// and lists it among the recent archives.
TEST_F(ArchiveFileCommands, MoveShowsTheArchiveFromItsNewFolder) {
  UserScript user;
  std::string heading;
  user.Then<CArchiveOperationDlg>([&](CArchiveOperationDlg& dialog) {
    heading = static_cast<wxStaticText*>(dialog.FindWindow(CArchiveOperationDlg::kHeading))->GetLabel().utf8_string();
    ChooseFolderAndOk(work_ + "dest")(dialog);
  });
  Run(559);
  EXPECT_EQ(heading, "Move ZIP File 'folders.zip' to:");
  const std::string moved = work_ + "dest/folders.zip";
  EXPECT_FALSE(fs::exists(archive_));
  EXPECT_EQ(WholeFile(moved), bytes_);
  EXPECT_EQ(OpenPath(), moved);
  EXPECT_TRUE(frame_->IsArchiveLoaded());
  EXPECT_EQ(frame_->GetRecentFiles()->GetHistoryFile(0).utf8_string(), moved);
  EXPECT_EQ(settings_.GetLastCopyMoveToFolder(), work_ + "dest/");
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// Copy: into the archive's own folder and onto an existing file it asks first;
// No changes nothing, and a copy onto itself (Yes) leaves the archive whole. A
// target that cannot take it says why, and the dialog stays open.
TEST_F(ArchiveFileCommands, CopyAsksBeforeReplacingAndSaysWhyItFailed) {
  const std::string target = work_ + "dest/folders.zip";
  std::ofstream(target) << "older copy";
  UserScript user;
  std::vector<std::string> questions;
  auto answer = [&](int response) {
    return [&questions, response](wxMessageDialog& box) {
      questions.push_back(box.GetMessage().utf8_string());
      user::AnswerNative(box, response);
    };
  };
  // Onto an existing file: No.
  user.Then<CArchiveOperationDlg>(ChooseFolderAndOk(work_ + "dest"));
  user.Then<wxMessageDialog>(answer(-9));
  Run(558);
  EXPECT_EQ(WholeFile(target), "older copy");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "File 'folders.zip' already exists at new location. Overwrite?");

  // Into its own folder, Yes: nothing is copied onto itself.
  user.Then<CArchiveOperationDlg>(ChooseFolderAndOk(work_));
  user.Then<wxMessageDialog>(answer(-8));
  Run(558);
  EXPECT_EQ(WholeFile(archive_), bytes_);

  // Onto the existing file, Yes: replaced whole.
  user.Then<CArchiveOperationDlg>(ChooseFolderAndOk(work_ + "dest"));
  user.Then<wxMessageDialog>(answer(-8));
  Run(558);
  EXPECT_EQ(WholeFile(target), bytes_);
  EXPECT_EQ(OpenPath(), archive_) << "a copy reopens nothing";
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1).utf8_string(), "ZIP File copied to '" + target + "'.");

  // A folder of that name in the way: the dialog closed as the copy began; the
  // reason is shown and the dialog comes back for another folder.
  fs::create_directories(work_ + "blocked/folders.zip");
  bool cameBack = false, shownDuringCopy = true;
  wxDialog* destination = nullptr;
  user.Then<CArchiveOperationDlg>([&](CArchiveOperationDlg& dialog) {
    destination = &dialog;
    dialog.tree()->SelectPath(work_ + "blocked");
    user::Click(&dialog, CArchiveOperationDlg::kOkButton);
  });
  user.Then<wxMessageDialog>(answer(-8));
  user.Then<wxMessageDialog>([&](wxMessageDialog& box) {
    shownDuringCopy = destination != nullptr && destination->IsShown();
    answer(-5)(box);
  });
  user.Then<CArchiveOperationDlg>([&](CArchiveOperationDlg& dialog) {
    cameBack = true;
    user::Click(&dialog, CArchiveOperationDlg::kCancelButton);
  });
  Run(558);
  ASSERT_EQ(questions.size(), 5u);
  EXPECT_NE(questions[4].find("'folders.zip' could not be copied: Is a directory"), std::string::npos) << questions[4];
  EXPECT_FALSE(shownDuringCopy);
  EXPECT_TRUE(cameBack);
  EXPECT_EQ(WholeFile(archive_), bytes_);
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

int CrossDeviceRename(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

// Copying or moving a big archive shows the progress window; its Stop ends the
// copy at once, leaving the archive whole where it was and no part copy at the
// destination.
TEST_F(ArchiveFileCommands, StopEndsACopyOrMoveOfABigArchiveAtOnce) {
  const std::string big = work_ + "big.zip";
  constexpr uint32_t kSize = 2600u << 20;  // a hole: the test costs no disk
  ASSERT_TRUE(sparse_archive::WriteZip(big, kSize));
  const auto bigSize = fs::file_size(big);
  ASSERT_EQ(frame_->OpenArchive(big, ""), 0);
  // A move within one file system is a rename; across two it is a copy.
  archive_file::SetRenameFunction(&CrossDeviceRename);
  using Clock = std::chrono::steady_clock;
  for (const int command : {558, 559}) {
    SCOPED_TRACE(command == 558 ? "copy" : "move");
    UserScript user;
    user.Then<CArchiveOperationDlg>(ChooseFolderAndOk(work_ + "dest"));
    const std::string title = (command == 558 ? "Copying " : "Moving ") + std::string("big.zip");
    StopPress stop([&](wxTopLevelWindow* window) { return window->GetTitle().utf8_string() == title; }, 300);
    const Clock::time_point began = Clock::now();
    Run(command);
    const Clock::time_point ended = Clock::now();
    archive_file::SetRenameFunction(nullptr);
    if (!stop.pressed() || fs::exists(work_ + "dest/big.zip")) {
      // A file system that clones a file copies it at once: nothing to stop.
      EXPECT_LT(ended - began, std::chrono::milliseconds(300)) << "the copy ran without a working Stop";
      if (command == 559 && !fs::exists(big)) fs::rename(work_ + "dest/big.zip", big);
      fs::remove(work_ + "dest/big.zip");
      archive_file::SetRenameFunction(&CrossDeviceRename);
      continue;
    }
    const double stopSeconds = std::chrono::duration<double>(ended - stop.pressedAt()).count();
    std::printf("Stop acted after %.3f s\n", stopSeconds);
    EXPECT_LT(stopSeconds, StopBound(work_)) << "from the press on Stop to the end of the copy";
    EXPECT_EQ(fs::file_size(big), bigSize) << "the archive stays where it was, whole";
    EXPECT_EQ(OpenPath(), big);
    EXPECT_EQ(std::distance(fs::directory_iterator(work_ + "dest"), {}), 0) << "no part copy is left";
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1).utf8_string(), "User Has Canceled Current Operation!");
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty());
    archive_file::SetRenameFunction(&CrossDeviceRename);
  }
  archive_file::SetRenameFunction(nullptr);
  struct stat info {};
  ASSERT_EQ(::stat(big.c_str(), &info), 0);
  EXPECT_LT(info.st_blocks * 512, 1 << 20) << "the archive is still a hole: nothing was written into it";
}

// A folder typed into the path box and taken with OK alone (no Enter, no "->")
// is the destination, not the folder the tree still shows.
TEST_F(ArchiveFileCommands, CopyTakesTheTypedFolderWithoutEnter) {
  fs::create_directory(work_ + "typed");
  UserScript user;
  user.Then<CArchiveOperationDlg>([&](CArchiveOperationDlg& dialog) {
    dialog.tree()->SelectPath(work_ + "dest");
    dialog.pathCombo()->SetValue(ToWx(work_ + "typed"));
    user::Click(&dialog, CArchiveOperationDlg::kOkButton);
  });
  Run(558);
  EXPECT_EQ(WholeFile(work_ + "typed/folders.zip"), bytes_);
  EXPECT_FALSE(fs::exists(work_ + "dest/folders.zip"));
  EXPECT_EQ(settings_.GetLastCopyMoveToFolder(), work_ + "typed/");
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// With no folder chosen OK cannot be pressed; a typed folder is taken with
// "->"; the folder made with Create New Folder (two levels at once) is chosen,
// and remembered after Cancel.
TEST_F(ArchiveFileCommands, DestinationNeedsAFolderAndNewFolderMakesOne) {
  settings_.SetLastCopyMoveToFolder("");
  UserScript user;
  bool okEnabledAtFirst = true;
  std::string chosen;
  user.Then<CArchiveOperationDlg>([&](CArchiveOperationDlg& dialog) {
    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    okEnabledAtFirst = dialog.FindWindow(CArchiveOperationDlg::kOkButton)->IsEnabled();
    // A typed folder, taken with "->".
    dialog.pathCombo()->SetValue(ToWx(work_ + "dest"));
    user::Click(&dialog, CArchiveOperationDlg::kSyncButton);
    EXPECT_EQ(dialog.tree()->GetSelectedPath(), work_ + "dest/");
    user::Click(&dialog, CArchiveOperationDlg::kNewFolderButton);
    chosen = dialog.tree()->GetSelectedPath();
    user::Click(&dialog, CArchiveOperationDlg::kCancelButton);
  });
  bool okEnabledWhenEmpty = true;
  user.Then<CNewFolderDlg>([&](CNewFolderDlg& dialog) {
    EXPECT_EQ(dialog.nameCombo()->GetValue(), "NewFolder");
    dialog.nameCombo()->SetValue("");
    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    okEnabledWhenEmpty = dialog.FindWindow(wxID_OK)->IsEnabled();
    dialog.nameCombo()->SetValue("a");
    user::Click(&dialog, wxID_OK);
  });
  Run(558);
  EXPECT_FALSE(okEnabledAtFirst);
  EXPECT_FALSE(okEnabledWhenEmpty);
  EXPECT_TRUE(fs::is_directory(work_ + "dest/a"));
  EXPECT_EQ(chosen, work_ + "dest/a/");
  EXPECT_EQ(settings_.GetLastCopyMoveToFolder(), work_ + "dest/a/");
  EXPECT_FALSE(fs::exists(work_ + "dest/a/folders.zip"));
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// The extract-to dialog's New Folder asks with the same dialog and makes a
// folder, or a path of folders, inside the one shown: a name that reaches
// elsewhere, or a folder that cannot be made, is said and the dialog stays.
TEST_F(ArchiveFileCommands, ExtractToNewFolderMakesFoldersInsideTheShownOne) {
  std::ofstream(work_ + "dest/file") << "x";
  UserScript user;
  std::vector<std::string> errors;
  user.Then<CUnZipToPropertyPg>([&](CUnZipToPropertyPg& dialog) {
    dialog.tree()->SelectPath(work_ + "dest");
    user::Click(&dialog, CUnZipToPropertyPg::kNewFolderButton);
    EXPECT_EQ(dialog.tree()->GetSelectedPath(), work_ + "dest/sub/deeper/");
    user::Click(&dialog, wxID_CANCEL);
  });
  user.Then<CNewFolderDlg>([&](CNewFolderDlg& dialog) {
    for (const char* name : {"a/../../nf-escape", "..", "/nf-absolute", "file", "sub/deeper"}) {
      dialog.nameCombo()->SetValue(name);
      user::Click(&dialog, wxID_OK);
    }
  });
  user.Always<wxMessageDialog>([&](wxMessageDialog& box) {
    errors.push_back(box.GetMessage().utf8_string());
    user::AnswerNative(box, -5);
  });
  Run(1697);
  ASSERT_EQ(errors.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(errors[i].find("names no folder inside the one shown"), std::string::npos) << errors[i];
  EXPECT_NE(errors[3].find("could not be created"), std::string::npos) << errors[3];
  EXPECT_FALSE(fs::exists(work_ + "nf-escape"));
  EXPECT_FALSE(fs::exists("/nf-absolute"));
  EXPECT_TRUE(fs::is_directory(work_ + "dest/sub/deeper"));
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// Rename keeps the extension when none is typed and shows the archive under its
// new name; an existing name is refused and nothing changes.
TEST_F(ArchiveFileCommands, RenameRefusesATakenNameAndReopensAfterSuccess) {
  std::ofstream(work_ + "taken.zip") << "another archive";
  UserScript user;
  std::string error;
  std::string offered;
  user.Then<CRenameArchiveDlg>([&](CRenameArchiveDlg& dialog) {
    offered = dialog.nameCombo()->GetValue().utf8_string();
    dialog.nameCombo()->SetValue("taken");
    user::Click(&dialog, wxID_OK);
    EXPECT_TRUE(dialog.IsModal()) << "still open after the refusal";
    dialog.nameCombo()->SetValue("elsewhere/renamed");
    user::Click(&dialog, wxID_OK);
  });
  user.Then<wxMessageDialog>([&](wxMessageDialog& box) {
    error = box.GetMessage().utf8_string();
    user::AnswerNative(box, -5);
  });
  Run(560);
  EXPECT_EQ(offered, "folders.zip");
  EXPECT_NE(error.find("'folders.zip' could not be renamed: File exists"), std::string::npos) << error;
  EXPECT_EQ(WholeFile(work_ + "taken.zip"), "another archive");
  EXPECT_FALSE(fs::exists(archive_));
  EXPECT_EQ(WholeFile(work_ + "renamed.zip"), bytes_);
  EXPECT_EQ(OpenPath(), work_ + "renamed.zip");
  EXPECT_TRUE(frame_->IsArchiveLoaded());
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// Delete asks with the full path; Yes deletes the file and clears the list.
// While an operation runs the command only asks to stop it, and is dropped.
TEST_F(ArchiveFileCommands, DeleteAsksThenRemovesTheFileAndClearsTheList) {
  UserScript user;
  std::string stopQuestion;
  frame_->SetBusy(true);
  user.Then<wxMessageDialog>([&](wxMessageDialog& box) {
    stopQuestion = box.GetMessage().utf8_string();
    user::AnswerNative(box, -8);  // Yes: stop it
  });
  Run(562);
  frame_->SetBusy(false);
  EXPECT_EQ(stopQuestion, "A Current Operation is undergoing. Would you like to stop current operation ?");
  EXPECT_TRUE(fs::exists(archive_)) << "the command was dropped";
  std::string message;
  user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    message = box.GetMessageText().utf8_string();
    user::Click(&box, wxID_NO);
  });
  Run(562);
  EXPECT_TRUE(fs::exists(archive_));
  EXPECT_EQ(message, "Are you sure you would like to delete current ZIP file '" + archive_ + "'?");
  user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) { user::Click(&box, wxID_YES); });
  Run(562);
  EXPECT_FALSE(fs::exists(archive_));
  EXPECT_FALSE(frame_->IsArchiveLoaded());
  EXPECT_EQ(frame_->GetListView()->listing().RowCount(), 0u);
  EXPECT_TRUE(OpenPath().empty());
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}

// E-mail hands the archive's absolute path to the desktop's mail helper; with
// none installed the user is told.
TEST_F(ArchiveFileCommands, MailAttachesTheArchiveOrSaysThereIsNoMailProgram) {
  const std::string bin = work_ + "bin/";
  const std::string record = work_ + "mail.txt";
  fs::create_directory(bin);
  std::ofstream(bin + "xdg-email") << "#!/bin/sh\nfor a; do echo \"$a\"; done > '" << record << "'\n";
  fs::permissions(bin + "xdg-email", fs::perms::owner_all);
  setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
  Run(561);
  std::ifstream in(record);
  std::vector<std::string> arguments;
  for (std::string line; std::getline(in, line);) arguments.push_back(line);
  ASSERT_GE(arguments.size(), 2u);
  EXPECT_EQ(arguments[arguments.size() - 2], "--attach");
  EXPECT_EQ(arguments.back(), archive_);

  UserScript user;
  std::string shown, caption;
  user.Always<wxMessageDialog>([&](wxMessageDialog& box) {
    shown = box.GetMessage().utf8_string();
    caption = box.GetTitle().utf8_string();
    user::AnswerNative(box, -5);
  });
  // The helper fails (its mail program refused): said, not taken for sent.
  std::ofstream(bin + "xdg-email") << "#!/bin/sh\nexit 4\n";
  Run(561);
  EXPECT_NE(shown.find("MAPI Client Has terminated unexpectedly!"), std::string::npos) << shown;

  fs::remove(bin + "xdg-email");
  setenv("PATH", bin.c_str(), 1);
  Run(561);
  EXPECT_NE(shown.find("No mail program was found"), std::string::npos) << shown;
  EXPECT_EQ(caption, "Emailing File - Error");
  EXPECT_TRUE(user.unexpected().empty());
}

// The Favorites button with an archive that is not a favourite: it is row 0,
// selected, named in the explanation; Save stores it as Favorite0 and the open
// archive is not opened again. The start-up choice opens the dialog without a
// path, and Open there opens the chosen archive.
TEST_F(ArchiveFileCommands, FavoritesOfferTheOpenArchiveAndOpenTheChosenOne) {
  UserScript user;
  std::string explanation, toOpen = "unset";
  long selected = -1;
  user.Then<CBrontalArchiveFavoritesDlg>([&](CBrontalArchiveFavoritesDlg& dialog) {
    explanation = static_cast<wxStaticText*>(dialog.FindWindow(CBrontalArchiveFavoritesDlg::kExplanation))
                      ->GetLabel().utf8_string();
    selected = dialog.list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    user::Click(&dialog, wxID_OK);
    toOpen = dialog.GetPathToOpen();
  });
  Run(1692);
  EXPECT_EQ(explanation, "Press OK to add ZIP File 'folders.zip' to your favorites list...");
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(toOpen, "") << "the open archive is not opened again";
  const CProgramProfile explorer(kExplorerProfileTitle);
  EXPECT_EQ(explorer.GetString("Favorites", "Favorite0"), archive_);

  // Two more favourites, a duplicate and a missing file; the start-up choice
  // shows them, two rows are removed and the third opened.
  const std::string other = work_ + "other.zip", third = work_ + "third.zip";
  fs::copy_file(archive_, other);
  fs::copy_file(archive_, third);
  explorer.WriteString("Favorites", "Favorite1", other);
  explorer.WriteString("Favorites", "Favorite2", archive_);  // the same path twice: one row
  explorer.WriteString("Favorites", "Favorite3", third);
  explorer.WriteString("Favorites", "Favorite4", work_ + "gone.zip");
  frame_->CloseArchive();
  settings_.SetStartUpMode(CStartSelectionDlg::kFavorites);
  settings_.SetStartUpCheckShowDlg(1);
  std::vector<std::string> rows, rowsAfterRemove;
  user.Then<CBrontalArchiveFavoritesDlg>([&](CBrontalArchiveFavoritesDlg& dialog) {
    explanation = static_cast<wxStaticText*>(dialog.FindWindow(CBrontalArchiveFavoritesDlg::kExplanation))
                      ->GetLabel().utf8_string();
    rows = dialog.Rows();
    user::SelectRow(dialog.list(), archive_);
    user::SelectRow(dialog.list(), third);
    user::Click(&dialog, CBrontalArchiveFavoritesDlg::kRemoveButton);
    rowsAfterRemove = dialog.Rows();
    user::SelectRow(dialog.list(), other);
    user::Click(&dialog, CBrontalArchiveFavoritesDlg::kOpenButton);
  });
  frame_->RunStartSelection(false);
  user::Settle();
  EXPECT_EQ(explanation, "Select the ZIP File you would like to open and press the 'Open' button");
  EXPECT_EQ(rows, (std::vector<std::string>{archive_, other, third}));
  EXPECT_EQ(rowsAfterRemove, std::vector<std::string>{other}) << "rows 0 and 2 removed";
  EXPECT_EQ(OpenPath(), other);
  EXPECT_TRUE(frame_->IsArchiveLoaded());
  EXPECT_EQ(explorer.GetString("Favorites", "Favorite0"), other);
  for (const char* gone : {"Favorite1", "Favorite2", "Favorite3", "Favorite4"})
    EXPECT_EQ(explorer.GetString("Favorites", gone), "") << gone << ": the higher numbers are gone";

  // Asked at start, the favourites choice can be picked and opens the dialog.
  settings_.SetStartUpCheckShowDlg(0);
  bool offered = false;
  user.Then<CStartSelectionDlg>([&](CStartSelectionDlg& dialog) {
    auto* favourites = user::Find<wxRadioButton>(&dialog, 1161);
    offered = favourites != nullptr && favourites->IsEnabled();
    user::Choose(favourites);
    user::Click(&dialog, wxID_OK);
  });
  user.Then<CBrontalArchiveFavoritesDlg>([&](CBrontalArchiveFavoritesDlg& dialog) { user::Click(&dialog, wxID_CANCEL); });
  frame_->RunStartSelection(false);
  user::Settle();
  EXPECT_TRUE(offered);
  EXPECT_EQ(settings_.GetStartUpMode(), CStartSelectionDlg::kFavorites);
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(user.unexpected().empty());
}
