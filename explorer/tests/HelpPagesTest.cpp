// Every window of the explorer with a Help button, opened as the user opens it:
// its Help asks for a topic the compiled help holds, and that page names each
// control of the window by the label the user sees.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <wx/bookctrl.h>
#include <wx/button.h>

#include "Accelerators.h"
#include "AddFilesSimpleDlg.h"
#include "ArchiveFavoritesDlg.h"
#include "ArchiveOperationDlg.h"
#include "ExplorerFrameTest.h"
#include "GuiTestMain.h"
#include "HelpKey.h"
#include "HelpCoverage.h"
#include "MyResizePropSheet.h"
#include "NewFolderDlg.h"
#include "PromptForViewFileDlg.h"
#include "RenameArchiveDlg.h"
#include "StartSelectionDlg.h"
#include "UnZipToPropertyPg.h"
#include "UserDrivenWindow.h"
#include "XTAddFilesDialog.h"
#include "ZIPandAESForAddEncryptionDlg.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// The Help button of a window, found by its label as the user finds it.
wxButton* HelpButton(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    // Top-level children are separate windows, so a Help button on one of them is not counted as
    // this window's. The search is depth first, and the first match wins.
    if (child->IsTopLevel()) continue;
    // The label is compared only after help_coverage::Plain, and it must then be exactly "Help".
    if (auto* button = dynamic_cast<wxButton*>(child); button && help_coverage::Plain(button->GetLabel()) == "Help")
      return button;
    if (wxButton* inside = HelpButton(child)) return inside;
  }
  return nullptr;
}

// Presses Help and returns what is wrong with the page it opened.
std::string CheckHelp(wxWindow* window, help_coverage::TopicRecorder& help, const std::vector<int>& values) {
  wxButton* button = HelpButton(window);
  // A missing button comes back as a problem text, so the case fails with that text under its
  // name, just as a bad page would.
  if (button == nullptr) return "no Help button";
  user::Click(window, button->GetId());
  // Take returns the topic the click recorded. An empty result from Problems means the page names
  // every control.
  return help_coverage::Problems(window, help.Take(), values);
}

class HelpPages : public ExplorerFrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(help_coverage::HelpFile())) << "the help is built with the programs";
    std::string pattern = (fs::temp_directory_path() / "brontal-help-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the string's own buffer, so pattern then holds the created
    // folder's path. On failure it returns null and the test stops.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The trailing slash lets the later paths be built by plain concatenation.
    work_ = pattern + "/";
    archive_ = work_ + "folders.zip";
    fs::copy_file(std::string(BRONTAL_SOURCE_ROOT) + "/platform/zipkit/tests/fixtures/folders.zip", archive_);
    CatchMessageBoxes();
    StartProgram();
  }
  void TearDown() override {
    CloseFrame();
    fs::remove_all(work_);
  }

  std::string work_, archive_;
  help_coverage::TopicRecorder help_;
};

TEST_F(HelpPages, EachDialogsHelpNamesItsControls) {
  struct Case {
    const char* name;
    std::function<wxDialog*()> make;
    std::vector<int> values = {};  // texts showing what this machine has
  };
  const Case cases[] = {
      {"Extract To", [&] { return new CUnZipToPropertyPg(nullptr, &settings_, work_, 2); }},
      {"Encryption", [&] { return new CZIPandAESForAddEncryptionDlg(nullptr, &settings_); }},
      {"View File", [&] { return new CPromptForViewFileDlg("notes.txt", nullptr, &settings_); },
       {CPromptForViewFileDlg::kProgram}},
      {"New Folder", [&] { return new CNewFolderDlg(nullptr, work_, true); }},
      {"Rename ZIP", [&] { return new CRenameArchiveDlg(nullptr, archive_, true); }},
      {"Copy ZIP", [&] { return new CArchiveOperationDlg(nullptr, false, false, archive_, ""); }},
      {"Favorites", [&] { return new CBrontalArchiveFavoritesDlg(nullptr, work_); }},
      {"Add Files", [&] { return new CAddFilesSimpleDlg(nullptr, "Add Files", {}, work_); }},
      {"Add Files, extended", [&] { return new CXTAddFilesDialog(nullptr, "", &settings_, {}, true, work_); }},
  };
  for (const Case& c : cases) {
    wxDialog* dialog = c.make();
    // Show rather than ShowModal, so the loop keeps control and can press Help itself.
    dialog->Show();
    user::Settle();
    EXPECT_EQ(CheckHelp(dialog, help_, c.values), "") << c.name;
    // Settle after Destroy lets the pending deletion finish before the next case builds its
    // dialog.
    dialog->Destroy();
    user::Settle();
  }
}

// F1 in a dialog opens that dialog's own page, with or without a Help button.
TEST_F(HelpPages, F1OpensTheDialogsOwnPage) {
  // The filter lives for the whole test and serves both cases.
  CHelpKeyFilter helpKey;
  struct Case {
    const char* name;
    std::function<wxDialog*()> make;
    const char* topic;
  };
  const Case cases[] = {
      {"Add Files, extended", [&] { return new CXTAddFilesDialog(nullptr, "", &settings_, {}, true, work_); },
       "explorer add_filesdlg_smpl.html#extended_add_dialog"},
      {"Start", [&] { return new CStartSelectionDlg(nullptr); }, "explorer dialog_boxes.html#start_selection_dialog"},
  };
  for (const Case& c : cases) {
    wxDialog* dialog = c.make();
    dialog->Show();
    user::Settle();
    wxKeyEvent f1(wxEVT_CHAR_HOOK);
    f1.m_keyCode = WXK_F1;
    // The F1 event is sent from the dialog's first child, as if that child had focus, so each
    // case's dialog must have at least one child.
    wxWindow* focus = dialog->GetChildren().GetFirst()->GetData();
    f1.SetEventObject(focus);
    focus->SetFocus();
    focus->ProcessWindowEvent(f1);
    const std::string topic = help_.Take();
    EXPECT_EQ(topic, c.topic) << c.name;
    EXPECT_EQ(help_coverage::Problems(dialog, topic), "") << c.name;
    dialog->Destroy();
    user::Settle();
  }
}

TEST_F(HelpPages, EachPageOfTheSheetsOpensItsOwnTopic) {
  OpenFrame();
  user::Settle();
  ASSERT_EQ(frame_->OpenArchive(archive_, ""), 0);
  std::vector<std::string> topics;
  // The static_cast holds because walkPages is only ever queued through Then<CMyResizePropSheet>.
  // For each page, F1 is sent first and then Help is clicked. Because each Take empties the
  // recorded topic, the two topics are compared separately.
  auto walkPages = [&](wxDialog& sheet) {
    wxBookCtrlBase* book = static_cast<CMyResizePropSheet&>(sheet).GetBookCtrl();
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
      book->SetSelection(i);
      user::Settle();
      wxKeyEvent f1(wxEVT_CHAR_HOOK);
      f1.m_keyCode = WXK_F1;
      f1.SetEventObject(&sheet);
      sheet.ProcessWindowEvent(f1);
      const std::string byKey = help_.Take();
      user::Click(&sheet, wxID_HELP);
      const std::string topic = help_.Take();
      EXPECT_EQ(byKey, topic) << "F1 opens the page Help opens";
      topics.push_back(topic);
      EXPECT_EQ(help_coverage::Problems(book->GetPage(i), topic), "") << book->GetPageText(i);
    }
    // Ending the sheet lets the command that opened it return, so the next command can run.
    sheet.EndModal(wxID_CANCEL);
  };
  UserScript user;
  // One handler is queued before each command, one for each sheet that command opens. done() at
  // 347 shows both were used.
  user.Then<CMyResizePropSheet>(walkPages);
  user::Command(frame_, WindowCommandId(1694));
  user::Settle();
  user.Then<CMyResizePropSheet>(walkPages);
  user::Command(frame_, WindowCommandId(1701));
  user::Settle();
  EXPECT_TRUE(user.done());
  // The nine topics come in the order the pages were walked: every page of the first sheet, then
  // every page of the second.
  EXPECT_EQ(topics, (std::vector<std::string>{
                        "explorer sett_generalpage.html", "explorer sett_folderspage.html",
                        "explorer sett_compressionpage.html", "explorer sett_multivolpage.html",
                        "explorer sett_shell_integ_page.html", "explorer sett_startuppage.html",
                        "explorer sett_viewspage.html", "explorer zip file_info_page.html",
                        "explorer zip file_cmnt_page.html"}));
  CloseFrame();
  user::Settle();
}

}  // namespace
