// A user makes an AES-256, level-9 ZIP of a folder from the explorer's window,
// closes it, opens it again from the recent files, answers the password
// question and extracts it through the extract-to dialog. Every step goes
// through the frame's commands and the dialogs' controls.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/filedlg.h>

#include "Accelerators.h"
#include "AddFilesBrowser.h"
#include "BrontalExplorerListView.h"
#include "CommandOutput.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "MyHistoryComboBoxExtended.h"
#include "ListColumns.h"
#include "PromptForViewFileDlg.h"
#include "QuillonPasswrdCallback.h"
#include "ShellFileListCtrl.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WholeFile.h"
#include "XTAddFilesDialog.h"
#include "ZIPandAESForAddEncryptionDlg.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Every regular file below `root`, relative path -> content.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = WholeFile(entry.path());
  return files;
}

// Runs the event loop until `done` or a few seconds have passed.
bool WaitForEncryptedZip(const std::function<bool()>& done) {
  for (int i = 0; i < 400 && !done(); ++i) {
    wxYield();
    wxMilliSleep(10);
  }
  return done();
}

const char kPassword[] = "s3cret pass";

using UserEndToEnd = ExplorerFrameTest;

}  // namespace

TEST_F(UserEndToEnd, AnAes256Level9ZipMadeFromTheWindowOpensAgainAndExtractsTheSame) {
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  const std::string source = work + "tree/";
  folder_tree::CreateFolderTree(source + "sub/deeper");
  // Long enough for deflate to shrink it: the kit stores what deflate cannot.
  std::ofstream(source + "a.txt") << std::string(200, 'a') << "lpha\n";
  std::ofstream(source + "sub/b name.txt") << std::string(100000, 'b');
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  std::ofstream(source + "sub/deeper/c.bin", std::ios::binary) << binary;
  const std::string archive = work + "new.zip";
  const std::string out = work + "out/";

  AnswerMessageBoxesUnseen();
  OpenFrame();
  CBrontalExplorerListView* list = frame_->GetListView();
  UserScript user;
  // Wherever the password is asked, the user types it.
  int passwordQuestions = 0;
  user.Always<CQuillonPasswrdCallback>([&](CQuillonPasswrdCallback& question) {
    ++passwordQuestions;
    user::Type(user::Find<wxTextCtrl>(&question, 669), kPassword);
    user::Click(&question, wxID_OK);
  });

  // Questions on the way (a folder to create, ...) are answered Yes.
  std::vector<std::string> questions;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    questions.push_back(box.GetHeading().utf8_string());
    user::Click(&box, wxID_YES);
  });

  // File > New ZIP: the name typed, "Add Files Dialog" unticked, Save.
  user.Then<wxFileDialog>([&](wxFileDialog& dialog) {
    dialog.SetPath(wxString::FromUTF8(archive));
    // The desktop's dialog takes the typed name once it has read the folder.
    for (int i = 0; i < 1000 && dialog.GetPath() != wxString::FromUTF8(archive); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    for (wxWindow* child : dialog.GetExtraControl()->GetChildren())
      user::Tick(dynamic_cast<wxCheckBox*>(child), false);
    user::Click(&dialog, wxID_OK);
  });
  user::Command(frame_, WindowCommandId(57600));
  ASSERT_TRUE(WaitForEncryptedZip([&] { return frame_->IsArchiveLoaded(); }))
      << "the new archive is shown; " << (user.unexpected().empty() ? "" : user.unexpected().front());
  EXPECT_EQ(list->GetArchivePath(), archive);

  // Actions > Add Files Dialog > Use Extended: the folder, level 9, encryption.
  user.Then<CXTAddFilesDialog>([&](CXTAddFilesDialog& dialog) {
    user::Enter(user::Find<CMyHistoryComboBoxExtended>(&dialog, CXTAddFilesDialog::kRecentFolders), work);
    EXPECT_TRUE(user::SelectRow(dialog.browser()->list(), "tree"));
    if (!dialog.IsExpanded()) user::Click(&dialog, CXTAddFilesDialog::kToggle);
    user::Tick(user::Find<wxCheckBox>(&dialog, CXTAddFilesDialog::kSubfolders), true);
    user::Select(user::Find<wxChoice>(&dialog, CXTAddFilesDialog::kPathMode), 0);
    auto* level = user::Find<wxChoice>(&dialog, CXTAddFilesDialog::kLevel);
    user::Select(level, static_cast<int>(level->GetCount()) - 1);  // "Maximum - Best Compression"
    user::Tick(user::Find<wxCheckBox>(&dialog, CXTAddFilesDialog::kEncryption), true);
    user::Click(&dialog, wxID_OK);
  });
  user.Then<CZIPandAESForAddEncryptionDlg>([&](CZIPandAESForAddEncryptionDlg& dialog) {
    user::Type(user::Find<wxTextCtrl>(&dialog, CZIPandAESForAddEncryptionDlg::kPasswordEdit), kPassword);
    auto* verify = user::Find<wxTextCtrl>(&dialog, CZIPandAESForAddEncryptionDlg::kVerifyEdit);
    if (verify != nullptr && verify->IsEnabled()) user::Type(verify, kPassword);
    user::Choose(user::Find<wxRadioButton>(&dialog, CZIPandAESForAddEncryptionDlg::kAesRadio));
    user::Select(user::Find<wxChoice>(&dialog, CZIPandAESForAddEncryptionDlg::kAesChoice), 2);
    user::Click(&dialog, wxID_OK);
  });
  frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(637)));
  EXPECT_TRUE(user.done()) << "both dialogs came";
  EXPECT_FALSE(frame_->GetUseSimpleAdd()) << "the extended dialog stays the choice";
  EXPECT_EQ(settings_.GetCompressionLevel(nullptr), 9);
  ASSERT_TRUE(list->HasArchivePath()) << "the archive is shown after the add";
  size_t encrypted = 0;
  for (const ArchiveItem& item : list->listing().entries().Items())
    if (!item.isFolder && item.encryption.find("[256 bit]") != std::string::npos) ++encrypted;
  EXPECT_EQ(encrypted, 3u);

  // File > Close, then the archive again from File > Recent.
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(43)));
  EXPECT_FALSE(list->HasArchivePath());
  ASSERT_TRUE(user::Command(frame_, wxID_FILE1));
  ASSERT_EQ(list->GetArchivePath(), archive);

  // Select all, Extract: the extract-to dialog with the folder typed, no folder window after.
  user.Then<CUnZipToPropertyPg>([&](CUnZipToPropertyPg& dialog) {
    auto* path = user::Find<CMyHistoryComboBoxExtended>(&dialog, CUnZipToPropertyPg::kPathCombo);
    path->SetValue(wxString::FromUTF8(out));
    user::Choose(user::Find<wxRadioButton>(&dialog, CUnZipToPropertyPg::kAllRadio));
    user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kRecurseCheck), true);
    user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kRecreateCheck), true);
    user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kOpenFolderCheck), false);
    user::Click(&dialog, wxID_OK);
  });
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(1705)));
  ASSERT_TRUE(user::Command(frame_, WindowCommandId(1697)));
  EXPECT_TRUE(user.done());
  EXPECT_EQ(passwordQuestions, 1) << "asked once, answered right";
  EXPECT_EQ(Tree(out + "tree"), Tree(source));
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();

  CloseFrame();

  // What another tool makes of it: AES-256 and level 9 on every file, and the password works.
  if (std::system("command -v 7zz >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "7zz (7-Zip) is not installed: the outside check of the archive is skipped";
  }
  const std::string listing = CommandOutput("7zz l -slt -p'" + std::string(kPassword) + "' '" + archive + "'");
  const auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = listing.find(text); at != std::string::npos; at = listing.find(text, at + 1)) ++n;
    return n;
  };
  // AES-256 on every file, deflated at its best level unless deflate would not shrink it.
  EXPECT_EQ(count("Method = AES-256 "), 3u) << listing;
  EXPECT_EQ(count("Method = AES-256 Deflate:Maximum") + count("Method = AES-256 Store"), 3u) << listing;
  EXPECT_GE(count("Method = AES-256 Deflate:Maximum"), 1u) << listing;
  EXPECT_NE(CommandOutput("7zz t -p'" + std::string(kPassword) + "' '" + archive + "' 2>&1").find("Everything is Ok"),
            std::string::npos);
  EXPECT_EQ(CommandOutput("7zz t -pwrong '" + archive + "' 2>&1").find("Everything is Ok"), std::string::npos);
}

namespace {

class ViewPassword : public ExplorerFrameTest {};

}  // namespace

// View asks for a password only for an entry that is encrypted, even in an
// archive that holds encrypted entries beside plain ones.
TEST_F(ViewPassword, OnlyAnEncryptedEntryAsksForIt) {
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  fs::create_directories(work);
  const std::string archive = work + "mixed.zip";
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/explorer/tests/fixtures/mixed_encryption.zip", archive);
  OpenFrame();
  CBrontalExplorerListView* list = frame_->GetListView();
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
  UserScript user;
  int asked = 0, viewed = 0;
  user.Always<CQuillonPasswrdCallback>([&](CQuillonPasswrdCallback& question) {
    ++asked;
    user::Type(user::Find<wxTextCtrl>(&question, 669), "mixed");
    user::Click(&question, wxID_OK);
  });
  // The viewer question comes once the entry is extracted.
  user.Always<CPromptForViewFileDlg>([&](CPromptForViewFileDlg& dialog) {
    ++viewed;
    dialog.EndModal(wxID_CANCEL);
  });
  const struct {
    const char* entry;
    int questions;
  } cases[] = {{"plain.txt", 0}, {"secret.txt", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    asked = viewed = 0;
    settings_.SetSessionPassword("");
    const ArchiveListing& listing = list->listing();
    auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
    list->UnselectAll();
    for (size_t row = 0; row < listing.RowCount(); ++row)
      if (listing.ColumnTextOf(row, COL_NAME) == c.entry) list->Select(model->GetItem(static_cast<unsigned>(row)));
    ASSERT_EQ(list->SelectedRows().size(), 1u);
    ASSERT_TRUE(user::Command(frame_, WindowCommandId(1698)));
    user::Settle();
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(viewed, 1) << "the entry was extracted for viewing";
  }
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  CloseFrame();
}

// Cancelling the password question asks whether to try again: Yes asks for the
// password once more, No ends the command without extracting anything.
TEST_F(ViewPassword, ACancelledQuestionOffersToTryAgain) {
  CTempFileList temps;
  const std::string work = folder_tree::CreateTempFolder(temps);
  const std::string archive = work + "mixed.zip";
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/explorer/tests/fixtures/mixed_encryption.zip", archive);
  OpenFrame();
  CBrontalExplorerListView* list = frame_->GetListView();
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
  UserScript user;
  int asked = 0, viewed = 0;
  std::vector<std::string> boxes;
  int answer = wxID_YES;
  user.Always<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    boxes.push_back(box.GetMessageText().utf8_string());
    user::Click(&box, answer);
  });
  user.Always<CQuillonPasswrdCallback>([&](CQuillonPasswrdCallback& question) {
    // The first question is cancelled, any later one answered.
    if (++asked == 1) {
      user::Click(&question, wxID_CANCEL);
      return;
    }
    user::Type(user::Find<wxTextCtrl>(&question, 669), "mixed");
    user::Click(&question, wxID_OK);
  });
  user.Always<CPromptForViewFileDlg>([&](CPromptForViewFileDlg& dialog) {
    ++viewed;
    dialog.EndModal(wxID_CANCEL);
  });
  const struct {
    int answer, questions, views;
  } cases[] = {{wxID_YES, 2, 1}, {wxID_NO, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == wxID_YES ? "Yes" : "No");
    asked = viewed = 0;
    boxes.clear();
    answer = c.answer;
    settings_.SetSessionPassword("");
    const ArchiveListing& listing = list->listing();
    auto* model = static_cast<wxDataViewVirtualListModel*>(list->GetModel());
    list->UnselectAll();
    for (size_t row = 0; row < listing.RowCount(); ++row)
      if (listing.ColumnTextOf(row, COL_NAME) == "secret.txt") list->Select(model->GetItem(static_cast<unsigned>(row)));
    ASSERT_TRUE(user::Command(frame_, WindowCommandId(1698)));
    user::Settle();
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(viewed, c.views);
    ASSERT_EQ(boxes.size(), 1u);
    // The question is the one its buttons answer: Yes asks again, No stops.
    EXPECT_NE(boxes[0].find("Do you want to enter the password now?"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("skip"), std::string::npos) << boxes[0];
  }
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
  CloseFrame();
}
