// The keys a file manager's list answers, pressed on the display: Delete asks
// the usual question and removes the selection, Backspace and Alt+Up go to the
// parent folder, and F1 opens the help of the window in focus (a dialog's own
// topic where it has a Help button).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/radiobut.h>

#include "Accelerators.h"
#include "ArchiveOperationDlg.h"
#include "BrontalExplorerListView.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "HelpViewer.h"
#include "ListColumns.h"
#include "MainFrame.h"
#include "MainFrameCommands.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "ProfileStore.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "WholeFile.h"
#include "WxMessageBox.h"
#include "XTestHand.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with folders.zip copied into a fresh work folder, opened in the frame and shown
// in folder view, with help requests captured in a file that HelpOpened reads back.
class ListKeys : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    // Paths below are built by appending names straight onto work_, so it is taken to end with a
    // separator.
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_ + "bin");
    archive_ = work_ + "folders.zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
    // Help opens in the viewer (the help file lies beside the runner): recorded.
    helpOpened_ = work_ + "help.txt";
    std::ofstream(work_ + "bin/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << helpOpened_ << "'\n";
    fs::permissions(work_ + "bin/xdg-open", fs::perms::owner_all);
    // getenv gives null when PATH is unset; the empty string keeps both the setenv below and the
    // restore in TearDown valid.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (work_ + "bin:" + oldPath_).c_str(), 1);
    // The hook writes each address on its own line and reports success, so nothing is shown on
    // screen.
    SetHelpViewer([this](const std::string& address) {
      std::ofstream(helpOpened_, std::ios::app) << address << "\n";
      return true;
    });
    // Wait(200) lets the new frame handle its pending events before the archive is opened; a
    // failed open ends SetUp and the test body is not run.
    OpenFrame(wxRect(0, 0, 800, 560));
    list_ = frame_->GetListView();
    Wait(200);
    ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
    // The navigation and backslash tests expect one folder level per listing, such as "back" shown
    // beside "back\\slash.txt".
    list_->SetFolderView(true);
  }
  // SetUp is undone in reverse order; remove_all takes an error_code so a folder that cannot be
  // removed does not change the test result.
  void TearDown() override {
    CloseFrame(50);
    SetHelpViewer(nullptr);
    setenv("PATH", oldPath_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
  // A fresh vector of the name column, in row order, is built on every call.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (size_t row = 0; row < list_->listing().RowCount(); ++row)
      names.push_back(list_->listing().ColumnTextOf(row, COL_NAME));
    return names;
  }
  // Any earlier selection is cleared, then each row whose name matches exactly is selected; the
  // callers check SelectedRows().size() to catch a missing or repeated name.
  void SelectRow(const std::string& name) {
    auto* model = static_cast<wxDataViewVirtualListModel*>(list_->GetModel());
    list_->UnselectAll();
    for (size_t row = 0; row < list_->listing().RowCount(); ++row)
      if (list_->listing().ColumnTextOf(row, COL_NAME) == name) list_->Select(model->GetItem(static_cast<unsigned>(row)));
  }
  // The pointer over the list (keys go where it is without a window manager), then the key.
  bool PressInList(KeySym key, bool alt = false) {
    list_->SetFocus();
    // 20 pixels in from the bottom-right corner of the list's main window, so the pointer lies
    // inside the rows area.
    const wxPoint over = list_->GetMainWindow()->GetScreenRect().GetBottomRight() - wxPoint(20, 20);
    XTestHand hand;
    const bool done = hand.Do([&](XTestHand& h) {
      h.MoveTo(over);
      h.Key(key, alt);
    });
    // The 150 ms wait lets the key's events be handled before the caller reads the list.
    Wait(150);
    return done;
  }
  // Polls up to 100 times at 20 ms (about 2 s) for the record file, waits 50 ms more for a late
  // write, then deletes the file so the next call only sees new requests.
  std::string HelpOpened() {
    for (int i = 0; i < 100 && !fs::exists(helpOpened_); ++i) Wait(20);
    Wait(50);
    const std::string text = WholeFile(helpOpened_);
    fs::remove(helpOpened_);
    return text;
  }

  CBrontalExplorerListView* list_ = nullptr;
  CTempFileList temps_;
  // oldPath_ holds PATH as it was before SetUp, for TearDown to put back.
  std::string work_, archive_, helpOpened_, oldPath_;
};

}  // namespace

TEST_F(ListKeys, BackspaceAndAltUpGoToTheParentFolder) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  // Both keys walk the same path: docs/sub/ to docs/, docs/ to the root "", and a third press at
  // the root leaves it at "".
  for (const bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "Alt+Up" : "Backspace");
    list_->ShowFolder("docs/sub/");
    ASSERT_TRUE(PressInList(alt ? XK_Up : XK_BackSpace, alt));
    EXPECT_EQ(list_->listing().currentFolder(), "docs/");
    ASSERT_TRUE(PressInList(alt ? XK_Up : XK_BackSpace, alt));
    EXPECT_EQ(list_->listing().currentFolder(), "");
    ASSERT_TRUE(PressInList(alt ? XK_Up : XK_BackSpace, alt));
    EXPECT_EQ(list_->listing().currentFolder(), "") << "the root has no parent";
  }
#endif
}

TEST_F(ListKeys, DeleteAsksThenRemovesTheSelection) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  // The handler counts every question and returns the current answer, so the first Delete is
  // refused and the second one accepted.
  int questions = 0, answer = IDNO;
  SetMessageBoxHandler([&](wxWindow*, const std::string&, const std::string&, unsigned) {
    ++questions;
    return answer;
  });
  SelectRow("empty.txt");
  ASSERT_EQ(list_->SelectedRows().size(), 1u);
  ASSERT_TRUE(PressInList(XK_Delete));
  EXPECT_EQ(questions, 1);
  EXPECT_NE(std::find(Names().begin(), Names().end(), "empty.txt"), Names().end()) << "No keeps it";

  // The check on "docs" shows that only the selected row went, not the rest of the folder.
  answer = IDYES;
  SelectRow("empty.txt");
  ASSERT_TRUE(PressInList(XK_Delete));
  EXPECT_EQ(questions, 2);
  const auto names = Names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "empty.txt"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "docs"), names.end());

  // Nothing selected: nothing asked, nothing removed.
  list_->UnselectAll();
  ASSERT_TRUE(PressInList(XK_Delete));
  EXPECT_EQ(questions, 2);
#endif
}

// A "\" in a Unix host's name is one of its characters: "back\slash.txt" is a
// row of its own beside the folder "back", and deleting a row takes only its
// entry, as unzip lists what is left.
TEST_F(ListKeys, DeleteTakesOnlyTheRowsEntryBesideItsBackslashTwin) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  // Each delete question is answered Yes, so only the entry list decides the outcome.
  SetMessageBoxHandler([](wxWindow*, const std::string&, const std::string&, unsigned) { return IDYES; });
  const std::string made = work_ + "made.zip", archive = work_ + "x.zip";
  // Python's zipfile writes each name as from a Unix host (create_system 3).
  ASSERT_EQ(std::system(("python3 -c 'import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                         "  for n in (\"back/slash.txt\", \"back\\\\slash.txt\", \"back/other.txt\"):\n"
                         "    i = zipfile.ZipInfo(n); i.create_system = 3; z.writestr(i, n)\n' '" + made + "'")
                            .c_str()),
            0);
  // Lists the archive's entry names one per line through unzip -Z1; an empty string if the pipe
  // cannot be opened.
  const auto left = [&archive] {
    std::string out;
    FILE* pipe = popen(("unzip -Z1 '" + archive + "'").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
  };
  // Deleting the root row "back\\slash.txt" must keep both slash entries; deleting slash.txt
  // inside back/ must keep the backslash entry.
  const struct {
    const char* folder;
    const char* row;
    const char* left;
  } cases[] = {
      {"", "back\\slash.txt", "back/slash.txt\nback/other.txt\n"},
      {"back/", "slash.txt", "back\\slash.txt\nback/other.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Each case starts from an unchanged copy of made.zip, since the previous delete rewrote the
    // archive.
    fs::copy_file(made, archive, fs::copy_options::overwrite_existing);
    ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
    list_->ShowFolder(c.folder);
    // Only the root listing shows the twins as two rows, a folder and a file.
    if (*c.folder == '\0') {
      EXPECT_EQ(Names(), (std::vector<std::string>{"back", "back\\slash.txt"}));
    }
    SelectRow(c.row);
    ASSERT_EQ(list_->SelectedRows().size(), 1u);
    ASSERT_TRUE(PressInList(XK_Delete));
    EXPECT_EQ(left(), c.left);
  }
#endif
}

// Extracting the selected row of such twins writes that entry alone.
TEST_F(ListKeys, ExtractTakesOnlyTheRowsEntryBesideItsBackslashTwin) {
  // No XTest is needed: the extraction is started by command and the dialog is filled by the
  // script.
  const std::string archive = work_ + "backslash.zip";
  fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/bench/tests/fixtures/backslash.zip", archive);
  ASSERT_EQ(frame_->OpenArchive(archive, ""), 0);
  const struct {
    const char* folder;
    const char* row;
    const char* written;
  } cases[] = {
      {"", "back\\slash.txt", "back\\slash.txt"},
      {"back/", "slash.txt", "back/slash.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // out is emptied and recreated for each case, so the files found afterwards come from this
    // extraction alone.
    const std::string out = work_ + "out/";
    fs::remove_all(out);
    fs::create_directories(out);
    list_->ShowFolder(c.folder);
    SelectRow(c.row);
    ASSERT_EQ(list_->SelectedRows().size(), 1u);
    UserScript user;
    // The dialog extracts only the selection into out with folders recreated, so the written path
    // shows which twin was taken: back\\slash.txt as one name, or back/slash.txt under a folder.
    user.Then<CUnZipToPropertyPg>([&](CUnZipToPropertyPg& dialog) {
      user::Find<CMyHistoryComboBoxExtended>(&dialog, CUnZipToPropertyPg::kPathCombo)->SetValue(wxString::FromUTF8(out));
      user::Choose(user::Find<wxRadioButton>(&dialog, CUnZipToPropertyPg::kSelectedRadio));
      user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kRecreateCheck), true);
      user::Tick(user::Find<wxCheckBox>(&dialog, CUnZipToPropertyPg::kOpenFolderCheck), false);
      user::Click(&dialog, wxID_OK);
    });
    EXPECT_TRUE(user::Command(frame_, WindowCommandId(ID_EXTRACT)));
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
    std::vector<std::string> files;
    // Each regular file is taken relative to out; exactly one expected path means no other entry
    // was written.
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), out).string());
    EXPECT_EQ(files, std::vector<std::string>{c.written});
  }
}

TEST_F(ListKeys, F1OpensTheHelpOfTheWindowInFocus) {
#if !BRONTAL_HAVE_XTEST
  GTEST_SKIP() << "built without XTest (Debian package libxtst-dev)";
#else
  // With the list in focus, F1 must ask for the main window's topic.
  ASSERT_TRUE(PressInList(XK_F1));
  EXPECT_NE(HelpOpened().find("::/explorer menus_keys.html"), std::string::npos) << "the main window's page";

  // In the copy dialog F1 is its Help button, which opens the dialog's own topic.
  UserScript user;
  std::string dialogHelp;
  bool helpPressed = false;
  // A handler on the Help button records the press and calls Skip, so the button's own handler
  // still runs and opens the topic.
  user.Then<CArchiveOperationDlg>([&](CArchiveOperationDlg& dialog) {
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
      helpPressed = true;
      event.Skip();
    }, CArchiveOperationDlg::kHelpButton);
    dialog.pathCombo()->SetFocus();
    const wxPoint over = dialog.GetScreenRect().GetTopLeft() + wxPoint(40, 40);
    XTestHand hand;
    hand.Do([&](XTestHand& h) {
      h.MoveTo(over);
      h.Key(XK_F1);
    });
    // The record is read while the dialog is still open, before Cancel closes it.
    dialogHelp = HelpOpened();
    user::Click(&dialog, CArchiveOperationDlg::kCancelButton);
  });
  user::Command(frame_, WindowCommandId(558));
  // Settle lets the script and the dialog finish before the results are checked.
  user::Settle();
  EXPECT_TRUE(helpPressed);
  EXPECT_NE(dialogHelp.find("::/explorer zip operations_dlg.html"), std::string::npos) << dialogHelp;
  EXPECT_TRUE(user.done());
#endif
}
