// Files dropped on the entry list, as the list's drop target receives them: one
// archive opens, other files go through the drop sheet into the archive it
// shows, and without an open archive the user is asked to open one first.
#include <filesystem>
#include <fstream>

#include <wx/evtloop.h>
#include <wx/filedlg.h>

#include "BrontalExplorerListView.h"
#include "CompressionOptionsPage.h"
#include "DragAndDropPropertyPage.h"
#include "ExplorerSettings.h"
#include "ExplorerStrings.h"
#include "ExplorerFrameTest.h"
#include "TemporaryFolders.h"
#include "GuiTestMain.h"
#include "ListDropTarget.h"
#include "MainFrame.h"
#include "MessageBox.h"
#include "MyHistoryComboBoxExtended.h"
#include "MyResizePropSheet.h"
#include "ProfileStore.h"
#include "ProgramProfile.h"
#include "ProgramSettings.h"
#include "StringTable.h"
#include "UserDrivenWindow.h"
#include "WarnMessageBoxOnOff.h"
#include "WxMessageBox.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

class ListDrop : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    work_ = folder_tree::CreateTempFolder(temps_);
    fs::create_directories(work_);  // the utility object took its folder away with it
    // Both archives come from one fixture, so they hold the same entries. The later tests rely on
    // this for their counts.
    const std::string fixture = std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip";
    fs::copy_file(fixture, work_ + "first.zip");
    fs::copy_file(fixture, work_ + "second.zip");
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any drop.
    std::ofstream(work_ + "note.txt") << "dropped note, dropped note, dropped note";
    OpenFrame();
    list_ = frame_->GetListView();
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }
  // A drop as the desktop delivers it; the list handles it once the drag is over.
  bool Drop(const std::vector<std::string>& paths, bool privateType = false) {
    // The return value only tells whether Deliver took the drop. Settle runs the handling that
    // comes after it, so an opened archive or an answered sheet is in place when Drop returns.
    const bool taken = list_->dropTarget()->Deliver(paths, privateType);
    user::Settle();
    return taken;
  }
  bool Holds(const std::string& name) const {
    // A linear search that compares each entry's whole name exactly.
    for (const ArchiveItem& item : list_->listing().entries().Items())
      if (item.name == name) return true;
    return false;
  }

  CBrontalExplorerListView* list_ = nullptr;
  CTempFileList temps_;
  std::string work_;
};

}  // namespace

TEST_F(ListDrop, OneArchiveOpensAndTwoAreAddedToTheOpenOne) {
  UserScript user;
  ASSERT_TRUE(Drop({work_ + "first.zip"}));
  EXPECT_EQ(list_->GetArchivePath(), work_ + "first.zip");
  const size_t before = list_->listing().entries().size();

  std::string shown;
  // The handler is queued before the drop because the sheet appears inside Drop.
  user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) {
    shown = sheet.GetTitle().utf8_string();
    user::Click(&sheet, wxID_OK);
  });
  ASSERT_TRUE(Drop({work_ + "second.zip", work_ + "note.txt"}));
  EXPECT_TRUE(user.done());
  EXPECT_EQ(shown, "DragAndDrop - Add Files To ZIP");
  EXPECT_EQ(list_->GetArchivePath(), work_ + "first.zip");
  // Two new entries: second.zip is added as a file, not opened, and note.txt beside it.
  EXPECT_EQ(list_->listing().entries().size(), before + 2);
  EXPECT_TRUE(Holds("second.zip"));
  EXPECT_TRUE(Holds("note.txt"));
  EXPECT_TRUE(user.unexpected().empty());
}

TEST_F(ListDrop, WithoutAnArchiveTheUserIsAskedToOpenOneFirst) {
  UserScript user;
  std::string heading;
  user.Then<CWarnMessageBoxOnOff>([&](CWarnMessageBoxOnOff& box) {
    heading = box.GetHeading().utf8_string();
    // Answering No leaves the list without an archive, as 716 checks.
    user::Click(&box, wxID_NO);
  });
  ASSERT_TRUE(Drop({work_ + "note.txt"}));
  EXPECT_EQ(heading, "Drag and Drop to a ZIP File!");
  EXPECT_FALSE(list_->HasArchivePath());
  EXPECT_TRUE(user.unexpected().empty());
}

TEST_F(ListDrop, TheListsOwnDragAndPrivateDataAreRefused) {
  UserScript user;
  // A drop of private data is refused outright, so no sheet or message appears.
  EXPECT_FALSE(Drop({work_ + "note.txt"}, true));
  // While drops are accepted, OnDragOver passes the suggested action through. After
  // SetAcceptDrops(false) it gives wxDragNone, and Deliver refuses too.
  EXPECT_EQ(list_->dropTarget()->OnDragOver(1, 1, wxDragCopy), wxDragCopy);
  list_->SetAcceptDrops(false);
  EXPECT_EQ(list_->dropTarget()->OnDragOver(1, 1, wxDragCopy), wxDragNone);
  EXPECT_FALSE(Drop({work_ + "note.txt"}));
  EXPECT_TRUE(user.unexpected().empty()) << "a refused drop asks nothing";
}

TEST_F(ListDrop, AfterBrowseTheSheetAddsToTheArchiveItShows) {
  ASSERT_EQ(frame_->OpenArchive(work_ + "first.zip", ""), 0);
  const size_t before = list_->listing().entries().size();
  UserScript user;
  user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) {
    // Browse opens the file dialog from inside the sheet. The three queued handlers run in order:
    // the sheet, then the file chooser, then the sheet again.
    user::Click(&sheet, CDragAndDropPropertyPage::kBrowse);
  });
  user.Then<wxFileDialog>([&](wxFileDialog& dialog) {
    const wxString path = wxString::FromUTF8(work_ + "second.zip");
    dialog.SetPath(path);
    // Waits up to 1000 rounds of 10 ms, yielding each time, until the dialog reports the new path.
    // OK is only clicked once it does.
    for (int i = 0; i < 1000 && dialog.GetPath() != path; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    user::Click(&dialog, wxID_OK);
  });
  user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) { user::Click(&sheet, wxID_OK); });
  ASSERT_TRUE(Drop({work_ + "note.txt"}));
  EXPECT_TRUE(user.done());
  EXPECT_EQ(list_->GetArchivePath(), work_ + "second.zip");
  // second.zip started with the same entry count as first.zip, so before+1 is second.zip with
  // note.txt added.
  EXPECT_EQ(list_->listing().entries().size(), before + 1);
  EXPECT_TRUE(Holds("note.txt"));
  ASSERT_EQ(frame_->OpenArchive(work_ + "first.zip", ""), 0);
  EXPECT_EQ(list_->listing().entries().size(), before) << "the first archive is untouched";
}

// The drop sheet's second page is the compression page: unseen, the stored
// choice holds (kind and session password); seen, what it shows is used and a
// password typed on it serves that add only.
TEST_F(ListDrop, TheDropSheetEncryptsWithTheStoredChoiceOrAPasswordTypedOnIt) {
  std::vector<std::string> messages;
  // Every message box is answered OK and its text kept, so the refusal at 797 can be checked
  // through messages.
  SetMessageBoxHandler([&](wxWindow*, const std::string& text, const std::string&, unsigned) {
    messages.push_back(text);
    return static_cast<int>(IDOK);
  });
  ASSERT_EQ(frame_->OpenArchive(work_ + "first.zip", ""), 0);
  // The combo at 793 is expected to show this stored choice, 4.
  settings_.SetEncryptionUsed(4);
  settings_.SetSessionPassword("opened-with");
  auto encryptionOf = [&](const std::string& name) {
    for (const ArchiveItem& item : list_->listing().entries().Items())
      if (item.name == name) return item.encryption;
    return std::string("(missing)");
  };
  std::ofstream(work_ + "plain.txt") << "not encrypted, not encrypted";
  // The sheet opens on the page it was left on; this drop starts on the first.
  ProgramProfile().WriteInt("DialogSheets\\DragAndDropDlg", "CurrentPageIndx", 0);
  std::ofstream(work_ + "secret.txt") << "encrypted, encrypted, encrypted";

  UserScript user;
  user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) {
    // The first drop's handler clicks OK without visiting page 1, so the compression page stays
    // unseen.
    EXPECT_NE(dynamic_cast<CDragAndDropPropertyPage*>(sheet.GetBookCtrl()->GetCurrentPage()), nullptr);
    user::Click(&sheet, wxID_OK);
  });
  ASSERT_TRUE(Drop({work_ + "plain.txt"}));
  EXPECT_NE(encryptionOf("plain.txt").find("256"), std::string::npos)
      << "the compression page unseen: the stored AES-256 with the session password";

  bool refused = false;
  user.Then<CMyResizePropSheet>([&](CMyResizePropSheet& sheet) {
    wxBookCtrlBase* book = sheet.GetBookCtrl();
    book->SetSelection(1);
    auto* page = dynamic_cast<CCompressionOptionsPage*>(book->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(user::Find<wxChoice>(page, CCompressionOptionsPage::kEncryptionCombo)->GetSelection(), 4);
    EXPECT_TRUE(page->passwordEdit()->GetValue().empty()) << "the session password is not offered";
    // Choosing index 0 here is what 810 later finds as the compression level.
    user::Select(user::Find<wxChoice>(page, CCompressionOptionsPage::kLevelCombo), 0);  // Store
    user::Click(&sheet, wxID_OK);
    // OK with an encryption but no password keeps the sheet modal and shows one message. The
    // password is typed only after that, and OK is clicked again.
    refused = sheet.IsModal();
    user::Type(page->passwordEdit(), "typed-here");
    user::Click(&sheet, wxID_OK);
  });
  ASSERT_TRUE(Drop({work_ + "secret.txt"}));
  EXPECT_TRUE(user.done());
  EXPECT_TRUE(refused) << "an encryption without a password is refused";
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("password"), std::string::npos) << messages[0];
  const std::string secret = encryptionOf("secret.txt");
  EXPECT_TRUE(secret != "none" && secret != "(missing)") << secret;
  EXPECT_NE(secret.find("256"), std::string::npos) << secret;
  // The typed password did not replace the session password it started with.
  EXPECT_EQ(settings_.GetSessionPassword(), "opened-with") << "the typed password served the add only";
  EXPECT_EQ(settings_.GetCompressionLevel(nullptr), 0) << "the page's choices are the add options";
  EXPECT_TRUE(user.unexpected().empty()) << user.unexpected().front();
}

// A drag out of the list, as the toolkit starts it and a target asks for its
// data: the first request extracts the selection once and names existing files.
TEST_F(ListDrop, DraggedEntriesArriveAsExtractedFiles) {
  ASSERT_EQ(frame_->OpenArchive(work_ + "first.zip", ""), 0);
  list_->ShowFolder("docs/");
  list_->SelectAllItems(true);
  ASSERT_FALSE(list_->SelectedRows().empty());
  // A begin-drag event with an empty item is built and processed directly, as the toolkit would
  // start it.
  wxDataViewEvent begin(wxEVT_DATAVIEW_ITEM_BEGIN_DRAG, list_, wxDataViewItem());
  list_->ProcessWindowEvent(begin);
  ASSERT_TRUE(begin.IsAllowed());
  wxDataObject* data = begin.GetDataObject();
  // The test owns the data object from here on and deletes it at 840.
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(list_->AcceptsDrops()) << "the list refuses its own entries while they are dragged";
  const wxDataFormat uris(wxDF_FILENAME);
  const size_t size = data->GetDataSize(uris);
  // The buffer is sized by the first GetDataSize. GetDataHere then fills it with the file list.
  std::string text(size, '\0');
  ASSERT_TRUE(data->GetDataHere(uris, text.data()));
  EXPECT_EQ(data->GetDataSize(uris), size) << "the second request gets the same list";
  std::vector<std::string> files;
  // Splits the text on CRLF into one URI per entry.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    files.push_back(text.substr(start, end - start));
  ASSERT_FALSE(files.empty()) << text;
  for (const std::string& uri : files) {
    ASSERT_EQ(uri.rfind("file://", 0), 0u) << uri;
    EXPECT_TRUE(fs::exists(uri.substr(7))) << uri;
  }
  delete data;
}
